import QtQuick 2.15
import Tooltips 1.0
import "qrc:/common/qml/Components"

// The main menu: a strip of buttons beside the left button bar that slides out while fading in
// and back the same way. A button shows or hides its lower-panel widget; the last one turns the
// console off.
Rectangle {
    id: root
    objectName: "mainMenu"

    property bool opened: false
    // Where the strip stands when open; it slides from one width further left.
    property real openX: 0
    // The lower panel whose shown widget the buttons follow.
    property var basement: null
    readonly property var gui: typeof Gui !== "undefined" ? Gui : null
    readonly property var entries: [
        { name: "SAR", text: "SAR", tip: TooltipController.M_SAR },
        { name: "alertsWidget", text: qsTr("ALR"), tip: TooltipController.M_ALERTS },
        { name: "Logbook", text: qsTr("LOG"), tip: TooltipController.M_LOGBOOK },
        { name: "Routes", text: qsTr("RTE"), tip: TooltipController.M_ROUTES },
        { name: "SencWidget", text: "ENC", tip: TooltipController.M_ENC },
        { name: "ObservationWidget", text: qsTr("OBS"), tip: TooltipController.OBSERVATION },
        { name: "Radar", text: qsTr("RAD"), tip: TooltipController.RADAR_INFO },
        { name: "ManualUpdateRoot", text: qsTr("UPD"), tip: TooltipController.M_OBJ },
        { name: "Markers", text: qsTr("MRK"), tip: TooltipController.M_MARKS },
        { name: "Help", text: "?", tip: TooltipController.M_HELP, hidden: true },
        { name: "TargetsTableWidget", text: qsTr("TGT"), tip: TooltipController.TARGETS_TABLE },
        { name: "navtexWidget", text: "NTX", tip: TooltipController.M_NAVTEX },
        { name: "Settings", text: qsTr("SET"), tip: TooltipController.M_SETT }
    ]

    readonly property var tooltips: typeof TooltipControllerObj !== "undefined" ? TooltipControllerObj : null

    // A button reads the name its abbreviation stands for, whether tooltips are on or not: a
    // touch screen has no hover to explain a code.
    function label(entry) {
        var name = tooltips ? tooltips.getAbbrevStr(entry.tip) : ""
        return name !== "" ? name : entry.text
    }

    signal widgetRequested(string name)
    signal turnOffRequested()
    signal closeRequested()

    // The buttons shown (the entries not hidden and the turn-off button) fit the strip's height:
    // squares of 60, smaller with closer gaps on a short window, never below a finger's size.
    readonly property int shownCount: entries.filter(function(e) { return !e.hidden }).length + 1
    readonly property real margin: 10 * sdkView.sf
    readonly property real side: Math.max(styles.touchTarget, Math.min(60 * sdkView.sf,
        Math.floor((height - 2 * margin - (shownCount - 1) * 4 * sdkView.sf) / shownCount)))
    readonly property real gap: Math.max(0, Math.min(10 * sdkView.sf,
        (height - 2 * margin - shownCount * side) / Math.max(1, shownCount - 1)))
    // As wide as the longest word of a label needs at the buttons' size, so that no label shrinks
    // to fit: on a small or touch screen the squares become upright rectangles.
    readonly property real buttonWidth: {
        var widest = 0
        var labels = entries.filter(function(e) { return !e.hidden }).map(label)
        labels.push(label({ text: qsTr("OFF"), tip: TooltipController.M_SHUT }))
        for (var i = 0; i < labels.length; ++i) {
            var words = labels[i].split(/\s+/)
            for (var j = 0; j < words.length; ++j)
                widest = Math.max(widest, wordMetrics.advanceWidth(words[j]))
        }
        return Math.max(side, Math.ceil(widest) + 2 * buttonPadding + 2)
    }
    readonly property real buttonPadding: 2 * sdkView.sf

    FontMetrics {
        id: wordMetrics
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: styles.smallFontSize
    }

    width: Math.max(60 * sdkView.sf, buttonWidth + 4 * sdkView.sf)
    x: opened ? openX : openX - width
    opacity: opened ? 1 : 0
    visible: opacity > 0
    color: styles.menuWidget.colorBackground
    Behavior on x { NumberAnimation { duration: 200 } }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    // The lock screen closes the menu.
    Connections {
        target: root.gui
        ignoreUnknownSignals: true
        function onIsScreenBlockedChanged() {
            if (root.gui.isScreenBlocked)
                root.closeRequested()
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: root.margin
        spacing: root.gap
        Repeater {
            model: root.entries
            delegate: MenuButton {
                objectName: "menu_" + modelData.name
                width: root.buttonWidth
                height: root.side
                visible: !modelData.hidden
                text: root.label(modelData)
                tooltipId: modelData.tip
                shown: root.basement ? root.basement.opened && root.basement.currentName === modelData.name : false
                onClicked: {
                    root.widgetRequested(modelData.name)
                    root.closeRequested()
                }
            }
        }
        MenuButton {
            objectName: "menu_turnOff"
            width: root.buttonWidth
            height: root.side
            text: root.label({ text: qsTr("OFF"), tip: TooltipController.M_SHUT })
            tooltipId: TooltipController.M_SHUT
            onClicked: {
                root.turnOffRequested()
                root.closeRequested()
            }
        }
    }
}
