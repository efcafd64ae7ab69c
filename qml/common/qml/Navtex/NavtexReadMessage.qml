import QtQuick 2.15
import QtQuick.Layouts 1.15
import QtPositioning 5.15
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// The message being read: its header, its text (which the operator may edit before handing it
// on), the positions found in it, and the two roads into the user object being edited.
Item {
    id: root

    property var navtex: null
    property var message: null
    property var positions: []

    function frequencyText(frequency) {
        var list = navtex ? navtex.frequencies() : []
        return frequency >= 0 && frequency < list.length ? list[frequency] : ""
    }
    function reload() {
        message = navtex ? navtex.getReadMessage() : null
        body.text = message ? message.messageBody : ""
        positions = message ? message.parsedCoordinates() : []
    }

    Component.onCompleted: reload()
    Connections {
        target: root.navtex
        function onMessageLoaded() { root.reload() }
        function onShowInfo(info) { notice.text = info }
        function onParsingActiveChanged() {
            if (root.navtex && !root.navtex.parsingActive && root.message)
                root.positions = root.message.parsedCoordinates()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        LabelZintra {
            objectName: "messageHeader"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: root.message ? root.message.messageCode + "   " + root.message.messageDateTime + "   "
                                 + root.frequencyText(root.message.messageFrequency) + "   "
                                 + (root.message.messageValid ? qsTr("Valid") : qsTr("Invalid"))
                               : ""
        }
        TextAreaZintra {
            id: body
            objectName: "messageBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: TextEdit.PlainText
            onTextChanged: if (root.navtex) root.navtex.setEditedText(text)
        }
        LabelZintra {
            objectName: "messagePositions"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: {
                var lines = []
                for (var i = 0; i < root.positions.length; ++i)
                    lines.push(Methods.latString(root.positions[i].latitude) + " "
                               + Methods.lonString(root.positions[i].longitude))
                return lines.length > 0 ? qsTr("Positions") + ": " + lines.join("; ") : ""
            }
        }
        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "infoToUserObject"
                text: qsTr("Info to Usr Obj")
                enabled: root.message !== null
                onClicked: root.navtex.infoToUO()
            }
            ButtonZintra {
                objectName: "coordsToUserObject"
                text: root.navtex && root.navtex.parsingActive ? qsTr("Parsing...") : qsTr("Coords to Usr Obj")
                enabled: root.message !== null && root.navtex && !root.navtex.parsingActive
                onClicked: root.navtex.parseCoordsToUO()
            }
        }
    }
    ShowInfoZintra {
        id: notice
        objectName: "navtexNotice"
        target: root
    }
}
