import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/js/Methods.js" as Methods

// Unit conversion and formatting for the settings pages: values are kept in nautical miles,
// knots and metres and shown in the units chosen in the application settings.
QtObject {
    id: root

    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null

    property bool distanceIsNm: read(EcsSettings.UNITS_DISTANCE) === 0
    property bool smallDistanceIsCbl: read(EcsSettings.UNITS_SMALL_DISTANCE) === 0
    property bool depthIsMeters: read(EcsSettings.UNITS_DEPTH) === 0
    property bool verticalIsMeters: read(EcsSettings.UNITS_VERTICAL_MEASUREMENTS) === 0
    property bool vesselSpeedIsKmh: read(EcsSettings.UNITS_VESSEL_SPEED) === 0
    property var windSpeedUnit: read(EcsSettings.UNITS_WIND_SPEED)

    readonly property real metersInNm: 1852
    readonly property real kmInNm: 1.852
    readonly property real metersInFoot: 0.3048

    function read(key) {
        return ecs ? ecs.getSetting(key) : undefined
    }

    property Connections ecsChanges: Connections {
        target: root.ecs
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            switch (key) {
            case EcsSettings.UNITS_DISTANCE: root.distanceIsNm = value === 0; break
            case EcsSettings.UNITS_SMALL_DISTANCE: root.smallDistanceIsCbl = value === 0; break
            case EcsSettings.UNITS_DEPTH: root.depthIsMeters = value === 0; break
            case EcsSettings.UNITS_VERTICAL_MEASUREMENTS: root.verticalIsMeters = value === 0; break
            case EcsSettings.UNITS_VESSEL_SPEED: root.vesselSpeedIsKmh = value === 0; break
            case EcsSettings.UNITS_WIND_SPEED: root.windSpeedUnit = value; break
            }
        }
    }

    function checkDistanceRead(nm) { return distanceIsNm ? nm : nm * kmInNm }
    function checkDistanceWrite(v) { return distanceIsNm ? v : v / kmInNm }
    function checkSmallDistanceRead(nm) { return smallDistanceIsCbl ? nm * 10 : nm * metersInNm }
    function checkSmallDistanceWrite(v) { return smallDistanceIsCbl ? v / 10 : v / metersInNm }
    function checkMetersDistanceRead(m) { return smallDistanceIsCbl ? m / metersInNm * 10 : m }
    function checkDepthRead(m) { return depthIsMeters ? m : m / metersInFoot }
    function checkDepthWrite(v) { return depthIsMeters ? v : v * metersInFoot }
    function checkVerticalMeasureRead(m) { return verticalIsMeters ? m : m / metersInFoot }
    function checkVerticalMeasureWrite(v) { return verticalIsMeters ? v : v * metersInFoot }
    function checkVesselSpeedRead(kn) { return vesselSpeedIsKmh ? kn * kmInNm : kn }
    function checkVesselSpeedWrite(v) { return vesselSpeedIsKmh ? v / kmInNm : v }
    function checkWindSpeedRead(kn) {
        if (windSpeedUnit === 1)
            return kn * metersInNm / 3600
        if (windSpeedUnit === 2)
            return kn * kmInNm
        return kn
    }

    function unitDistanceLabel() { return distanceIsNm ? qsTr("NM") : qsTr("km") }
    function unitSmallDistanceLabel() { return smallDistanceIsCbl ? qsTr("cbl") : qsTr("m") }
    function unitDepthLabel() { return depthIsMeters ? qsTr("m") : qsTr("ft") }
    function unitVerticalMeasureLabel() { return verticalIsMeters ? qsTr("m") : qsTr("ft") }
    function unitVesselSpeedLabel() { return vesselSpeedIsKmh ? qsTr("km/h") : qsTr("kn") }
    function unitWindSpeedLabel() {
        if (windSpeedUnit === 1)
            return qsTr("m/sec")
        if (windSpeedUnit === 2)
            return qsTr("km/h")
        return qsTr("kn")
    }
    function unitVesselCourse() { return "°" }
    function unitVesselRotation() { return qsTr("°/min") }

    function isCourseValid(course) { return course >= 0 && course <= 360 }

    function toCourseFormat(course) {
        return typeof course !== "number" || isNaN(course) ? qsTr("N/D") : Methods.toCourseFormat(course)
    }

    function pad(text, width) {
        while (text.length < width)
            text = "0" + text
        return text
    }

    // Rounds to thousandths of a minute first, so that 59.9999999 reads 60°00.000' and
    // never 59°60.000'.
    function degreesToString(value, degreeDigits) {
        var thousandths = Math.round(Math.abs(value) * 60000)
        var degrees = Math.floor(thousandths / 60000)
        var minutes = (thousandths % 60000) / 1000
        return pad(degrees.toString(), degreeDigits) + "°" + pad(minutes.toFixed(3), 6) + "'"
    }
    function latToString(lat) { return degreesToString(lat, 2) + (lat >= 0 ? "N" : "S") }
    function lonToString(lon) { return degreesToString(lon, 3) + (lon >= 0 ? "E" : "W") }
}
