import QtQuick 2.15
import QtTest 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Indication"

// The indication row and column over the core's real settings objects and status model; most cases
// give them a fake status model to set states at will, and fakes that record for the settings menu,
// the window and the neighbours the buttons reach.
Item {
    id: page
    width: 1280
    height: 800

    readonly property var ecs: Settings.ECS
    readonly property var chart: Settings.Chart
    readonly property var targets: Settings.Targets
    readonly property var groundingCheck: Settings.GroundingCheck

    Component {
        id: fakesComponent
        QtObject {
            property var calls: []
            function record(call) { calls = calls.concat([call]) }

            property QtObject status: QtObject {
                property bool isAlertsSilenced: false
                property string encInUse: ""
                property bool isEncUnderOwnshipOfficial: true
                property string overScaledInfo: ""
                property string isBetterScaleAvailableInfo: ""
                property bool isAisASMFullShow: false
                property bool filterAtons: false
                property bool filterAisClassA: false
                property bool filterAisClassB: false
                property bool isAisAutoActivationEnabled: false
                property bool isAisShowSleepingTargetsEnabled: false
                property var isAnchorWatchEnabled: [false, false]
            }
            property QtObject settingsModel: QtObject {
                function changeNode(name) { record("changeNode " + name) }
            }
            property QtObject alerts: QtObject {
                function muteAll() { record("muteAll") }
            }
            property QtObject ukc: QtObject {
                property real safetyDepth: 12.34
                property real waterLevel: NaN
                property bool ukcEnabled: false
            }
            property QtObject window: QtObject {
                property bool menuOpen: false
                property bool stdDisplayEnabled: false
                property QtObject basement: QtObject {
                    property bool opened: false
                    property string currentName: ""
                    function close() { record("basement.close") }
                }
                function showBasementWidget(name, force) { record("show " + name + " " + force) }
                function openWidget(name) { record("open " + name) }
                function checkoutChartOrientation() { record("orientation") }
                function centreOnOwnShip() { record("centre") }
            }
            property QtObject radar: QtObject {
                property bool isRadarLayerOn: false
                function setIsRadarLayerOn(on) { isRadarLayerOn = on }
            }
            property QtObject chartObjects: QtObject {
                property var shown: []
                signal displayGroupsVisibleChanged()
                function isDisplayGroupVisible(name) { return shown.indexOf(name) >= 0 }
                function switchDisplayGroup(name) {
                    record("switch " + name)
                    var groups = name.split(";")
                    var next = shown.slice()
                    for (var i = 0; i < groups.length; ++i) {
                        var at = next.indexOf(groups[i])
                        if (at >= 0)
                            next.splice(at, 1)
                        else
                            next.push(groups[i])
                    }
                    shown = next
                    displayGroupsVisibleChanged()
                }
            }
            property QtObject ownShip: QtObject {
                function deactivateAnchorWatch() { record("deactivateAnchorWatch"); return true }
            }
            property QtObject master: QtObject { property bool isMaster: false }
            property QtObject eventMarks: QtObject {
                function addEventMark() { record("addEventMark") }
            }
            property QtObject sar: QtObject {
                property bool isMOBActive: false
                function isOwnShipPositionValid() { return true }
                function activateMOB() { record("activateMOB") }
                function deactivateMOB() { record("deactivateMOB") }
            }
            property QtObject gui: QtObject {
                property bool std: false
                function getSTDDisplayEnabled() { return std }
                function setSTDDisplayEnabled(on) { record("std " + on); std = on; return true }
            }
        }
    }
    Component { id: topComponent; TopIndication { width: 1200 } }
    Component { id: sideComponent; SideIndication { height: 780 } }

    TestCase {
        id: test
        name: "IndicationPanels"
        when: windowShown

        property var fakes: null

        function init() {
            fakes = createTemporaryObject(fakesComponent, page)
            // Known settings for every case.
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, true, false)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, false, false)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_LENGTH, 360, false)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP, 60, false)
            groundingCheck.setSetting(GroundingCheckSettings.DRAW_SECTOR, true, false)
            ecs.setSetting(EcsSettings.UNITS_VERTICAL_MEASUREMENTS, 0, false)
            ecs.setSetting(EcsSettings.UNITS_DEPTH, 0, false)
        }
        function panel(component) {
            var made = createTemporaryObject(component, page)
            var s = made.source
            s.status = fakes.status
            s.settingsModel = fakes.settingsModel
            s.alerts = fakes.alerts
            s.ukc = fakes.ukc
            s.window = fakes.window
            if (component === sideComponent) {
                made.targetsOff.radar = fakes.radar
                made.chartObjects = fakes.chartObjects
                made.ownShip = fakes.ownShip
                made.masterSlave = fakes.master
                made.eventMarks = fakes.eventMarks
                made.sar = fakes.sar
                made.gui = fakes.gui
            }
            return made
        }
        function both() {
            return [{ tag: "row", component: topComponent }, { tag: "column", component: sideComponent }]
        }
        function cell(root, name) {
            var found = findChild(root, name)
            verify(found !== null, name)
            return found
        }
        function face(c) { return c.target }

        function test_cellsShowTheModelAtFullOrHalfOpacity_data() { return both() }
        function test_cellsShowTheModelAtFullOrHalfOpacity(data) {
            var p = panel(data.component)
            var cells = [["asmCell", "isAisASMFullShow"], ["atonsCell", "filterAtons"],
                         ["classACell", "filterAisClassA"], ["classBCell", "filterAisClassB"],
                         ["autoActivationCell", "isAisAutoActivationEnabled"],
                         ["sleepingTargetsCell", "isAisShowSleepingTargetsEnabled"]]
            for (var i = 0; i < cells.length; ++i) {
                var c = cell(p, cells[i][0])
                compare(face(c).opacity, 0.5, cells[i][0])
                fakes.status[cells[i][1]] = true
                compare(face(c).opacity, 1, cells[i][0])
            }
        }

        function test_cellsOpenTheirSettingsNodeForcedOpen_data() {
            var rows = []
            var nodes = [["asmCell", "AisFilter"], ["atonsCell", "AisFilter"], ["classACell", "AisFilter"],
                         ["classBCell", "AisFilter"], ["vectorCell", "TargetsPortrayal"], ["areasCell", "GcFilter"],
                         ["safetyContourCell", "GcFilter"], ["navHazardsCell", "GcFilter"]]
            for (var i = 0; i < nodes.length; ++i) {
                rows.push({ tag: "row " + nodes[i][0], component: topComponent, cell: nodes[i][0], node: nodes[i][1] })
                rows.push({ tag: "column " + nodes[i][0], component: sideComponent, cell: nodes[i][0], node: nodes[i][1] })
            }
            rows.push({ tag: "row water level", component: topComponent, cell: "waterLevelCell", node: "ChartsPortrayal" })
            rows.push({ tag: "column water level", component: sideComponent, cell: "waterLevelCell", node: "Dimensions" })
            return rows
        }
        function test_cellsOpenTheirSettingsNodeForcedOpen(data) {
            var p = panel(data.component)
            mouseClick(cell(p, data.cell))
            compare(fakes.calls, ["show Settings true", "changeNode " + data.node])
        }

        function test_scaleSelectorTexts() {
            var p = panel(topComponent)
            var cellText = findChild(p, "cellInUse")
            var notes = findChild(p, "scaleNotes")
            compare(cellText.text, "No ENC")
            compare(notes.text, "")
            fakes.status.encInUse = "NO5SKV01"
            compare(cellText.text, "NO5SKV01")
            fakes.status.isEncUnderOwnshipOfficial = false
            compare(cellText.text, "NO5SKV01 Unofficial ENC")
            fakes.status.overScaledInfo = "1.50"
            compare(notes.text, "X1.50")
            fakes.status.isBetterScaleAvailableInfo = "NO5SKV02 1:12000"
            compare(notes.text, "X1.50  Larger scale avbl")
            fakes.status.overScaledInfo = ""
            compare(notes.text, "Larger scale avbl")
        }

        function test_safetyDepthHasNoAction() {
            var p = panel(topComponent)
            mouseClick(cell(p, "safetyDepthCell"))
            compare(fakes.calls, [])
        }

        function test_iconTapsWriteTheNegatedSetting_data() {
            return [
                { tag: "sleeping targets off", cell: "sleepingTargetsCell", property: "isAisShowSleepingTargetsEnabled",
                  shown: true, read: function() { return chart.getSetting(ChartSettings.AIS_SHOW_SLEEPING_TARGETS) } },
                { tag: "sleeping targets on", cell: "sleepingTargetsCell", property: "isAisShowSleepingTargetsEnabled",
                  shown: false, read: function() { return chart.getSetting(ChartSettings.AIS_SHOW_SLEEPING_TARGETS) } },
                { tag: "auto-activation off", cell: "autoActivationCell", property: "isAisAutoActivationEnabled",
                  shown: true, read: function() { return targets.getSetting(TargetsSettings.AIS_AUTOACTIVATION) } },
                { tag: "auto-activation on", cell: "autoActivationCell", property: "isAisAutoActivationEnabled",
                  shown: false, read: function() { return targets.getSetting(TargetsSettings.AIS_AUTOACTIVATION) } },
            ]
        }
        function test_iconTapsWriteTheNegatedSetting(data) {
            var p = panel(topComponent)
            fakes.status[data.property] = data.shown
            mouseClick(cell(p, data.cell))
            compare(data.read(), !data.shown)
        }

        // With the core's status model: the tap writes the setting, the model follows, the icon too.
        function test_iconsFollowTheStatusModel_data() {
            return [
                { tag: "sleeping targets", cell: "sleepingTargetsCell", property: "isAisShowSleepingTargetsEnabled",
                  write: function(on) { chart.setSetting(ChartSettings.AIS_SHOW_SLEEPING_TARGETS, on, false) } },
                { tag: "auto-activation", cell: "autoActivationCell", property: "isAisAutoActivationEnabled",
                  write: function(on) { targets.setSetting(TargetsSettings.AIS_AUTOACTIVATION, on, false) } },
            ]
        }
        function test_iconsFollowTheStatusModel(data) {
            var p = createTemporaryObject(topComponent, page)
            compare(p.source.status, SystemStatusModel)
            data.write(true)
            tryCompare(SystemStatusModel, data.property, true, 20000)
            var icon = cell(p, data.cell)
            compare(face(icon).opacity, 1)
            mouseClick(icon)
            tryCompare(SystemStatusModel, data.property, false, 20000)
            compare(face(icon).opacity, 0.5)
            mouseClick(icon)
            tryCompare(SystemStatusModel, data.property, true, 20000)
            compare(face(icon).opacity, 1)
        }

        function test_sectorCellSwitchesAndFollowsTheSetting_data() { return both() }
        function test_sectorCellSwitchesAndFollowsTheSetting(data) {
            var p = panel(data.component)
            var sector = cell(p, "sectorCell")
            compare(face(sector).opacity, 1)
            mouseClick(sector)
            compare(groundingCheck.getSetting(GroundingCheckSettings.DRAW_SECTOR), false)
            compare(face(sector).opacity, 0.5)
            mouseClick(sector)
            compare(groundingCheck.getSetting(GroundingCheckSettings.DRAW_SECTOR), true)
            compare(face(sector).opacity, 1)
        }

        function test_vectorTimes_data() {
            return [
                { tag: "45 s", seconds: 45, text: "45 sec." },
                { tag: "59 s", seconds: 59, text: "59 sec." },
                { tag: "60 s", seconds: 60, text: "1 min." },
                { tag: "90 s", seconds: 90, text: "1 min." },
                { tag: "6 min", seconds: 360, text: "6 min." },
            ]
        }
        function test_vectorTimes(data) {
            var p = panel(topComponent)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_LENGTH, data.seconds, false)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP, data.seconds, false)
            compare(findChild(p, "vectorLength").text, data.text)
            compare(findChild(p, "vectorStep").text, data.text)
        }

        function test_vectorLettersFollowTheirSettings() {
            var p = panel(sideComponent)
            compare(findChild(p, "vectorT").opacity, 1)
            compare(findChild(p, "vectorR").opacity, 0.5)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, false, false)
            chart.setSetting(ChartSettings.OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, true, false)
            compare(findChild(p, "vectorT").opacity, 0.5)
            compare(findChild(p, "vectorR").opacity, 1)
        }

        function test_depthsInTheirUnits() {
            var p = panel(topComponent)
            var depth = findChild(cell(p, "safetyDepthCell"), "value")
            var level = findChild(cell(p, "waterLevelCell"), "value")
            compare(depth.text, "12.3 m")
            compare(level.text, "--")
            fakes.ukc.waterLevel = -0.25
            compare(level.text, "-0.3 m")
            ecs.setSetting(EcsSettings.UNITS_VERTICAL_MEASUREMENTS, 1, false)
            compare(depth.text, "40.5 ft")
            compare(level.text, "-0.3 m")
            ecs.setSetting(EcsSettings.UNITS_DEPTH, 1, false)
            compare(level.text, "-0.8 ft")
        }

        function test_ukcSeparatorWhileUkcManagementIsOn() {
            var p = panel(topComponent)
            var separator = cell(p, "ukcSeparator")
            verify(!separator.visible)
            fakes.ukc.ukcEnabled = true
            verify(separator.visible)
        }

        function test_pressShrinksTheCellAndTheReleaseTaps() {
            var p = panel(topComponent)
            var asm = cell(p, "asmCell")
            // However slow the machine, this press is no hold.
            asm.holdInterval = 3600000
            mousePress(asm)
            tryCompare(face(asm), "scale", 0.8, 5000)
            mouseRelease(asm)
            tryCompare(face(asm), "scale", 1, 5000)
            compare(fakes.calls, ["show Settings true", "changeNode AisFilter"])
        }

        function test_aPressHeldFor1200msDoesNothing() {
            var p = panel(topComponent)
            var asm = cell(p, "asmCell")
            mousePress(asm)
            // The cell says when the press counts as held; nothing is timed here.
            tryCompare(asm, "held", true, 10000)
            mouseRelease(asm)
            compare(fakes.calls, [])
            tryCompare(face(asm), "scale", 1, 5000)
            // The next short press is a tap again.
            mouseClick(asm)
            compare(fakes.calls, ["show Settings true", "changeNode AisFilter"])
        }

        function test_soundButtonSilencesOnlyWhileAlertsSound() {
            var p = panel(topComponent)
            var sound = cell(p, "soundButton")
            verify(sound.enabled)
            verify(sound.picture.indexOf("/SoundOn.png") > 0)
            mouseClick(sound)
            compare(fakes.calls, ["muteAll"])
            fakes.status.isAlertsSilenced = true
            verify(!sound.enabled)
            verify(sound.picture.indexOf("/SoundOff.png") > 0)
            mouseClick(sound)
            compare(fakes.calls, ["muteAll"])
        }

        function test_picturesFollowThePalette() {
            var p = panel(topComponent)
            var sound = cell(p, "soundButton")
            var names = ["Day", "Dusk", "Night"]
            for (var i = 0; i < 3; ++i) {
                sdkView.palette = i
                compare(sound.picture, "qrc:/common/images/Indication/" + names[i] + "/SoundOn.png")
            }
            sdkView.palette = -1
        }

        // Targets off: the layers are the real settings' but the radar, a fake.
        function setLayers(userChart, ruvanta, ais, arpa, radar, events) {
            ecs.setSetting(EcsSettings.USER_CHART_OBJECTS_VISIBLE, userChart, false)
            ecs.setSetting(EcsSettings.RUVANTA_TARGETS_SHOW, ruvanta, false)
            targets.setSetting(TargetsSettings.AIS_SHOW, ais, false)
            targets.setSetting(TargetsSettings.ARPA_Show, arpa, false)
            fakes.radar.isRadarLayerOn = radar
            chart.setSetting(ChartSettings.EVENTS, events, false)
        }
        function layers() {
            return [ecs.getSetting(EcsSettings.USER_CHART_OBJECTS_VISIBLE), ecs.getSetting(EcsSettings.RUVANTA_TARGETS_SHOW),
                    targets.getSetting(TargetsSettings.AIS_SHOW), targets.getSetting(TargetsSettings.ARPA_Show),
                    fakes.radar.isRadarLayerOn, chart.getSetting(ChartSettings.EVENTS)]
        }

        function test_targetsOffHidesAllAndRestoresWhatWasShown_data() {
            return [
                { tag: "only the radar", shown: [false, false, false, false, true, false] },
                // The event marks come back through the chart setting that hid them.
                { tag: "only the event marks", shown: [false, false, false, false, false, true] },
                { tag: "all", shown: [true, true, true, true, true, true] },
                { tag: "AIS and ARPA", shown: [false, false, true, true, false, false] },
            ]
        }
        function test_targetsOffHidesAllAndRestoresWhatWasShown(data) {
            var p = panel(sideComponent)
            var s = data.shown
            setLayers(s[0], s[1], s[2], s[3], s[4], s[5])
            var button = cell(p, "targetsOffButton")
            verify(!button.down)
            mouseClick(button)
            compare(layers(), [false, false, false, false, false, false])
            verify(button.down)
            mouseClick(button)
            compare(layers(), s)
            verify(!button.down)
            // And again: the same states go and come back.
            mouseClick(button)
            compare(layers(), [false, false, false, false, false, false])
            mouseClick(button)
            compare(layers(), s)
        }

        function test_targetsOffWithNothingRememberedShowsAll() {
            var p = panel(sideComponent)
            setLayers(false, false, false, false, false, false)
            var button = cell(p, "targetsOffButton")
            verify(button.down)
            mouseClick(button)
            compare(layers(), [true, true, true, true, true, true])
        }

        function test_sideButtonsAct_data() {
            return [
                { tag: "centre", button: "centreButton", calls: ["centre"] },
                { tag: "orientation", button: "orientationButton", calls: ["orientation"] },
                { tag: "master", button: "masterButton", calls: ["show Settings true", "changeNode Master"] },
                { tag: "information objects", button: "infoObjectsButton", calls: ["switch viewing_group.31030"] },
                { tag: "CATZOC", button: "catzocButton", calls: ["switch viewing_group.31010;viewing_group.31011"] },
                { tag: "anchor watch off", button: "anchorWatchButton", calls: ["open anchorWatchDialog"] },
                { tag: "operational settings", button: "operationalSettingsButton", calls: ["open OperationalSettings"] },
                { tag: "help", button: "helpButton", calls: ["open Help"] },
                { tag: "event", button: "eventButton", calls: ["addEventMark"] },
                { tag: "standard display", button: "standardDisplayButton", calls: ["basement.close", "std true"] },
                { tag: "man overboard", button: "mobButton", calls: ["activateMOB"] },
            ]
        }
        function test_sideButtonsAct(data) {
            var p = panel(sideComponent)
            mouseClick(cell(p, data.button))
            compare(fakes.calls, data.calls)
        }

        function test_anchorWatchButtonEndsARunningWatch() {
            var p = panel(sideComponent)
            var button = cell(p, "anchorWatchButton")
            verify(!button.down)
            fakes.status.isAnchorWatchEnabled = [true, false]
            verify(button.down)
            mouseClick(button)
            compare(fakes.calls, ["deactivateAnchorWatch"])
            fakes.status.isAnchorWatchEnabled = [false, false]
            p.anchorDialogOpen = true
            verify(button.down)
        }

        function test_displayGroupButtonsShowTheirGroups() {
            var p = panel(sideComponent)
            var info = cell(p, "infoObjectsButton")
            var catzoc = cell(p, "catzocButton")
            verify(!info.down)
            verify(!catzoc.down)
            mouseClick(info)
            verify(info.down)
            // Either accuracy group shown is enough.
            fakes.chartObjects.shown = ["viewing_group.31011"]
            fakes.chartObjects.displayGroupsVisibleChanged()
            verify(catzoc.down)
            verify(!info.down)
        }

        function test_settingButtonsWriteAndFollow() {
            var p = panel(sideComponent)
            ecs.setSetting(EcsSettings.OWNSHIP_TRACKING_ENABLED, false, false)
            ecs.setSetting(EcsSettings.MOTION_MODE, 0, false)
            ecs.setSetting(EcsSettings.CHART_ORIENTATION, 0, false)
            var tracking = cell(p, "trackingButton")
            var motion = cell(p, "motionButton")
            var orientation = cell(p, "orientationButton")
            compare(tracking.picture, "centre-off.svg")
            mouseClick(tracking)
            compare(ecs.getSetting(EcsSettings.OWNSHIP_TRACKING_ENABLED), true)
            compare(tracking.picture, "centre-on.svg")
            compare(motion.picture, "TM.png")
            mouseClick(motion)
            compare(ecs.getSetting(EcsSettings.MOTION_MODE), 1)
            compare(motion.picture, "RM.png")
            mouseClick(motion)
            compare(ecs.getSetting(EcsSettings.MOTION_MODE), 0)
            var pictures = ["N.png", "Cup.png", "Course.png", "M.png"]
            for (var i = 0; i < 4; ++i) {
                ecs.setSetting(EcsSettings.CHART_ORIENTATION, i, false)
                compare(orientation.picture, pictures[i])
            }
        }

        function test_masterLetterAndPanelStates() {
            var p = panel(sideComponent)
            var master = cell(p, "masterButton")
            compare(master.text, "B")
            fakes.master.isMaster = true
            compare(master.text, "M")
            var help = cell(p, "helpButton")
            var quick = cell(p, "operationalSettingsButton")
            fakes.window.basement.currentName = "Help"
            verify(!help.down)
            fakes.window.basement.opened = true
            verify(help.down)
            verify(!quick.down)
            fakes.window.basement.currentName = "OperationalSettings"
            verify(quick.down)
            var menu = cell(p, "menuButton")
            verify(!menu.down)
            mouseClick(menu)
            verify(fakes.window.menuOpen)
            verify(menu.down)
        }

        function test_menuSpansBothColumnsWhenTheCountIsOdd() {
            var p = panel(sideComponent)
            var menu = cell(p, "menuButton")
            var event = cell(p, "eventButton")
            // Fifteen buttons: the menu takes the last row alone.
            compare(menu.span, 2)
            compare(menu.width, 2 * event.width + p.gap)
            event.visible = false
            compare(menu.span, 1)
            compare(menu.width, cell(p, "helpButton").width)
        }

        function test_manOverboardInThePaletteAlarmColour_data() {
            return [
                { tag: "day", palette: 0, colour: "#ff4000", factor: 1.5 },
                { tag: "dusk", palette: 1, colour: "#cc0000", factor: 1.5 },
                // At night the chart's own night red.
                { tag: "night", palette: 2, colour: "#5a1414", factor: 2 },
            ]
        }
        function test_manOverboardInThePaletteAlarmColour(data) {
            var p = panel(sideComponent)
            sdkView.palette = data.palette
            var mob = cell(p, "mobButton")
            verify(!mob.down)
            fakes.sar.isMOBActive = true
            verify(mob.down)
            verify(Qt.colorEqual(mob.color, data.colour), String(mob.color))
            mouseMove(mob, 2, 2)
            mouseMove(mob, mob.width / 2, mob.height / 2)
            tryVerify(function() { return mob.hovered }, 5000)
            verify(Qt.colorEqual(mob.color, Qt.lighter(data.colour, data.factor)), String(mob.color))
            // While active, a tap asks before ending it.
            mouseClick(mob)
            compare(fakes.calls, [])
            sdkView.palette = -1
        }
    }
}
