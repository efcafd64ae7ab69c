import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/EchoSounder"

// The current echo sounder: its transducer offsets and the sentence the depths are taken from,
// and what it sends now.
PageFrame {
    id: page
    title: qsTr("Echo sounder")

    readonly property var echoSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
    readonly property var model: echo.model
    property string current: echoSettings ? String(echoSettings.getSetting(EchoSettings.CURRENT_ECHOSOUNDER)) : ""
    // The last readings: DBT depth, DPT depth, offset, range, then below waterline, reserved,
    // below transducer and below keel of the selected sentence.
    property var readings: []

    EchoSource { id: echo }

    // The parameter map read and written as settings rows do; keys 0 "ze", 1 "zk", 2 "sentIndex",
    // with the rows the loader holds each member to. The further offsets are not set here: they
    // are written as zeros.
    QtObject {
        id: offsets
        readonly property var names: ["ze", "zk", "sentIndex"]
        readonly property var rows: {
            var all = page.echoSettings ? page.echoSettings.limits(EchoSettings.ECHOSOUNDERS_PARAMS) : null
            return all && all.each ? all.each.members : ({})
        }
        signal settingChanged(int key, var value)
        function limits(key) { return rows[names[key]] || null }
        function getSetting(key) {
            var p = page.echoSettings ? page.echoSettings.getParameters(page.current) : ({})
            return Number(p[names[key]]) || 0
        }
        // The value in force taken as it is: a refusal of it no longer stands.
        function confirm(key) {
            if (page.echoSettings && page.current !== "")
                page.echoSettings.confirm(EchoSettings.ECHOSOUNDERS_PARAMS, [page.current, names[key]])
        }
        function setSetting(key, value) {
            if (!page.echoSettings || page.current === "")
                return
            if (Number(value) === getSetting(key)) {
                confirm(key)
                return
            }
            var next = { "ze": getSetting(0), "zk": getSetting(1), "sentIndex": getSetting(2),
                         "zt": 0, "zl": 0, "zv": 0, "ztCheck": false, "zvCheck": false }
            next[names[key]] = Number(value)
            page.echoSettings.modifyParameters(page.current, next)
            settingChanged(key, value)
        }
    }
    Connections {
        target: page.echoSettings
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EchoSettings.CURRENT_ECHOSOUNDER)
                page.current = String(value)
        }
    }
    Timer {
        interval: 1000
        repeat: true
        running: page.visible && page.model !== null
        triggeredOnStart: true
        onTriggered: page.readings = page.model.getEchoData()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            GroupFrame {
                Layout.fillWidth: true
                title: page.echoSettings && page.current !== "" && page.echoSettings.getCurrentEchoName() !== ""
                       ? page.echoSettings.getCurrentEchoName() : qsTr("No echo sounder")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    enabled: page.current !== ""
                    SettingNumber {
                        objectName: "ze"
                        Layout.fillWidth: true
                        label: qsTr("Transducer below the design waterline (ze)"); unit: qsTr("m")
                        target: offsets; key: 0
                    }
                    SettingNumber {
                        objectName: "zk"
                        Layout.fillWidth: true
                        label: qsTr("Transducer above the keel (zk)"); unit: qsTr("m")
                        target: offsets; key: 1
                    }
                    SettingChoice {
                        objectName: "sentence"
                        Layout.fillWidth: true
                        label: qsTr("Depth sentence")
                        target: offsets; key: 2
                        choices: [{ text: "DPT", value: 0 }, { text: "DBT", value: 1 }]
                    }
                }
            }
            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Received")
                GridLayout {
                    width: parent.width
                    columns: 2
                    Repeater {
                        model: [
                            { text: qsTr("DBT below transducer"), at: 0 },
                            { text: qsTr("DPT depth"), at: 1 },
                            { text: qsTr("DPT offset"), at: 2 },
                            { text: qsTr("DPT range"), at: 3 },
                            { text: qsTr("Below waterline"), at: 4 },
                            { text: qsTr("Below transducer"), at: 6 },
                            { text: qsTr("Below keel"), at: 7 }
                        ]
                        delegate: LabelZintra {
                            Layout.columnSpan: 2
                            Layout.fillWidth: true
                            text: modelData.text + ": " + echo.depthText(page.readings.length === 8 ? page.readings[modelData.at] : NaN)
                        }
                    }
                }
            }
        }
    }
}
