import QtQuick 2.15

// The alert the alert views show and the counts, read anew whenever the list changes; what the
// views show and the actions their buttons take. The alert shown is the highest priority active
// one: an acknowledged alarm stays, steady, until it is rectified.
Item {
    id: source

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    // raised time (ms), message, title, priority, state, acknowledged, silenced, and "1" when the
    // buttons act on it; empty for none
    property var info: []
    // cautions, warnings, alarms (emergency alarms with the alarms)
    property var counts: [0, 0, 0]
    readonly property bool present: info.length >= 7
    readonly property real raisedMs: present ? Number(info[0]) : NaN
    readonly property string message: present ? info[1] : ""
    readonly property string title: present ? info[2] : ""
    readonly property int priority: present ? Number(info[3]) : -1
    readonly property bool acknowledged: present && info[5] === "1"
    readonly property bool silenced: present && info[6] === "1"
    // Waits for the officer: the acknowledge (or read) button acts on it.
    readonly property bool awaitsAction: present && info[7] === "1"
    readonly property bool alarm: priority === 2 || priority === 3
    // Only an unacknowledged alarm flashes.
    readonly property bool flashing: alarm && !acknowledged
    // The one flash phase of the style, which every flashing view shares.
    property bool blink: styles.flashOn
    // Whether the views show the alert's colour now: always, or in the flashing alarm's on phase.
    readonly property bool lit: present && (!flashing || blink)

    function refresh() {
        if (model) {
            info = model.getShownAlertInfo()
            counts = model.getAlertsCount()
        } else {
            info = []
            counts = [0, 0, 0]
        }
    }
    // A caution is read, anything else acknowledged.
    function acknowledge() {
        if (!model || !awaitsAction)
            return
        if (priority === 0)
            model.markAsReadCaution()
        else
            model.acknoledgeMostDangerous()
    }
    function silence() {
        if (model)
            model.muteAll()
    }
    function priorityText(p) {
        switch (Number(p)) {
        case 0: return qsTr("Caution")
        case 1: return qsTr("Warning")
        case 2: return qsTr("Alarm")
        case 3: return qsTr("Emergency alarm")
        }
        return ""
    }
    // Red for alarms only.
    function priorityColor(p) {
        var n = Number(p)
        if (n === 2 || n === 3)
            return styles.alertMostDangerousWidget.colorAlarm
        if (n === 1)
            return styles.alertMostDangerousWidget.colorWarning
        return styles.alertMostDangerousWidget.colorCaution
    }
    function timeText(ms) {
        return isFinite(ms) ? Qt.formatDateTime(new Date(Number(ms)), "hh:mm:ss") : ""
    }

    Connections {
        target: source.model
        ignoreUnknownSignals: true
        function onMostDangerousAlertChanged() { source.refresh() }
    }
    Component.onCompleted: refresh()
}
