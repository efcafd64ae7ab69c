import QtQuick 2.15
import tolvek.settings 1.3

// What the voyage displays read: the voyage processor and the voyage model (the context objects
// unless given), the display units, and two counters the displays bind to: `revision` counts up
// on every new set of voyage parameters, `rowsRevision` when the rows or the activation change
// (a change of units resets the rows, so it counts too).
Item {
    id: source

    property var model: typeof VoyageModel !== "undefined" ? VoyageModel : null
    property var processor: typeof VoyageProcessor !== "undefined" ? VoyageProcessor : null
    readonly property var ecs: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
    readonly property bool active: !!processor && processor.isVoyageActivated === true
    property int distanceUnit: 0
    property int depthUnit: 0
    property int speedUnit: 0
    property int revision: 0
    property int rowsRevision: 0
    readonly property string noData: qsTr("N/D")

    // A figure of the moment from the model, or `fallback` without one.
    function value(name, fallback) {
        return model && typeof model[name] === "function" ? model[name]() : fallback
    }
    function setting(key) {
        if (!ecs)
            return 0
        var v = Number(ecs.getSetting(key))
        return isFinite(v) ? v : 0
    }
    function readUnits() {
        distanceUnit = setting(EcsSettings.UNITS_DISTANCE)
        depthUnit = setting(EcsSettings.UNITS_DEPTH)
        speedUnit = setting(EcsSettings.UNITS_VESSEL_SPEED)
    }
    function rowsChanged() {
        readUnits()
        ++rowsRevision
        ++revision
    }

    visible: false
    Component.onCompleted: readUnits()

    Connections {
        target: source.model
        ignoreUnknownSignals: true
        function onVoyageParametersChanged() { ++source.revision }
        function onModelReset() { source.rowsChanged() }
        // The depths arrive after the rows, from their own task.
        function onDataChanged() { ++source.revision }
    }
    Connections {
        target: source.processor
        ignoreUnknownSignals: true
        function onIsVoyageActivatedChanged() { source.rowsChanged() }
    }
}
