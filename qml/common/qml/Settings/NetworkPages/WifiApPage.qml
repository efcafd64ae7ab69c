import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The Wi-Fi devices with the networks each sees (SSID, strength, protection): scan, connect to a
// network (with its password when protected) or to a hidden one, disconnect. Actions need the
// service privileges. Until NetworkManager answers, the page says it is not available.
PageFrame {
    id: page
    objectName: "wifiApPage"
    title: qsTr("Wi-Fi")

    readonly property var aps: typeof AccessPointModel !== "undefined" ? AccessPointModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    property string chosenDevice: ""
    property string chosenSsid: ""

    function connectTo(device, ssid, secured) {
        chosenDevice = device
        chosenSsid = ssid
        if (secured) {
            password.text = ""
            passDialog.open()
        } else {
            aps.connectAp(device, ssid, "", false, false)
        }
    }

    Component.onCompleted: if (aps) aps.scanNetwork()
    Connections {
        target: page.aps
        function onShowPassDialog() { passDialog.open() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        LabelZintra {
            objectName: "serviceUnavailable"
            visible: !page.aps || !page.aps.available
            text: qsTr("The network service is not available")
        }
        RowLayout {
            spacing: styles.spacing
            enabled: page.privileged
            ButtonZintra {
                objectName: "updateButton"
                text: qsTr("Update")
                onClicked: page.aps.scanNetwork()
            }
            ButtonZintra {
                objectName: "hiddenButton"
                text: qsTr("Hidden network")
                onClicked: hiddenDialog.open()
            }
        }

        ListViewZintra {
            id: list
            objectName: "wifiDevices"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: styles.spacing
            model: page.aps
            delegate: GroupFrame {
                id: device
                width: list.width
                height: column.implicitHeight + 2 * styles.padding
                readonly property string name: NameRole
                ColumnLayout {
                    id: column
                    width: parent.width
                    spacing: styles.spacing / 2
                    RowLayout {
                        Layout.fillWidth: true
                        LabelZintra {
                            objectName: "deviceTitle"
                            Layout.fillWidth: true
                            text: qsTr("Device: ") + NameRole + " " + StateRole + ActiveApRole
                            font.bold: true
                        }
                        ButtonZintra {
                            objectName: "disconnectButton"
                            visible: ConnectedRole
                            enabled: page.privileged
                            text: qsTr("Disconnect")
                            onClicked: page.aps.disconnectDevice(index)
                        }
                    }
                    Repeater {
                        model: ApPointsRole
                        delegate: RowLayout {
                            readonly property var parts: modelData.split("$$")
                            readonly property bool secured: parts[2] === "protected"
                            objectName: "network_" + parts[0]
                            LabelZintra { Layout.preferredWidth: styles.fieldWidth * 1.5; text: parts[0]; elide: Text.ElideRight }
                            LabelZintra { Layout.preferredWidth: styles.fieldWidth / 2; text: parts[1] + " %" }
                            LabelZintra {
                                objectName: "protection"
                                Layout.preferredWidth: styles.fieldWidth
                                text: secured ? qsTr("protected") : qsTr("not protected")
                            }
                            ButtonZintra {
                                objectName: "connectButton"
                                enabled: page.privileged
                                text: qsTr("Connect")
                                onClicked: page.connectTo(device.name, parts[0], secured)
                            }
                        }
                    }
                }
            }
        }
    }

    SimpleDialog {
        id: passDialog
        objectName: "passDialog"
        title: qsTr("Password for %1").arg(page.chosenSsid)
        applyText: qsTr("Connect")
        applyEnabled: password.text.length > 0
        TextEditZintra {
            id: password
            objectName: "passwordField"
            width: styles.fieldWidth * 1.5
            echoMode: TextInput.Password
        }
        onApply: {
            close()
            page.aps.connectAp(page.chosenDevice, page.chosenSsid, password.text, true, false)
        }
        onCancel: close()
    }

    ConnectToHideDialog {
        id: hiddenDialog
        model: page.aps
    }
}
