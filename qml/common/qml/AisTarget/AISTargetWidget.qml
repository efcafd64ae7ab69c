import QtQuick 2.15
import "qrc:/common/qml/Components"

// The AIS side page: the page of the selected AIS target's kind of station, refreshed every
// second (at once on a new selection) and at each move of own ship, whose figures (bearing,
// distance, CPA, TCPA) follow it, or the rendezvous page; "No AIS target selected" otherwise, a
// target of another kind being shown on its own page.
Rectangle {
    id: widget
    objectName: "AISTargetWidget"

    readonly property var ais: typeof AisModel !== "undefined" ? AisModel : null
    readonly property var targets: typeof Targets !== "undefined" ? Targets : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    // An AIS target is selected.
    property bool active: false
    property int kind: -1
    property bool rendezvousShown: false
    property bool rendezvousFound: false
    // The page of each kind of station: vessel (also the default), base station, SAR, AtoN.
    readonly property string pageName: {
        if (!active)
            return ""
        if (rendezvousShown)
            return "rendezvous"
        if (kind === 4)
            return "base"
        if (kind === 5)
            return "sar"
        if (kind === 7 || kind === 8)
            return "aton"
        return "vessel"
    }
    readonly property var shownPage: ({ "vessel": vessel, "base": base, "sar": sar, "aton": aton,
                                        "rendezvous": rendezvous })[pageName]

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function follow(type) {
        active = type === 0
        kind = active && ais ? ais.getSelectedTargetType() : -1
        rendezvousShown = false
        refresh()
    }
    function refresh() {
        if (shownPage)
            shownPage.refresh()
    }

    color: styles.bottomWidget.colorBackground
    Component.onCompleted: follow(targets ? targets.isTargetSelected() : -1)

    Connections {
        target: widget.targets
        function onTargetSelected(type, foid) { widget.follow(type) }
    }
    Connections {
        target: widget.ais
        function onRendezvousInfoReceived(founded) {
            widget.rendezvousFound = founded
            if (founded)
                rendezvous.refresh()
            else
                widget.rendezvousShown = false
        }
    }
    // Once for the values of one pass (a fix comes in more than one sentence).
    Connections {
        target: widget.ownShip
        enabled: widget.visible && widget.active
        function onPositionChanged(lat, lon) { Qt.callLater(widget.refresh) }
        function onCogChanged(cog) { Qt.callLater(widget.refresh) }
        function onSogChanged(sog) { Qt.callLater(widget.refresh) }
    }
    Timer {
        objectName: "aisRefresh"
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: widget.visible && widget.active && widget.pageName !== "rendezvous"
        onTriggered: widget.refresh()
    }

    LabelZintra {
        objectName: "noTarget"
        anchors.centerIn: parent
        visible: !widget.active
        text: widget.tr("No AIS target selected")
    }
    AisVesselInfo {
        id: vessel
        anchors.fill: parent
        visible: widget.pageName === "vessel"
        rendezvousFound: widget.rendezvousFound
        onRendezvousRequested: {
            widget.rendezvousShown = true
            rendezvous.refresh()
        }
    }
    AisBaseStationInfo {
        id: base
        anchors.fill: parent
        visible: widget.pageName === "base"
    }
    AisSARInfo {
        id: sar
        anchors.fill: parent
        visible: widget.pageName === "sar"
    }
    AisAtoNInfo {
        id: aton
        anchors.fill: parent
        visible: widget.pageName === "aton"
    }
    AisRendezvousInfo {
        id: rendezvous
        anchors.fill: parent
        visible: widget.pageName === "rendezvous"
        onBack: widget.rendezvousShown = false
    }
}
