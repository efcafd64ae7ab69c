import QtQuick 2.15
import "qrc:/common/qml/Components"

// The chart's edit box of an event mark: opened where the officer touched a drawn mark, kept
// inside the scene; saving renames and describes the mark in the logbook and on the chart.
Rectangle {
    id: box
    objectName: "operationalMarkEdit"

    // The mark's number in the logbook, -1 while none is shown.
    property int number: -1
    // The area the box stays inside (the chart scene).
    property Item area: parent
    property var model: typeof LogbookEventsModel !== "undefined" ? LogbookEventsModel : null
    readonly property alias name: nameEdit.text
    readonly property alias description: descriptionEdit.text

    function showAt(pos, markNumber, markName, markText) {
        if (visible && markNumber === number)
            return
        number = markNumber
        nameEdit.text = markName
        descriptionEdit.text = markText
        var left = pos.x
        var top = pos.y
        if (area && left + width > area.width)
            left -= width
        if (area && top + height > area.height)
            top -= height
        x = left
        y = top
        visible = true
    }
    function hide() { visible = false }
    function save() {
        if (number < 0 || !model)
            return false
        if (!model.updateMark(number, nameEdit.text, descriptionEdit.text))
            return false
        hide()
        return true
    }

    width: 250 * sdkView.sf
    height: 150 * sdkView.sf
    visible: false
    z: 40
    color: styles.bottomWidget.colorBackground
    border.width: styles.borderWidth
    border.color: styles.controls.colorBorder
    onVisibleChanged: {
        if (!visible) {
            number = -1
            nameEdit.text = ""
            descriptionEdit.text = ""
        }
    }

    // Touches inside the box stay with it.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.fill: parent
        anchors.margins: 6 * sdkView.sf
        spacing: 4 * sdkView.sf
        LabelZintra { text: qsTr("Name:") }
        TextEditZintra {
            id: nameEdit
            objectName: "markName"
            width: parent.width
        }
        LabelZintra { text: qsTr("Description:") }
        TextAreaZintra {
            id: descriptionEdit
            objectName: "markDescription"
            width: parent.width
            height: parent.height - y - buttons.height - parent.spacing
            wrapMode: TextEdit.Wrap
            clip: true
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 6 * sdkView.sf
            ButtonZintra {
                objectName: "saveMark"
                text: qsTr("Save")
                onClicked: box.save()
            }
            ButtonZintra {
                objectName: "closeMark"
                text: qsTr("Close")
                onClicked: box.hide()
            }
        }
    }
}
