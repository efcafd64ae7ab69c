import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Where a 61162-450 sensor sends: the defaults of its type, a transmission group or a manual
// multicast address and port, and the address it listens on.
GroupFrame {
    id: box
    objectName: "transmissionGroup"
    title: qsTr("Transmission group")

    property var sensors: null
    property var params: ({})
    readonly property alias address: addressField.text
    readonly property int port: portField.value
    readonly property string listenAddress: listenBox.currentText
    readonly property var groupChoices: [qsTr("Defaults"), qsTr("Manual")].concat(params.TransmissionGroups || [])
    // The range the page model takes for the port, from its one table; 0 without the model.
    function portRange(end) {
        var row = sensors ? sensors.limits("UdpSenderPort") : null
        return row && row.kind === "number" ? row[end] : 0
    }
    readonly property var listenChoices: ["", "0.0.0.0"].concat(params.AvailableIpInterfaces || [])

    function choose(index) {
        var name = groupChoices[index]
        if (index === 1 || !sensors)
            return
        var preset = sensors.getSpecifiedIpAndPort(index === 0 ? "Standart" : name)
        if (!preset.Success) {
            groupBox.currentIndex = 1
            return
        }
        addressField.text = preset.Ip
        portField.value = preset.Port
    }

    implicitWidth: grid.implicitWidth + 2 * styles.padding
    implicitHeight: grid.implicitHeight + styles.headerHeight + 2 * styles.padding
    GridLayout {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: styles.spacing
        rowSpacing: styles.spacing / 2
        LabelZintra { text: qsTr("Group") }
        ComboBoxZintra {
            id: groupBox
            objectName: "groupChoice"
            model: box.groupChoices
            currentIndex: Math.max(0, box.groupChoices.indexOf(box.params.TrGroupName || ""))
            onActivated: box.choose(index)
        }
        LabelZintra { text: qsTr("Multicast address") }
        TextEditZintra {
            id: addressField
            objectName: "multicastAddress"
            text: box.params.UdpSenderIP || ""
            readOnly: groupBox.currentIndex !== 1
        }
        LabelZintra { text: qsTr("Port") }
        SpinBoxZintra {
            id: portField
            objectName: "multicastPort"
            decimals: 0
            from: box.portRange("from")
            to: box.portRange("to")
            value: box.params.UdpSenderPort || 0
            editable: groupBox.currentIndex === 1
        }
        LabelZintra { text: qsTr("Listening address") }
        ComboBoxZintra {
            id: listenBox
            objectName: "listenAddress"
            model: box.listenChoices
            currentIndex: Math.max(0, box.listenChoices.indexOf(box.params.ListenAddress || ""))
        }
    }
}
