import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The editor of the SFI transmitter: its name, its 61162-450 endpoint and, per network
// interface, whether it takes part in the collision detection of SFIs and with which instance.
EditorPage {
    id: page
    objectName: "sfiEditor"

    // One "ON" or "OFF", instance and label per interface, as the rows show them.
    function interfaces() {
        var entries = []
        for (var i = 0; i < rows.count; ++i) {
            var row = rows.itemAt(i)
            entries.push((row.on ? "ON" : "OFF") + ";" + row.instance + ";" + row.label)
        }
        return entries
    }
    function collect() {
        return {
            PortType: value("PortType", 2), UdpSenderIP: group.address, UdpSenderPort: group.port,
            ListenAddress: group.listenAddress, CheckTagCrc: tagCrcBox.checked, TagPedantic: pedanticBox.checked,
            Name: nameField.text, SfiCollisionDetectionConfig: interfaces()
        }
    }
    onSaveClicked: if (checkName(nameField.text)) save(collect())

    GroupFrame {
        width: parent.width
        title: qsTr("SFI Transmitter")
        implicitHeight: general.implicitHeight + styles.headerHeight + 2 * styles.padding
        GridLayout {
            id: general
            width: parent.width
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing / 2
            LabelZintra { text: qsTr("Name") }
            TextEditZintra { id: nameField; objectName: "sensorName"; text: page.value("Name", "") }
            CheckBoxZintra { id: tagCrcBox; text: qsTr("Check tag CRC"); checked: page.value("CheckTagCrc", false) }
            CheckBoxZintra { id: pedanticBox; text: qsTr("Pedantic tags"); checked: page.value("TagPedantic", false) }
        }
    }
    TransmissionGroup {
        id: group
        width: parent.width
        sensors: page.sensors
        params: page.params
    }
    GroupFrame {
        width: parent.width
        title: qsTr("Collision detection")
        implicitHeight: list.implicitHeight + styles.headerHeight + 2 * styles.padding
        Column {
            id: list
            width: parent.width
            spacing: styles.spacing / 4
            Repeater {
                id: rows
                model: page.value("SfiCollisionDetectionConfig", [])
                delegate: RowLayout {
                    readonly property var parts: modelData.split(";")
                    readonly property string label: parts.slice(2).join(";")
                    readonly property bool on: onBox.checked
                    readonly property int instance: instanceField.value
                    width: list.width
                    spacing: styles.spacing
                    CheckBoxZintra { id: onBox; objectName: "sfiInterface"; text: parent.label; checked: parts[0] === "ON" }
                    Item { Layout.fillWidth: true }
                    LabelZintra { text: qsTr("Instance") }
                    SpinBoxZintra { id: instanceField; decimals: 0; from: 0; to: 255; value: Number(parts[1]) || 0 }
                }
            }
        }
    }
}
