import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// IPv4: DHCP or static addresses with gateway and name servers.
GroupFrame {
    id: group
    objectName: "connEditIp4"
    title: qsTr("IPv4")
    implicitHeight: column.implicitHeight + 3 * styles.padding + styles.headerHeight

    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    readonly property bool manual: conn ? conn.editConnectionIp4MethodIndex !== 0 : false
    readonly property var entries: conn ? conn.editConnectionIp4List : []

    function part(entry, column) {
        var parts = entry.split("/")
        return parts.length > column ? parts[column] : ""
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: styles.spacing / 2
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: styles.margin
            rowSpacing: styles.spacing / 2
            LabelZintra { text: qsTr("Method") }
            ComboBoxZintra {
                objectName: "ip4Method"
                model: [qsTr("DHCP"), qsTr("Static")]
                currentIndex: group.manual ? 1 : 0
                onActivated: group.conn.setEditConnectionIp4MethodIndex(index)
            }
            LabelZintra { text: qsTr("Gateway") }
            TextEditZintra {
                objectName: "ip4Gateway"
                Layout.fillWidth: true
                enabled: group.manual
                text: group.conn ? group.conn.editConnectionGate : ""
                onTextEdited: group.conn.setEditConnectionGate(text)
            }
            LabelZintra { text: qsTr("DNS") }
            TextEditZintra {
                objectName: "ip4Dns"
                Layout.fillWidth: true
                enabled: group.manual
                text: group.conn ? group.conn.editConnectionDns : ""
                onTextEdited: group.conn.setEditConnectionDns(text)
            }
        }
        RowLayout {
            LabelZintra { Layout.preferredWidth: styles.fieldWidth; text: qsTr("IP address") }
            LabelZintra { Layout.preferredWidth: styles.fieldWidth; text: qsTr("Netmask") }
        }
        Repeater {
            objectName: "ip4Rows"
            model: group.entries
            delegate: RowLayout {
                enabled: group.manual
                TextEditZintra {
                    objectName: "ip4Address" + index
                    Layout.preferredWidth: styles.fieldWidth
                    text: group.part(modelData, 0)
                    onEditingFinished: if (text !== group.part(modelData, 0)) group.conn.editIp4Address(index, 0, text)
                }
                TextEditZintra {
                    objectName: "ip4Netmask" + index
                    Layout.preferredWidth: styles.fieldWidth
                    text: group.part(modelData, 1)
                    onEditingFinished: if (text !== group.part(modelData, 1)) group.conn.editIp4Address(index, 1, text)
                }
                ButtonZintra {
                    objectName: "ip4Remove" + index
                    text: qsTr("Remove")
                    onClicked: group.conn.removeIp4Address(index)
                }
            }
        }
        ButtonZintra {
            objectName: "ip4Add"
            enabled: group.manual
            text: qsTr("Add address")
            onClicked: group.conn.addIp4Address()
        }
    }
}
