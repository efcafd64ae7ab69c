import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The stations a route goes to: each entry "name;SFI" shown as "name (SFI)", several chosen at
// once, in plain or zipped form. `send` carries the SFIs, the part after the last ";".
DialogBlank {
    id: root

    property var receivers: []
    property var selectedItems: []
    signal send(var sfis, bool zipped)
    signal cancel()

    function sfiOf(entry) {
        var text = String(entry)
        return text.substring(text.lastIndexOf(";") + 1)
    }
    function shownName(entry) {
        var text = String(entry)
        var at = text.lastIndexOf(";")
        return at < 0 ? text : text.substring(0, at) + " (" + text.substring(at + 1) + ")"
    }
    function toggle(index) {
        var items = selectedItems.slice()
        var at = items.indexOf(index)
        if (at >= 0)
            items.splice(at, 1)
        else
            items.push(index)
        items.sort(function(a, b) { return a - b })
        selectedItems = items
    }
    function sendTo(indexes) {
        var sfis = []
        for (var i = 0; i < indexes.length; ++i)
            sfis.push(sfiOf(receivers[indexes[i]]))
        send(sfis, format.currentIndex === 1)
    }

    onReceiversChanged: selectedItems = []

    Column {
        width: parent.width
        spacing: 12 * sdkView.sf
        DialogTitle { text: qsTr("Select recipients:") }
        Row {
            spacing: 8 * sdkView.sf
            LabelZintra { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Format:") }
            ComboBoxZintra {
                id: format
                objectName: "format"
                model: ["RTZ", "RTZP"]
            }
        }
        ListViewZintra {
            id: list
            objectName: "receiversList"
            width: parent.width
            height: Math.min(contentHeight, 300 * sdkView.sf)
            clip: true
            model: root.receivers
            delegate: Rectangle {
                objectName: "receiver" + index
                width: list.width
                height: Math.max(26 * sdkView.sf, styles.touchTarget)
                color: root.selectedItems.indexOf(index) >= 0 ? styles.controls.colorComboBoxRowHighlighted : "transparent"
                LabelZintra {
                    anchors.fill: parent
                    anchors.leftMargin: 6 * sdkView.sf
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: root.shownName(modelData)
                }
                TapArea { anchors.fill: parent; onTapped: root.toggle(index) }
                SelectionFrame { visible: root.selectedItems.indexOf(index) >= 0 }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "sendButton"
                text: qsTr("Send")
                enabled: root.selectedItems.length > 0
                onClicked: root.sendTo(root.selectedItems)
            }
            ButtonDialogZintra {
                objectName: "sendAllButton"
                text: qsTr("Send all")
                enabled: root.receivers.length > 0
                onClicked: {
                    var all = []
                    for (var i = 0; i < root.receivers.length; ++i)
                        all.push(i)
                    root.sendTo(all)
                }
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: root.cancel()
            }
        }
    }
}
