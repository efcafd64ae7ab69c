import QtQuick 2.15
import "../Controls"
import ".."

// A list of items shown as "• " + item. With `multyselect` a click toggles an item in
// `selectedItems`; without `isApplyEnabledOnEmptyList` apply needs a selected item. Return
// applies when it may.
DialogBlank {
    id: root

    property string title: ""
    property var listModel: []
    property bool multyselect: false
    property bool isApplyEnabledOnEmptyList: true
    property var selectedItems: []
    property string applyText: qsTranslate("ListDialog", "Apply")
    readonly property bool applyEnabled: isApplyEnabledOnEmptyList || selectedItems.length > 0
    signal apply()
    signal cancel()

    function clearSelection() { selectedItems = [] }
    function isSelected(index) { return selectedItems.indexOf(index) >= 0 }
    function toggle(index) {
        var items = selectedItems.slice()
        var at = items.indexOf(index)
        if (at >= 0)
            items.splice(at, 1)
        else if (multyselect)
            items.push(index)
        else
            items = [index]
        items.sort(function(a, b) { return a - b })
        selectedItems = items
    }

    Keys.onReturnPressed: if (visible && applyEnabled) apply()
    Keys.onEnterPressed: if (visible && applyEnabled) apply()

    Column {
        width: parent.width
        spacing: 12 * sdkView.sf
        DialogTitle {
            text: root.title
        }
        ListViewZintra {
            id: list
            objectName: "dialogList"
            width: parent.width
            height: Math.min(contentHeight, 300 * sdkView.sf)
            clip: true
            model: root.listModel
            delegate: Rectangle {
                objectName: "listItem" + index
                width: list.width
                height: Math.max(26 * sdkView.sf, styles.touchTarget)
                color: root.isSelected(index) ? styles.controls.colorComboBoxRowHighlighted : "transparent"
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 6 * sdkView.sf
                    verticalAlignment: Text.AlignVCenter
                    text: "\u2022 " + modelData
                    elide: Text.ElideRight
                    font.family: fontBold.name
                    font.bold: true
                    font.pixelSize: 14 * sdkView.sf
                    color: styles.controls.colorDialogText
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: root.toggle(index)
                }
                SelectionFrame { visible: root.isSelected(index) }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "applyButton"
                text: root.applyText
                enabled: root.applyEnabled
                onClicked: root.apply()
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                text: qsTranslate("ListDialog", "Cancel")
                onClicked: root.cancel()
            }
        }
    }
}
