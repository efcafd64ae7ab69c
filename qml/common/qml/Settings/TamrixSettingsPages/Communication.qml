import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Controls"

// Connection-permission rules: each rule allows or denies one remote address, port and
// protocol in the console's firewall. Changes need the service privileges.
Page {
    id: page
    objectName: "communicationPage"
    title: qsTr("Communication")

    readonly property var rules: typeof CommunicationModel !== "undefined" ? CommunicationModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    readonly property bool switching: rules ? rules.ruleSwitching : false

    function showError(text) {
        errorDialog.text = text
        errorDialog.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        enabled: page.privileged

        ListView {
            id: list
            objectName: "rules"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing / 2
            model: page.rules
            delegate: Rectangle {
                width: list.width
                height: Theme.controlHeight * 1.6
                color: Theme.panelAlt
                radius: Theme.radius
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.margin
                    anchors.rightMargin: Theme.padding
                    spacing: Theme.spacing
                    Column {
                        Layout.fillWidth: true
                        Label {
                            objectName: "ruleTitle"
                            text: NameRole + " - " + (AllowRole ? qsTr("Allowed") : qsTr("Denied"))
                        }
                        Label {
                            dim: true
                            font.pixelSize: Theme.smallFontSize
                            text: IpRole + ":" + PortRole + " " + ProtoRole
                        }
                    }
                    Switch {
                        objectName: "ruleSwitch"
                        checked: AllowRole
                        enabled: !page.switching
                        onToggled: {
                            page.rules.switchRule(index, !AllowRole)
                            // Shows the rule's state, which changes when the firewall has it.
                            checked = Qt.binding(function() { return AllowRole })
                        }
                    }
                    Button {
                        objectName: "deleteRule"
                        text: qsTr("Delete")
                        enabled: !page.switching
                        onClicked: if (!page.rules.removeRule(index)) page.showError(qsTr("Deleting rule error"))
                    }
                }
            }
        }

        Button {
            objectName: "addRule"
            text: qsTr("Add rule")
            enabled: !page.switching
            onClicked: addDialog.open()
        }
    }

    Dialog {
        id: addDialog
        objectName: "addRuleDialog"
        title: qsTr("Add rule")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAboutToShow: {
            ruleName.text = ""
            address.text = ""
            rulePort.text = ""
            protocol.currentIndex = 0
        }
        onAccepted: {
            if (!page.rules.addRule(ruleName.text, address.text, parseInt(rulePort.text), protocol.currentIndex))
                page.showError(qsTr("Adding rule error"))
        }
        GridLayout {
            columns: 2
            columnSpacing: Theme.margin
            Label { text: qsTr("Name") }
            TextField { id: ruleName; objectName: "ruleName" }
            Label { text: qsTr("Address") }
            TextField {
                id: address
                objectName: "ruleAddress"
                validator: RegularExpressionValidator {
                    regularExpression: /^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$/
                }
            }
            Label { text: qsTr("Port") }
            TextField {
                id: rulePort
                objectName: "rulePort"
                validator: IntValidator { bottom: 1; top: 65535 }
            }
            Label { text: qsTr("Protocol") }
            ComboBox {
                id: protocol
                objectName: "ruleProtocol"
                model: [qsTr("TCP"), qsTr("UDP")]
            }
        }
    }

    Dialog {
        id: errorDialog
        objectName: "ruleErrorDialog"
        property alias text: errorText.text
        standardButtons: Dialog.Ok
        Label { id: errorText }
    }
}
