import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Display units. Values stay stored in nautical miles, knots and metres; these keys choose
// only how they are shown and entered.
PageFrame {
    id: page
    title: qsTr("Units")
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var time: typeof TimeSettingModel !== "undefined" ? TimeSettingModel : null
    // Zones of the form region/city, grouped by region.
    property var zones: ({})
    property var regions: []
    property string currentZone: ""

    function readZones() {
        var grouped = {}
        var ids = time ? time.timeZoneIds() : []
        for (var i = 0; i < ids.length; ++i) {
            var parts = ids[i].split("/")
            if (parts.length !== 2)
                continue
            if (!grouped[parts[0]])
                grouped[parts[0]] = []
            grouped[parts[0]].push(ids[i])
        }
        zones = grouped
        regions = Object.keys(grouped).sort()
    }
    // The console's zone and the GNSS time, read every second.
    function readTime() {
        if (!time)
            return
        gnssTime.text = time.getGnssTime()
        gnssTimeState.text = time.getGnssTimeState()
        var zone = time.getCurrentTimeZone()
        zoneDescription.text = time.getCurrentTimeZoneDescription()
        if (zone === currentZone)
            return
        currentZone = zone
        regionBox.currentIndex = regions.indexOf(zone.split("/")[0])
        cityBox.currentIndex = cityBox.model ? cityBox.model.indexOf(zone) : -1
    }

    Component.onCompleted: {
        readZones()
        readTime()
    }
    Timer {
        interval: 1000
        repeat: true
        running: page.visible && page.time !== null
        onTriggered: page.readTime()
    }
    Connections {
        target: page.time
        function onTimeZoneChangedSignal(success) {
            page.currentZone = ""
            page.readTime()
        }
    }

    // The page is taller than the panel: it scrolls.
    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: scroll.width
            spacing: styles.spacing

            BarLabelZintra { text: qsTr("Time") }
            RowLayout {
                Layout.fillWidth: true
                spacing: styles.spacing
                LabelZintra { text: qsTr("Time zone"); Layout.fillWidth: true }
                ComboBoxZintra {
                    id: regionBox
                    objectName: "timeZoneRegion"
                    model: page.regions
                    onActivated: cityBox.currentIndex = -1
                }
                ComboBoxZintra {
                    id: cityBox
                    objectName: "timeZoneCity"
                    model: regionBox.currentIndex >= 0 ? page.zones[page.regions[regionBox.currentIndex]] : []
                    onActivated: function (index) {
                        if (page.time && model[index] !== page.currentZone)
                            page.time.changeTimeZone(model[index])
                    }
                }
                LabelZintra { objectName: "currentTimeZone"; text: page.currentZone }
                LabelZintra { id: zoneDescription; objectName: "timeZoneDescription" }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: styles.spacing
                LabelZintra { text: qsTr("GNSS time"); Layout.fillWidth: true }
                LabelZintra { id: gnssTime; objectName: "gnssTime" }
                ButtonZintra {
                    objectName: "syncTime"
                    text: qsTr("Sync")
                    enabled: page.time !== null
                    onClicked: page.time.synchronizeGNSSTime()
                }
            }
            // Why a received time does not set the clock.
            LabelZintra {
                id: gnssTimeState
                objectName: "gnssTimeState"
                Layout.alignment: Qt.AlignRight
                visible: text !== ""
            }
            Row {
                spacing: styles.spacing
                SwitchZintra {
                    id: autoSync
                    objectName: "syncTimeIf5SecDiff"
                    active: page.time ? page.time.isSyncGnssTime5secsDiff() : false
                    onClicked: {
                        if (!page.time)
                            return
                        page.time.setSyncGnssTime5secsDiff(!active)
                        active = page.time.isSyncGnssTime5secsDiff()
                    }
                }
                LabelZintra {
                    anchors.verticalCenter: autoSync.verticalCenter
                    text: qsTr("Set the clock from GNSS when they differ by more than 5 s")
                }
            }
            BarLabelZintra { text: qsTr("Units") }

            SettingChoice {
                objectName: "distance"
                Layout.fillWidth: true
                label: qsTr("Distance")
                target: page.ecs; key: EcsSettings.UNITS_DISTANCE
                choices: [{ text: qsTr("NM"), value: 0 }, { text: qsTr("km"), value: 1 }]
            }
            SettingChoice {
                objectName: "smallDistance"
                Layout.fillWidth: true
                label: qsTr("Short distance")
                target: page.ecs; key: EcsSettings.UNITS_SMALL_DISTANCE
                choices: [{ text: qsTr("cbl"), value: 0 }, { text: qsTr("m"), value: 1 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Horizontal dimensions")
                target: page.ecs; key: EcsSettings.UNITS_HORIZONTAL_MEASUREMENTS
                choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("cm"), value: 1 }, { text: qsTr("ft"), value: 2 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Vertical dimensions")
                target: page.ecs; key: EcsSettings.UNITS_VERTICAL_MEASUREMENTS
                choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Height")
                target: page.ecs; key: EcsSettings.UNITS_HEIGHT
                choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
            }
            SettingChoice {
                objectName: "depth"
                Layout.fillWidth: true
                label: qsTr("Depth")
                target: page.ecs; key: EcsSettings.UNITS_DEPTH
                choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Vessel speed")
                target: page.ecs; key: EcsSettings.UNITS_VESSEL_SPEED
                choices: [{ text: qsTr("km/h"), value: 0 }, { text: qsTr("kn"), value: 1 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Current speed")
                target: page.ecs; key: EcsSettings.UNITS_COURSE_SPEED
                choices: [{ text: qsTr("km/h"), value: 0 }, { text: qsTr("kn"), value: 1 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Wind speed")
                target: page.ecs; key: EcsSettings.UNITS_WIND_SPEED
                choices: [{ text: qsTr("kn"), value: 0 }, { text: qsTr("m/sec"), value: 1 }, { text: qsTr("km/h"), value: 2 }]
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Date format")
                target: page.ecs; key: EcsSettings.UNITS_DATE_FORMAT
                choices: [{ text: "dd.MM.yyyy", value: 0 }, { text: "yyyy.MM.dd", value: 1 }, { text: "MM.dd.yyyy", value: 2 }]
            }
        }
    }
}
