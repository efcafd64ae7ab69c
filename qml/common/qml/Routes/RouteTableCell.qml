import QtQuick 2.15
import "qrc:/common/qml/Components"

// One cell of a route table: a text, optionally edited in place. `accepted` carries the new text.
Rectangle {
    id: cell

    property string text: ""
    property bool editable: false
    property bool warning: false
    property var validator: null
    signal accepted(string text)
    signal clicked()

    implicitHeight: 24 * sdkView.sf
    color: warning ? styles.voyageWidget.colorWarning : "transparent"
    border.color: styles.controls.colorBorder
    border.width: 1

    LabelZintra {
        anchors.fill: parent
        anchors.leftMargin: 4 * sdkView.sf
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        visible: !editor.visible
        text: cell.text
    }
    TextEditZintra {
        id: editor
        anchors.fill: parent
        visible: false
        validator: cell.validator
        onAccepted: {
            visible = false
            cell.accepted(text)
        }
        onActiveFocusChanged: if (!activeFocus) visible = false
    }
    MouseArea {
        anchors.fill: parent
        enabled: !editor.visible
        onClicked: {
            if (cell.editable) {
                editor.text = cell.text
                editor.visible = true
                editor.forceActiveFocus()
            }
            cell.clicked()
        }
    }
}
