import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The network devices by type, with state and IPv4 configuration. A connected Ethernet device
// can be switched off, a disconnected one brought up with one of its profiles. Actions need the
// service privileges. Until NetworkManager answers, the page says it is not available.
PageFrame {
    id: page
    objectName: "netDevicesPage"
    title: qsTr("Network devices")

    readonly property var devices: typeof NetworkDevicesModel !== "undefined" ? NetworkDevicesModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    property int connectRow: -1

    LabelZintra {
        id: unavailable
        objectName: "serviceUnavailable"
        anchors.top: parent.top
        width: parent.width
        visible: !page.devices || !page.devices.available
        height: visible ? implicitHeight : 0
        text: qsTr("The network service is not available")
    }

    ListViewZintra {
        id: list
        objectName: "devicesList"
        anchors.top: unavailable.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: styles.spacing / 2
        model: page.devices
        section.property: "TypeRole"
        section.delegate: LabelZintra {
            width: list.width
            text: section
            font.bold: true
        }
        delegate: GroupFrame {
            id: row
            objectName: "deviceRow_" + InterfaceRole
            width: list.width
            height: column.implicitHeight + 2 * styles.padding
            readonly property bool ethernet: TypeRole === "Ethernet"
            ColumnLayout {
                id: column
                width: parent.width
                spacing: styles.spacing / 2
                RowLayout {
                    Layout.fillWidth: true
                    LabelZintra {
                        objectName: "deviceTitle"
                        Layout.fillWidth: true
                        text: InterfaceRole + " " + StateRole
                        font.bold: true
                    }
                    ButtonZintra {
                        objectName: "disconnectButton"
                        visible: row.ethernet && StateRole === qsTranslate("korvel::ecs::gui::NetworkDevicesModel", "Connected")
                        enabled: page.privileged
                        text: qsTr("Disconnect")
                        onClicked: page.devices.offDevice(index)
                    }
                    ButtonZintra {
                        objectName: "connectButton"
                        visible: row.ethernet && StateRole === qsTranslate("korvel::ecs::gui::NetworkDevicesModel", "Disconnected")
                        enabled: page.privileged
                        text: qsTr("Connect")
                        onClicked: {
                            page.connectRow = index
                            connectDialog.listModel = page.devices.getConnections(index)
                            connectDialog.clearSelection()
                            connectDialog.open()
                        }
                    }
                }
                LabelZintra { objectName: "ip4"; text: qsTr("IPv4: ") + Ip4Role }
                LabelZintra { objectName: "gateway"; text: qsTr("Gateway: ") + GateRole }
                LabelZintra { objectName: "dns"; text: qsTr("DNS: ") + DnsRole }
            }
        }
    }

    ListDialog {
        id: connectDialog
        objectName: "connectDialog"
        title: qsTr("Connect with profile")
        applyText: qsTr("Connect")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            page.devices.onEthernetDevice(page.connectRow, listModel[selectedItems[0]])
        }
        onCancel: close()
    }
}
