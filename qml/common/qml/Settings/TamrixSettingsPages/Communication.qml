import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Connection-permission rules: each rule allows or denies one remote address, port and
// protocol in the console's firewall. Changes need the service privileges.
PageFrame {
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

    // The rules are read by anyone, a list longer than the page scrolled by anyone; only the
    // privileged change them.
    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ListViewZintra {
            id: list
            objectName: "rules"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: styles.spacing / 2
            model: page.rules
            delegate: Rectangle {
                width: list.width
                height: styles.controlHeight * 1.6
                color: styles.bottomWidget.colorBackgroundSecond
                radius: styles.radius
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: styles.margin
                    anchors.rightMargin: styles.padding
                    spacing: styles.spacing
                    Column {
                        Layout.fillWidth: true
                        LabelZintra {
                            objectName: "ruleTitle"
                            text: NameRole + " - " + (AllowRole ? qsTr("Allowed") : qsTr("Denied"))
                        }
                        LabelZintra {
                            color: styles.bottomWidget.colorTextDisabled
                            font.pixelSize: styles.smallFontSize
                            text: IpRole + ":" + PortRole + " " + ProtoRole
                        }
                    }
                    // Shows the rule's state, which changes when the firewall has it.
                    SwitchZintra {
                        objectName: "ruleSwitch"
                        readonly property bool checked: active
                        active: AllowRole
                        enabled: page.privileged && !page.switching
                        onClicked: page.rules.switchRule(index, !AllowRole)
                    }
                    ButtonZintra {
                        objectName: "deleteRule"
                        text: qsTr("Delete")
                        enabled: page.privileged && !page.switching
                        onClicked: if (!page.rules.removeRule(index)) page.showError(qsTr("Deleting rule error"))
                    }
                }
            }
        }

        ButtonZintra {
            objectName: "addRule"
            text: qsTr("Add rule")
            enabled: page.privileged && !page.switching
            onClicked: addDialog.open()
        }
    }

    SimpleDialog {
        id: addDialog
        objectName: "addRuleDialog"
        title: qsTr("Add rule")
        applyText: qsTr("Ok")
        onVisibleChanged: {
            if (!visible)
                return
            ruleName.text = ""
            address.text = ""
            rulePort.text = ""
            protocol.currentIndex = 0
        }
        onApply: {
            close()
            if (!page.rules.addRule(ruleName.text, address.text, parseInt(rulePort.text), protocol.currentIndex))
                page.showError(qsTr("Adding rule error"))
        }
        onCancel: close()
        GridLayout {
            columns: 2
            columnSpacing: styles.margin
            LabelZintra { text: qsTr("Name") }
            TextEditZintra { id: ruleName; objectName: "ruleName" }
            LabelZintra { text: qsTr("Address") }
            TextEditZintra {
                id: address
                objectName: "ruleAddress"
                validator: RegularExpressionValidator {
                    regularExpression: /^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$/
                }
            }
            LabelZintra { text: qsTr("Port") }
            TextEditZintra {
                id: rulePort
                objectName: "rulePort"
                validator: IntValidator { bottom: 1; top: 65535 }
            }
            LabelZintra { text: qsTr("Protocol") }
            ComboBoxZintra {
                id: protocol
                objectName: "ruleProtocol"
                model: [qsTr("TCP"), qsTr("UDP")]
            }
        }
    }

    InfoDialog {
        id: errorDialog
        objectName: "ruleErrorDialog"
        property alias text: errorDialog.title
        onApply: close()
    }
}
