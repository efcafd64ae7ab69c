import QtQuick 2.15
import tolvek.settings 1.3

// What both indication panels show and change: the status model, the settings objects and the UKC
// manager, with the settings values the cells keep. `window` is the main window whose lower panel
// the cells open. Each source can be replaced; a missing one shows its cells off and does nothing.
QtObject {
    id: source

    property var status: typeof SystemStatusModel !== "undefined" ? SystemStatusModel : null
    property var settings: typeof Settings !== "undefined" ? Settings : null
    property var ukc: typeof UKCManager !== "undefined" ? UKCManager : null
    property var settingsModel: typeof SettingsModel !== "undefined" ? SettingsModel : null
    property var alerts: typeof AlertModel !== "undefined" ? AlertModel : null
    property var window: null

    readonly property var ecs: settings ? settings.ECS : null
    readonly property var chart: settings ? settings.Chart : null
    readonly property var targets: settings ? settings.Targets : null
    readonly property var groundingCheck: settings ? settings.GroundingCheck : null

    // The own-ship vector: "T" and "R", its length and time-mark step in seconds.
    property bool vectorOverGround: false
    property bool vectorThroughWater: false
    property real vectorLength: 0
    property real vectorStep: 0
    // The grounding-check group.
    property bool drawSector: false
    property bool filterSafetyContour: false
    property bool filterNavHazards: false
    readonly property bool areasFullCheck: groundingCheck !== null && groundingCheck.userAreaFullCheck === true
                                           && groundingCheck.specalAreasFullCheck === true
    // Units: 0 metres, 1 feet.
    property int verticalUnit: 0
    property int depthUnit: 0

    readonly property bool ukcEnabled: ukc !== null && ukc.ukcEnabled === true
    readonly property bool alertsSilenced: flag("isAlertsSilenced")

    // A boolean of the status model; false without it.
    function flag(name) {
        return status !== null && status[name] === true
    }
    function read(object, key, fallback) {
        if (!object)
            return fallback
        var value = object.getSetting(key)
        return value === undefined || value === null ? fallback : value
    }
    function number(value) {
        var n = Number(value)
        return isFinite(n) ? n : 0
    }

    function readChart() {
        vectorOverGround = read(chart, ChartSettings.OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, false) === true
        vectorThroughWater = read(chart, ChartSettings.OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, false) === true
        vectorLength = number(read(chart, ChartSettings.OWNSHIP_VELOCITY_VECTOR_LENGTH, 0))
        vectorStep = number(read(chart, ChartSettings.OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP, 0))
    }
    function readGroundingCheck() {
        drawSector = read(groundingCheck, GroundingCheckSettings.DRAW_SECTOR, false) === true
        filterSafetyContour = read(groundingCheck, GroundingCheckSettings.FILTER_SAFETY_CONTOUR, false) === true
        filterNavHazards = read(groundingCheck, GroundingCheckSettings.FILTER_NAVIGATIONAL_HAZARDS, false) === true
    }
    function readUnits() {
        verticalUnit = number(read(ecs, EcsSettings.UNITS_VERTICAL_MEASUREMENTS, 0)) === 1 ? 1 : 0
        depthUnit = number(read(ecs, EcsSettings.UNITS_DEPTH, 0)) === 1 ? 1 : 0
    }

    // Seconds as the vector cell shows them: below a minute in seconds, else in whole minutes.
    function durationText(seconds) {
        var s = number(seconds)
        return s < 60 ? Math.round(s) + qsTr(" sec.") : Math.floor(s / 60) + qsTr(" min.")
    }
    // Metres with one decimal in the unit chosen (0 m, 1 ft); "--" while unknown.
    function lengthText(metres, unit) {
        var m = Number(metres)
        if (metres === undefined || metres === null || !isFinite(m))
            return "--"
        return unit === 1 ? (m * 3.2808).toFixed(1) + qsTr(" ft") : m.toFixed(1) + qsTr(" m")
    }

    // What the scale selector says of the chart in use: the cell under own ship (marked when it is
    // not official) or "No ENC", and whether it is overscaled or a larger scale is available.
    function cellInUseText() {
        var cell = status && status.encInUse ? String(status.encInUse) : ""
        if (cell === "")
            return qsTr("No ENC")
        return status.isEncUnderOwnshipOfficial === false ? cell + " " + qsTr("Unofficial ENC") : cell
    }
    function scaleNotesText() {
        var notes = []
        if (status && status.overScaledInfo)
            notes.push("X" + status.overScaledInfo)
        if (status && status.isBetterScaleAvailableInfo)
            notes.push(qsTr("Larger scale avbl"))
        return notes.join("  ")
    }

    // The settings page at the node of that name, opened (never toggled shut) first.
    function openNode(name) {
        if (window)
            window.showBasementWidget("Settings", true)
        if (settingsModel)
            settingsModel.changeNode(name)
    }
    function switchAutoActivation() {
        if (targets)
            targets.setSetting(TargetsSettings.AIS_AUTOACTIVATION, !flag("isAisAutoActivationEnabled"), true)
    }
    function switchSleepingTargets() {
        if (chart)
            chart.setSetting(ChartSettings.AIS_SHOW_SLEEPING_TARGETS, !flag("isAisShowSleepingTargetsEnabled"), true)
    }
    function switchSector() {
        if (groundingCheck)
            groundingCheck.setSetting(GroundingCheckSettings.DRAW_SECTOR, !drawSector, true)
    }
    function muteAll() {
        if (alerts && !alertsSilenced)
            alerts.muteAll()
    }

    property list<QtObject> followers: [
        Connections {
            target: source.chart
            function onSettingChanged(key, value) { source.readChart() }
        },
        Connections {
            target: source.groundingCheck
            function onSettingChanged(key, value) { source.readGroundingCheck() }
        },
        Connections {
            target: source.ecs
            function onSettingChanged(key, value) { source.readUnits() }
        }
    ]

    Component.onCompleted: {
        readChart()
        readGroundingCheck()
        readUnits()
    }
    onChartChanged: readChart()
    onGroundingCheckChanged: readGroundingCheck()
    onEcsChanged: readUnits()
}
