import QtQuick 2.15
import tolvek.settings 1.3

// Targets off: one tap hides the user chart objects, the RUVANTA targets, AIS, ARPA, the radar
// layer and the event marks, remembering each; a tap while none of them shows brings the
// remembered states back, the event marks through the chart setting that hid them. With nothing
// remembered (all six were off from the start) that tap shows all six.
QtObject {
    id: targetsOff

    property var settings: typeof Settings !== "undefined" ? Settings : null
    property var radar: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    readonly property var ecs: settings ? settings.ECS : null
    readonly property var chart: settings ? settings.Chart : null
    readonly property var targets: settings ? settings.Targets : null

    property var remembered: null
    // Bumped at every change of the settings the six layers live in.
    property int revision: 0
    readonly property bool anyVisible: {
        revision
        return visible(states())
    }

    function read(object, key) {
        return object ? object.getSetting(key) === true : false
    }
    function states() {
        return {
            userChart: read(ecs, EcsSettings.USER_CHART_OBJECTS_VISIBLE),
            ruvanta: read(ecs, EcsSettings.RUVANTA_TARGETS_SHOW),
            ais: read(targets, TargetsSettings.AIS_SHOW),
            arpa: read(targets, TargetsSettings.ARPA_Show),
            radar: radar !== null && radar.isRadarLayerOn === true,
            events: read(chart, ChartSettings.EVENTS)
        }
    }
    function visible(s) {
        return s.userChart || s.ruvanta || s.ais || s.arpa || s.radar || s.events
    }
    function write(s) {
        if (ecs) {
            ecs.setSetting(EcsSettings.USER_CHART_OBJECTS_VISIBLE, s.userChart, true)
            ecs.setSetting(EcsSettings.RUVANTA_TARGETS_SHOW, s.ruvanta, true)
        }
        if (targets) {
            targets.setSetting(TargetsSettings.AIS_SHOW, s.ais, true)
            targets.setSetting(TargetsSettings.ARPA_Show, s.arpa, true)
        }
        if (radar)
            radar.setIsRadarLayerOn(s.radar)
        if (chart)
            chart.setSetting(ChartSettings.EVENTS, s.events, true)
    }
    function tap() {
        var now = states()
        if (visible(now)) {
            remembered = now
            write({ userChart: false, ruvanta: false, ais: false, arpa: false, radar: false, events: false })
        } else {
            write(remembered !== null ? remembered
                                      : { userChart: true, ruvanta: true, ais: true, arpa: true, radar: true, events: true })
        }
    }

    property list<QtObject> followers: [
        Connections {
            target: targetsOff.ecs
            function onSettingChanged(key, value) { targetsOff.revision++ }
        },
        Connections {
            target: targetsOff.chart
            function onSettingChanged(key, value) { targetsOff.revision++ }
        },
        Connections {
            target: targetsOff.targets
            function onSettingChanged(key, value) { targetsOff.revision++ }
        }
    ]
}
