import QtQuick 2.15
import tolvek.settings 1.3

// The distance units the route pages show: turn radius in cables or metres, distances in
// nautical miles or kilometres.
QtObject {
    readonly property var ecs: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
    property bool smallDistanceIsCbl: read(EcsSettings.UNITS_SMALL_DISTANCE) === 0
    property bool distanceIsKm: read(EcsSettings.UNITS_DISTANCE) === 1

    function read(key) {
        if (!ecs)
            return 0
        var v = Number(ecs.getSetting(key))
        return isFinite(v) ? v : 0
    }
    function refresh() {
        smallDistanceIsCbl = read(EcsSettings.UNITS_SMALL_DISTANCE) === 0
        distanceIsKm = read(EcsSettings.UNITS_DISTANCE) === 1
    }
    // A turn radius in NM as shown, and back.
    function radiusText(nm) {
        var v = parseFloat(nm)
        if (!isFinite(v))
            return "--"
        return smallDistanceIsCbl ? (v * 10).toFixed(2) : (v * 1852).toFixed(0)
    }
    function radiusToNm(shown) {
        var v = parseFloat(shown)
        return smallDistanceIsCbl ? v / 10 : v / 1852
    }
    readonly property string radiusUnit: smallDistanceIsCbl ? qsTr("cbl") : qsTr("m")
}
