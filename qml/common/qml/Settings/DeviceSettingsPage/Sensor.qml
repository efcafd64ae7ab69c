import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The editor of an input sensor: name, priority, time-out and antenna position, its interface,
// the sentences it takes and its talkers in order.
EditorPage {
    id: page
    objectName: "sensorEditor"

    readonly property int sensorType: value("SensorType", -1)
    readonly property bool hasPort: value("PortType", 100) !== 100
    readonly property string starred: "NSR*"
    // The interface chosen on the page.
    property int portType: value("PortType", 100)
    // The name before the page named the sensor "INS".
    property string nameBeforeIns: ""
    readonly property var kindNames: ({
        0: qsTr("TCP client"), 1: qsTr("Serial"), 2: "61162-450",
        3: qsTr("TCP server"), 4: qsTr("UDP receiver"), 5: qsTr("UDP sender")
    })
    // The host's kinds for this type that the page can edit.
    readonly property var kinds: {
        var ports = value("AvailablePorts", [])
        var known = []
        for (var i = 0; i < ports.length; ++i)
            if (kindNames[ports[i]] !== undefined)
                known.push(ports[i])
        return known
    }
    readonly property var parityNames: [qsTr("None"), qsTr("Odd"), qsTr("Even")]
    readonly property var stopBitNames: ["1", "1.5", "2"]
    readonly property var modeNames: ["232", "422", "485_2W", "485_4W"]
    readonly property var baudRates: ["4800", "9600", "19200", "38400", "57600", "115200"]

    // A sentence switched on the page, with the rules of heading sensors, speed logs and INS.
    function switchSentence(name, enabled, crc) {
        if (enabled && sensorType === 1) {
            var off = name === "HDG" ? ["HCR", "HDT", "THS", "VDO", "VHW"] : name !== "ROT" ? ["HDG"] : []
            off.forEach(function(other) { sensors.setSentenceEnabled(other, false, false, false) })
        }
        if (enabled && sensorType === 6)
            sensors.setSentenceEnabled(name === "VBW" ? "VHW" : "VBW", false, false, false)
        if (name === starred) {
            if (enabled) {
                nameBeforeIns = nameField.text
                nameField.text = "INS"
            } else {
                nameField.text = nameBeforeIns
            }
            sensors.setInsEnabled(enabled)
        }
        sensors.setSentenceEnabled(name, enabled, crc, true)
    }
    function talkerList() {
        var enabled = []
        sensors.editSensorTalkers.forEach(function(entry) {
            var parts = entry.split(";")
            if (parts[1] === "t")
                enabled.push(parts[0])
        })
        return enabled.join(",")
    }
    function addTalker(text) {
        var talker = text.trim().toUpperCase()
        if (talker.length !== 2)
            return false
        sensors.editSensorTalkers = sensors.editSensorTalkers.concat([talker + ";t"])
        return true
    }
    function collect() {
        var map = {
            Name: nameField.text, Priority: priorityField.value, PosX: posXField.value, PosY: posYField.value,
            PortType: hasPort ? portType : 100, CheckSfi: groupSfi.checked, CheckTagCrc: groupTagCrc.checked,
            TagPedantic: groupPedantic.checked, StrictParsing: strictBox.checked, DataRecording: recordingBox.checked,
            RSTA: rstaBox.checked, diffCorr: diffCorrBox.checked, Talkers: talkerList(), Timeout: timeoutField.value
        }
        if (!hasPort)
            return map
        map.TcpIP = addressField.text
        map.UdpSenderIP = addressField.text
        map.TcpPort = portField.value
        map.TcpSrvPort = portField.value
        map.UdpSenderPort = portField.value
        map.UdpReceiverPort = portField.value
        map.UdpSrvIP = addressField.text
        map.Path = ttyBox.currentText
        map.BaudRate = baudBox.currentText
        map.Bits = bitsBox.currentText
        map.Parity = parityBox.currentIndex
        map.StopBits = stopBox.currentIndex
        map.Mode = modeBox.currentIndex
        if (portType === 2) {
            map.UdpSenderIP = group.address
            map.UdpSenderPort = group.port
            map.ListenAddress = group.listenAddress
        }
        return map
    }

    Component.onCompleted: {
        var talkers = value("Talkers", "")
        sensors.editSensorTalkers = talkers === "" ? [] : talkers.split(",").map(function(t) { return t + ";t" })
    }
    onSaveClicked: if (checkName(nameField.text)) save(collect())

    GroupFrame {
        width: parent.width
        title: qsTr("Sensor")
        implicitHeight: general.implicitHeight + styles.headerHeight + 2 * styles.padding
        GridLayout {
            id: general
            width: parent.width
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing / 2
            LabelZintra { text: qsTr("Name") }
            TextEditZintra { id: nameField; objectName: "sensorName"; text: page.value("Name", "") }
            LabelZintra { text: qsTr("Priority") }
            SpinBoxZintra { id: priorityField; objectName: "sensorPriority"; decimals: 0; from: page.parameterRange("Priority", "from"); to: page.parameterRange("Priority", "to"); value: page.value("Priority", 0) }
            LabelZintra { text: qsTr("Timeout, s") }
            SpinBoxZintra { id: timeoutField; objectName: "sensorTimeout"; decimals: 0; from: page.parameterRange("Timeout", "from"); to: page.parameterRange("Timeout", "to"); value: page.value("Timeout", 0) }
            LabelZintra { text: qsTr("Position X, m") }
            SpinBoxZintra { id: posXField; objectName: "sensorPosX"; decimals: 1; from: page.parameterRange("PosX", "from"); to: page.parameterRange("PosX", "to"); value: page.value("PosX", 0) }
            LabelZintra { text: qsTr("Position Y, m") }
            SpinBoxZintra { id: posYField; objectName: "sensorPosY"; decimals: 1; from: page.parameterRange("PosY", "from"); to: page.parameterRange("PosY", "to"); value: page.value("PosY", 0) }
            CheckBoxZintra {
                id: strictBox
                Layout.columnSpan: 2
                text: qsTr("Strict parsing")
                checked: page.value("StrictParsing", false)
            }
            CheckBoxZintra {
                id: recordingBox
                Layout.columnSpan: 2
                text: qsTr("Data recording")
                checked: page.value("DataRecording", false)
            }
            CheckBoxZintra { id: rstaBox; Layout.columnSpan: 2; text: "RSTA"; checked: page.value("RSTA", false) }
            CheckBoxZintra {
                id: diffCorrBox
                Layout.columnSpan: 2
                visible: page.value("isPosition", false)
                text: qsTr("Differential correction")
                checked: page.value("diffCorr", false)
            }
        }
    }

    LabelZintra {
        objectName: "insNote"
        visible: page.value("is_ins", false)
        width: parent.width
        wrapMode: Text.WordWrap
        text: qsTr("*This sensor receives data from the INS.") + "\n"
              + qsTr("The navigation status report data from the INS are taken into account.")
    }

    GroupFrame {
        objectName: "interfaceGroup"
        visible: page.hasPort
        width: parent.width
        title: qsTr("Interface")
        implicitHeight: visible ? port.implicitHeight + styles.headerHeight + 2 * styles.padding : 0
        ColumnLayout {
            id: port
            width: parent.width
            spacing: styles.spacing / 2
            RowLayout {
                spacing: styles.spacing
                ComboBoxZintra {
                    id: kindBox
                    objectName: "interfaceKind"
                    model: page.kinds.map(function(k) { return page.kindNames[k] })
                    currentIndex: page.kinds.indexOf(page.portType)
                    onActivated: page.portType = page.kinds[index]
                }
                LabelZintra {
                    objectName: "nonSolas"
                    visible: page.portType !== 1 && page.portType !== 2
                    color: styles.controls.colorRejected
                    text: qsTr("Non-SOLAS interface!")
                }
            }
            GridLayout {
                visible: page.portType === 0 || page.portType === 3 || page.portType === 4 || page.portType === 5
                columns: 2
                columnSpacing: styles.spacing
                LabelZintra { visible: addressField.visible; text: qsTr("IP address") }
                TextEditZintra {
                    id: addressField
                    objectName: "portAddress"
                    visible: page.portType === 0 || page.portType === 5
                    text: page.value("IP", "")
                }
                LabelZintra { text: qsTr("Port") }
                SpinBoxZintra { id: portField; objectName: "portNumber"; decimals: 0; from: page.parameterRange("Port", "from"); to: page.parameterRange("Port", "to"); value: page.value("Port", 0) }
            }
            GridLayout {
                visible: page.portType === 1
                columns: 2
                columnSpacing: styles.spacing
                LabelZintra { text: qsTr("TTY port") }
                ComboBoxZintra {
                    id: ttyBox
                    objectName: "ttyPort"
                    model: page.value("TTYs", [])
                    currentIndex: Math.max(0, page.value("TTYs", []).indexOf(page.value("Path", "")))
                }
                LabelZintra { text: qsTr("Speed") }
                ComboBoxZintra {
                    id: baudBox
                    objectName: "baudRate"
                    readonly property string stored: String(page.value("BaudRate", 4800))
                    readonly property var rates: page.baudRates.indexOf(stored) < 0 ? [stored].concat(page.baudRates)
                                                                                     : page.baudRates
                    model: rates
                    currentIndex: Math.max(0, rates.indexOf(stored))
                }
                LabelZintra { text: qsTr("Bits") }
                ComboBoxZintra {
                    id: bitsBox
                    objectName: "dataBits"
                    model: ["5", "6", "7", "8"]
                    currentIndex: Math.max(0, ["5", "6", "7", "8"].indexOf(String(page.value("Bits", 8))))
                }
                LabelZintra { text: qsTr("Parity") }
                ComboBoxZintra { id: parityBox; model: page.parityNames; currentIndex: page.value("Parity", 0) }
                LabelZintra { text: qsTr("Stop bits") }
                ComboBoxZintra { id: stopBox; model: page.stopBitNames; currentIndex: page.value("StopBits", 0) }
                LabelZintra { text: qsTr("Mode") }
                ComboBoxZintra { id: modeBox; model: page.modeNames; currentIndex: page.value("Mode", 0) }
            }
            TransmissionGroup {
                id: group
                visible: page.portType === 2
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? implicitHeight : 0
                sensors: page.sensors
                params: page.params
            }
            RowLayout {
                visible: page.portType === 2
                spacing: styles.spacing
                CheckBoxZintra { id: groupSfi; text: qsTr("Check SFI"); checked: page.value("CheckSfi", false) }
                CheckBoxZintra { id: groupTagCrc; text: qsTr("Check tag CRC"); checked: page.value("CheckTagCrc", false) }
                CheckBoxZintra { id: groupPedantic; text: qsTr("Pedantic tags"); checked: page.value("TagPedantic", false) }
            }
        }
    }

    GroupFrame {
        objectName: "sentencesGroup"
        width: parent.width
        title: qsTr("Sentences")
        implicitHeight: sentences.implicitHeight + styles.headerHeight + 2 * styles.padding
        Column {
            id: sentences
            width: parent.width
            spacing: styles.spacing / 4
            Repeater {
                model: page.sensors ? page.sensors.editSensorSentences : []
                delegate: RowLayout {
                    readonly property var parts: modelData.split(";")
                    readonly property bool on: parts[1] === "t"
                    readonly property bool crc: parts[2] === "t"
                    width: sentences.width
                    spacing: styles.spacing
                    LabelZintra { objectName: "sentenceName"; Layout.preferredWidth: styles.fieldWidth / 2; text: parts[0] }
                    CheckBoxZintra {
                        objectName: "sentence_" + parts[0]
                        text: qsTr("On")
                        checked: on
                        ignoreClick: true
                        onClicked: page.switchSentence(parts[0], !on, crc)
                    }
                    CheckBoxZintra {
                        objectName: "sentenceCrc_" + parts[0]
                        text: qsTr("Checksum")
                        enabled: on
                        checked: crc
                        ignoreClick: true
                        onClicked: page.switchSentence(parts[0], on, !crc)
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    GroupFrame {
        objectName: "talkersGroup"
        width: parent.width
        title: qsTr("Talkers")
        implicitHeight: talkers.implicitHeight + styles.headerHeight + 2 * styles.padding
        Column {
            id: talkers
            width: parent.width
            spacing: styles.spacing / 4
            Repeater {
                model: page.sensors ? page.sensors.editSensorTalkers : []
                delegate: RowLayout {
                    readonly property var parts: modelData.split(";")
                    width: talkers.width
                    spacing: styles.spacing
                    CheckBoxZintra {
                        objectName: "talker_" + parts[0]
                        text: parts[0]
                        checked: parts[1] === "t"
                        ignoreClick: true
                        onClicked: page.sensors.setTalkerEnabled(parts[0], parts[1] !== "t")
                    }
                    Item { Layout.fillWidth: true }
                    ButtonZintra { text: "▲"; enabled: index > 0; onClicked: page.sensors.changeTalkerPriority(index, true) }
                    ButtonZintra {
                        text: "▼"
                        enabled: index < page.sensors.editSensorTalkers.length - 1
                        onClicked: page.sensors.changeTalkerPriority(index, false)
                    }
                }
            }
            RowLayout {
                spacing: styles.spacing
                TextEditZintra { id: newTalker; objectName: "newTalker"; implicitWidth: styles.fieldWidth / 2; maximumLength: 2 }
                ButtonZintra {
                    objectName: "addTalker"
                    text: qsTr("Add")
                    onClicked: if (page.addTalker(newTalker.text)) newTalker.text = ""
                }
            }
        }
    }
}
