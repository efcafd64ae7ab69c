import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The editor of the VDR output: its 61162-450 endpoint, device and channel, and the screenshots
// the data server sends it (SFI of the VDR, interval and this station's shift in it).
EditorPage {
    id: page
    objectName: "vdrEditor"

    readonly property var sensorSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Sensor : null
    // The range of the row the loader holds a stored value to; none without the settings.
    function rowRange(key, end) {
        var row = sensorSettings ? sensorSettings.limits(key) : null
        return row && row.kind === "number" ? row[end] : 0
    }

    function collect() {
        return {
            PortType: value("PortType", 2), BinaryMode: 1, MEIVersion: meiBox.checked ? 1 : 0,
            Device: deviceField.value, Chanel: channelField.value, UdpSenderIP: group.address,
            UdpSenderPort: group.port, ListenAddress: group.listenAddress, VDR_IMAGE_FORMAT: 1,
            VDR_SFI: sfiField.text, VDR_ACTIVE_INTERVAL: intervalField.value, VDR_START_SHIFT: shiftField.value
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
        title: qsTr("VDR")
        implicitHeight: vdr.implicitHeight + styles.headerHeight + 2 * styles.padding
        GridLayout {
            id: vdr
            width: parent.width
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing / 2
            LabelZintra { text: qsTr("Device") }
            SpinBoxZintra { id: deviceField; objectName: "vdrDevice"; decimals: 0; from: page.parameterRange("Device", "from"); to: page.parameterRange("Device", "to"); value: page.value("Device", 0) }
            LabelZintra { text: qsTr("Channel") }
            SpinBoxZintra { id: channelField; objectName: "vdrChannel"; decimals: 0; from: page.parameterRange("Chanel", "from"); to: page.parameterRange("Chanel", "to"); value: page.value("Chanel", 0) }
            CheckBoxZintra { id: meiBox; objectName: "vdrMei"; text: qsTr("MEI version 1"); checked: page.value("MEIVersion", 0) === 1 }
            Item { width: 1; height: 1 }
            LabelZintra { text: qsTr("VDR SFI") }
            TextEditZintra {
                id: sfiField; objectName: "vdrSfi"; text: page.value("VDR_SFI", "")
                validator: RegularExpressionValidator {
                    regularExpression: {
                        var row = page.sensorSettings ? page.sensorSettings.limits(SensorSettings.VDR_SFI) : null
                        return new RegExp(row && row.pattern ? "^(" + row.pattern + ")$" : ".*")
                    }
                }
            }
            LabelZintra { text: qsTr("Screenshot interval, s") }
            SpinBoxZintra {
                id: intervalField; objectName: "vdrInterval"; decimals: 0
                from: page.rowRange(SensorSettings.VDR_ACTIVE_INTERVAL, "from")
                to: page.rowRange(SensorSettings.VDR_ACTIVE_INTERVAL, "to")
                value: page.value("VDR_ACTIVE_INTERVAL", 15)
            }
            LabelZintra { text: qsTr("Start shift, s") }
            SpinBoxZintra {
                id: shiftField; objectName: "vdrShift"; decimals: 0
                from: page.rowRange(SensorSettings.VDR_START_SHIFT, "from")
                to: page.rowRange(SensorSettings.VDR_START_SHIFT, "to")
                value: page.value("VDR_START_SHIFT", 8)
            }
        }
    }
}
