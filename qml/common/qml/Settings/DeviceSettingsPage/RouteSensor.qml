import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The editor of the route exchange with other stations: its 61162-450 endpoint, device and
// channel and the checks of the tag blocks.
EditorPage {
    id: page
    objectName: "routeEditor"

    function collect() {
        return {
            PortType: value("PortType", 2), BinaryMode: binaryBox.checked ? 1 : 0, MEIVersion: meiBox.checked ? 1 : 0,
            Device: deviceField.value, Chanel: channelField.value, UdpSenderIP: group.address,
            UdpSenderPort: group.port, ListenAddress: group.listenAddress, CheckTagCrc: tagCrcBox.checked,
            TagPedantic: pedanticBox.checked
        }
    }
    onSaveClicked: save(collect())

    TransmissionGroup {
        id: group
        width: parent.width
        sensors: page.sensors
        params: page.params
    }
    GroupFrame {
        width: parent.width
        title: qsTr("Routes")
        implicitHeight: routes.implicitHeight + styles.headerHeight + 2 * styles.padding
        GridLayout {
            id: routes
            width: parent.width
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing / 2
            LabelZintra { text: qsTr("Device") }
            SpinBoxZintra { id: deviceField; objectName: "routeDevice"; decimals: 0; from: page.parameterRange("Device", "from"); to: page.parameterRange("Device", "to"); value: page.value("Device", 0) }
            LabelZintra { text: qsTr("Channel") }
            SpinBoxZintra { id: channelField; objectName: "routeChannel"; decimals: 0; from: page.parameterRange("Chanel", "from"); to: page.parameterRange("Chanel", "to"); value: page.value("Chanel", 0) }
            CheckBoxZintra { id: binaryBox; text: qsTr("Binary mode"); checked: page.value("BinaryMode", 0) === 1 }
            CheckBoxZintra { id: meiBox; text: qsTr("MEI version 1"); checked: page.value("MEIVersion", 0) === 1 }
            CheckBoxZintra { id: tagCrcBox; text: qsTr("Check tag CRC"); checked: page.value("CheckTagCrc", false) }
            CheckBoxZintra { id: pedanticBox; text: qsTr("Pedantic tags"); checked: page.value("TagPedantic", false) }
        }
    }
}
