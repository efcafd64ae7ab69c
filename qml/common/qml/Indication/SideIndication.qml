import QtQuick 2.15
import QtQuick.Layouts 1.15
import Tooltips 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/SAR"

// The column of indicators at the left edge, in place of the command column: the AIS cells, the
// own-ship vector, the safety depth, the water level and the grounding-check group above, the
// single-action buttons two per row below. `window` is the main window the buttons act on.
Rectangle {
    id: panel

    property alias source: indication
    property alias window: indication.window
    property alias targetsOff: targetsSwitch
    property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    property var masterSlave: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    property var chartObjects: typeof ChartObjectsModel !== "undefined" ? ChartObjectsModel : null
    property var eventMarks: typeof LogbookEventsModel !== "undefined" ? LogbookEventsModel : null
    property var sar: typeof SARModel !== "undefined" ? SARModel : null
    property var gui: typeof Gui !== "undefined" ? Gui : null
    // Whether the anchor-watch dialog is open (the main window's).
    property bool anchorDialogOpen: false
    // Where the man-overboard confirmation opens.
    property Item dialogParent: parent

    // Whole pixels, so that the chart beside it starts on a pixel boundary.
    readonly property real columnWidth: Math.round(130 * sdkView.sf)
    readonly property real cellWidth: (columnWidth - 3 * gap) / 2
    readonly property real gap: 3 * sdkView.sf
    readonly property var ecs: indication.ecs
    // Bumped at every change of the settings and display groups the buttons show.
    property int revision: 0

    function ecsValue(key) {
        revision
        return indication.read(ecs, key, 0)
    }
    function groupVisible(name) {
        revision
        return chartObjects !== null && chartObjects.isDisplayGroupVisible(name) === true
    }
    function panelShown(name) {
        return window !== null && window.basement.opened === true && window.basement.currentName === name
    }
    function openPanel(name) {
        if (window)
            window.openWidget(name)
    }
    function anchorWatchOn() {
        var state = indication.status ? indication.status.isAnchorWatchEnabled : undefined
        return state !== undefined && state !== null && state.length > 0 && state[0] === true
    }
    function switchAnchorWatch() {
        if (anchorWatchOn()) {
            if (ownShip)
                ownShip.deactivateAnchorWatch()
        } else {
            openPanel("anchorWatchDialog")
        }
    }
    function switchStandardDisplay() {
        if (!gui)
            return
        if (window)
            window.basement.close()
        gui.setSTDDisplayEnabled(!gui.getSTDDisplayEnabled())
    }

    objectName: "sideIndication"
    width: columnWidth
    color: "black"

    IndicationSource { id: indication }
    TargetsSwitch { id: targetsSwitch; settings: indication.settings }
    // The man-overboard button's rules; its face is the column's button.
    PobButton {
        id: pob
        visible: false
        model: panel.sar
        dialogParent: panel.dialogParent
    }
    Connections {
        target: panel.ecs
        function onSettingChanged(key, value) { panel.revision++ }
    }
    Connections {
        target: panel.chartObjects
        function onDisplayGroupsVisibleChanged() { panel.revision++ }
    }

    Rectangle {
        id: upper
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: indicators.height + 2 * panel.gap
        color: styles.indicationWidget.colorBackground

        Column {
            id: indicators
            x: panel.gap
            y: panel.gap
            width: panel.columnWidth - 2 * panel.gap
            spacing: panel.gap

            AisCells {
                source: indication
                columns: 2
                cellWidth: panel.cellWidth
                cellHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
                spacing: panel.gap
            }
            Separator { across: true; length: indicators.width }
            VectorCell {
                source: indication
                cellWidth: indicators.width
                cellHeight: 50 * sdkView.sf
            }
            Separator { across: true; length: indicators.width }
            ValueCell {
                objectName: "safetyDepthCell"
                caption: "SAFE\nDPTH"
                value: indication.lengthText(indication.ukc ? indication.ukc.safetyDepth : undefined,
                                             indication.verticalUnit)
                tooltipId: TooltipController.SAFE_DEPTH
                cellWidth: indicators.width
                cellHeight: 36 * sdkView.sf
            }
            ValueCell {
                objectName: "waterLevelCell"
                icon: "qrc:/common/images/Indication/" + styles.paletteString + "/Waterpost.png"
                value: indication.lengthText(indication.ukc ? indication.ukc.waterLevel : undefined,
                                             indication.depthUnit)
                tooltipId: TooltipController.WATER_LEVEL_ELEV
                cellWidth: indicators.width
                cellHeight: 36 * sdkView.sf
                onClicked: indication.openNode("Dimensions")
            }
            Separator { across: true; length: indicators.width }
            GroundCheckCells {
                source: indication
                columns: 2
                cellWidth: panel.cellWidth
                cellHeight: 36 * sdkView.sf
                spacing: panel.gap
            }
        }
    }

    GridLayout {
        id: buttons
        objectName: "sideButtons"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: panel.gap
        columns: 2
        columnSpacing: panel.gap
        rowSpacing: panel.gap

        readonly property int shownCount: {
            var n = 0
            for (var i = 0; i < children.length; ++i)
                if (children[i].visible && children[i] !== menuButton)
                    ++n
            return n + 1
        }

        SideButton {
            objectName: "centreButton"
            picture: "Ahead.png"
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.CENTER
            onClicked: if (panel.window) panel.window.centreOnOwnShip()
        }
        SideButton {
            objectName: "trackingButton"
            picture: panel.ecsValue(EcsSettings.OWNSHIP_TRACKING_ENABLED) === true ? "centre-on.svg" : "centre-off.svg"
            buttonWidth: panel.cellWidth
            tooltipId: panel.ecsValue(EcsSettings.OWNSHIP_TRACKING_ENABLED) === true
                       ? TooltipController.OWNSHIP_CENTERED : TooltipController.OWNSHIP_OFF_CENTERED
            onClicked: if (panel.ecs) panel.ecs.setSetting(EcsSettings.OWNSHIP_TRACKING_ENABLED,
                                                           panel.ecsValue(EcsSettings.OWNSHIP_TRACKING_ENABLED) !== true, true)
        }
        SideButton {
            objectName: "motionButton"
            readonly property bool trueMotion: Number(panel.ecsValue(EcsSettings.MOTION_MODE)) === 0
            picture: trueMotion ? "TM.png" : "RM.png"
            buttonWidth: panel.cellWidth
            tooltipId: trueMotion ? TooltipController.TM : TooltipController.RM
            onClicked: if (panel.ecs) panel.ecs.setSetting(EcsSettings.MOTION_MODE, trueMotion ? 1 : 0, true)
        }
        SideButton {
            objectName: "orientationButton"
            readonly property int orientation: Number(panel.ecsValue(EcsSettings.CHART_ORIENTATION))
            picture: ["N.png", "Cup.png", "Course.png", "M.png"][orientation] || "N.png"
            buttonWidth: panel.cellWidth
            tooltipId: [TooltipController.N_UP, TooltipController.C_UP, TooltipController.H_UP,
                        TooltipController.R_UP][orientation] || TooltipController.N_UP
            onClicked: if (panel.window) panel.window.checkoutChartOrientation()
        }
        SideButton {
            objectName: "masterButton"
            text: panel.masterSlave !== null && panel.masterSlave.isMaster === true ? "M" : "B"
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.MASTER_BACKAP
            onClicked: indication.openNode("Master")
        }
        SideButton {
            objectName: "infoObjectsButton"
            picture: "info.png"
            down: panel.groupVisible("viewing_group.31030")
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.BTN_INFO_OBJ
            onClicked: if (panel.chartObjects) panel.chartObjects.switchDisplayGroup("viewing_group.31030")
        }
        SideButton {
            objectName: "anchorWatchButton"
            picture: "Anchor.png"
            down: panel.anchorWatchOn() || panel.anchorDialogOpen
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.M_ANCHOR_WATCH
            onClicked: panel.switchAnchorWatch()
        }
        SideButton {
            objectName: "operationalSettingsButton"
            picture: "quick_settings.png"
            down: panel.panelShown("OperationalSettings")
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.BTN_OPER_SETTINGS
            onClicked: panel.openPanel("OperationalSettings")
        }
        SideButton {
            objectName: "mobButton"
            picture: "MOB.png"
            down: pob.active
            fill: pob.active ? styles.menuWidget.colorMobAlert : "transparent"
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.MOB
            onClicked: pob.press()
        }
        SideButton {
            objectName: "eventButton"
            picture: "Event.png"
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.EVENT
            onClicked: if (panel.eventMarks) panel.eventMarks.addEventMark()
        }
        SideButton {
            objectName: "helpButton"
            picture: "Help.png"
            down: panel.panelShown("Help")
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.M_HELP
            onClicked: panel.openPanel("Help")
        }
        SideButton {
            objectName: "standardDisplayButton"
            picture: "STD.png"
            down: panel.window !== null && panel.window.stdDisplayEnabled === true
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.STND_DISP
            onClicked: panel.switchStandardDisplay()
        }
        SideButton {
            objectName: "catzocButton"
            picture: "Catzoc.png"
            down: panel.groupVisible("viewing_group.31010") || panel.groupVisible("viewing_group.31011")
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.BTN_CATZOC
            onClicked: if (panel.chartObjects) panel.chartObjects.switchDisplayGroup("viewing_group.31010;viewing_group.31011")
        }
        SideButton {
            objectName: "targetsOffButton"
            picture: "TargetCross.png"
            down: !targetsSwitch.anyVisible
            buttonWidth: panel.cellWidth
            tooltipId: TooltipController.AIS_LAYER
            onClicked: targetsSwitch.tap()
        }
        SideButton {
            id: menuButton
            objectName: "menuButton"
            picture: "Simple_menu.png"
            down: panel.window !== null && panel.window.menuOpen === true
            // Alone in the last row when the count is odd.
            readonly property int span: buttons.shownCount % 2 === 1 ? 2 : 1
            Layout.columnSpan: span
            buttonWidth: span === 2 ? 2 * panel.cellWidth + panel.gap : panel.cellWidth
            tooltipId: TooltipController.MENU
            onClicked: if (panel.window) panel.window.menuOpen = !panel.window.menuOpen
        }
    }
}
