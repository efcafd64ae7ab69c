import QtQuick 2.15
import QtQuick.Window 2.15
import QtPositioning 5.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
import tolvek.settings 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/style"
import "qrc:/common/qml/MessageWidgets"
import "qrc:/common/qml/Voyage"
import "qrc:/common/qml/Radar"
import "qrc:/common/qml/SAR"
import "qrc:/common/qml/SDKControlElements"
import "qrc:/common/qml/Menu"
import "qrc:/common/qml/OffDialog"
import "qrc:/common/qml/VirtKeyboard"
import "qrc:/common/qml/Indication"
import "ScaleSteps.js" as ScaleSteps
import "qrc:/common/js/Methods.js" as Methods

// The main window: command column, chart, bottom panel and the right panel.
TolvekWindow {
    id: sdkView
    objectName: "EcsWindow"
    width: 1024
    height: 768
    color: "#000000"

    // The pages of this window call it `window`.
    readonly property var window: sdkView
    readonly property real sf: Gui.scaleFactor
    readonly property var ecs: Settings ? Settings.ECS : null
    readonly property var common: Settings ? Settings.Common : null

    // Settings the layout follows; filled from the settings objects and their change signals.
    // The palette is -1 (night colours) until the window has read its setting.
    property int palette: -1
    // The lower panel, for the controls that minimise, maximise or close it.
    readonly property Item basement: basement
    property int indicationLocation: 0
    property real overviewWidth: 150
    property bool touchScreen: false
    property bool showLicenseOnStart: false
    property bool menuOpen: false
    property bool stdDisplayEnabled: Gui.getSTDDisplayEnabled()

    function ecsValue(key, fallback) {
        if (!ecs)
            return fallback
        var value = ecs.getSetting(key)
        return value === undefined || value === null ? fallback : value
    }
    function commonValue(key, fallback) {
        if (!common)
            return fallback
        var value = common.getCommonData(key)
        return value === undefined || value === null || value === "" ? fallback : value
    }
    // A number read from a settings file, held to its row (the one the loader holds the file to);
    // the fallback when the file holds no finite number there.
    function ruled(value, fallback, source, key) {
        if (typeof value !== "number" || !isFinite(value) || !source)
            return fallback
        var row = source.limits(key)
        if (row.kind === "choice")
            return row.choices.indexOf(value) >= 0 ? value : fallback
        if (row.kind === "number")
            return row.choices.indexOf(value) >= 0 ? value : Math.min(Math.max(value, row.from), row.to)
        return fallback
    }
    function storeCommon(key, value) {
        if (common)
            common.setCommonData(key, value)
    }
    function readEcsSettings() {
        palette = Math.round(ruled(ecsValue(EcsSettings.SYSTEM_DISPLAY_PALETTE, 0), 0, ecs, EcsSettings.SYSTEM_DISPLAY_PALETTE))
        indicationLocation = Math.round(ruled(ecsValue(EcsSettings.INDICATION_LOCATION, 0), 0, ecs, EcsSettings.INDICATION_LOCATION))
        overviewWidth = ruled(ecsValue(EcsSettings.OVERVIEW_WIDGET_WIDTH, 150), 150, ecs, EcsSettings.OVERVIEW_WIDGET_WIDTH)
        touchScreen = ecsValue(EcsSettings.SYSTEM_IS_TOUCH_SCREEN, false) === true
        showLicenseOnStart = ecsValue(EcsSettings.SHOW_LICENSE_ON_START, false) === true
    }

    // Shows a component as a modal item above everything; `closeComponentAsModal` removes it.
    function openComponentAsModal(component) {
        return component ? component.createObject(modalLayer) : null
    }
    function closeComponentAsModal(item) {
        if (item)
            item.destroy()
    }

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::Gui", text)
    }

    // Pages and dialogs by name, as the GUI root asks for them.
    function openWidget(name) {
        if (name === "OffDialog") {
            offDialog.open()
            return
        }
        if (name === "adminPassDialog") {
            adminPassDialog.open()
            return
        }
        if (name === "anchorWatchDialog") {
            anchorWatchDialog.open()
            return
        }
        // Pages of subsystems that are not there show nothing.
        if (!basement.toggle(name))
            return
        storeCommon(CommonData.OPENED_BASEMENT_WIDGET, name)
    }

    // A page of the bottom panel; `force` keeps it open when it is shown already.
    function showBasementWidget(name, force) {
        if (!force) {
            openWidget(name)
            return
        }
        if (basement.show(name))
            storeCommon(CommonData.OPENED_BASEMENT_WIDGET, name)
    }
    // The status indicators' word on the anchor watch: [on, heading valid].
    function anchorWatchOn() {
        var state = typeof SystemStatusModel !== "undefined" && SystemStatusModel
                ? SystemStatusModel.isAnchorWatchEnabled : undefined
        return state !== undefined && state !== null && state.length > 0 && state[0] === true
    }
    function sceneItem(name) {
        if (name === "main")
            return mainScene
        if (name === "overview")
            return rightPanel.overviewScene
        return null
    }
    function stepScale(name, up) {
        var scene = sceneItem(name)
        if (!scene)
            return
        var next = up ? ScaleSteps.increase(scene.chartScale) : ScaleSteps.decrease(scene.chartScale)
        if (next !== scene.chartScale)
            scene.chartScale = next
    }
    function reportFrameTime(ms) {
        if (ms > 2500)
            Gui.addMessage(tr("Image generation time exceeded 2.5 second"))
        else if (ms > 1000)
            Gui.addMessage(tr("Image generation time exceeded 1 second"))
    }

    onIncreaseSceneScale: stepScale(scene, true)
    onDecreaseSceneScale: stepScale(scene, false)
    onOpenRadialMenu: radialMenu.openAt(pos)
    onCloseRadialMenu: radialMenu.close()
    onShowObjectSelectionMenu: objectMenu.openAt(pos, objects)
    onCloseObjectSelectionMenu: objectMenu.close()
    onShowCustomButton: {
        customButton.text = text
        customButton.x = pos.x
        customButton.y = pos.y
        customButton.visible = true
    }
    onHideCustomButton: customButton.visible = false
    onShowEventEditWidget: eventEditor.showAt(pos, number, name, text)
    onShowMFWIndex: rightPanel.pageIndex = widgetIndex
    // Without a fix (or off the chart) a value is not known: "N/D", never "NaN".
    function readout(value, decimals, unit) {
        return isFinite(value) ? value.toFixed(decimals) + unit : tr("N/D")
    }
    // The position as the navigation data writes it, the distance in the distance unit; nothing
    // while the pointer is off the chart.
    function showReadout(coordinate, bearingFromOwnship, distFromOwnship) {
        // Its three lines stay, empty, so that nothing in the panel moves.
        if (!coordinate.isValid) {
            rightPanel.cursorText = "\n\n"
            return
        }
        var km = ecsValue(EcsSettings.UNITS_DISTANCE, 0) !== 0
        rightPanel.cursorText = tr("Lat %1\nLon %2\nBrg %3  Dist %4")
            .arg(isFinite(coordinate.latitude) ? Methods.latString(coordinate.latitude) : tr("N/D"))
            .arg(isFinite(coordinate.longitude) ? Methods.lonString(coordinate.longitude) : tr("N/D"))
            .arg(isFinite(bearingFromOwnship) ? Methods.directionText(bearingFromOwnship, 1) + "\u00b0" : tr("N/D"))
            .arg(readout(km ? distFromOwnship * 1.852 : distFromOwnship, 2, km ? " " + tr("km") : " " + tr("NM")))
    }
    // The pointer's own move is shown at once; own ship's fixes and the chart moving under a resting
    // pointer (each fix, in true motion) on the display's pace, the newest, in the frame of the
    // other sensor-driven values.
    property var followedReadout: null
    onCursorGeoPositionChanged: {
        followedReadout = null
        showReadout(coordinate, bearingFromOwnship, distFromOwnship)
    }
    onCursorReadoutFollowed: followedReadout = [coordinate, bearingFromOwnship, distFromOwnship]
    Connections {
        target: styles
        function onPaced() {
            var shown = sdkView.followedReadout
            if (!shown)
                return
            sdkView.followedReadout = null
            sdkView.showReadout(shown[0], shown[1], shown[2])
        }
    }

    Component.onCompleted: {
        readEcsSettings()
        rightPanel.pageIndex = Math.round(ruled(commonValue(CommonData.OPENED_OVERVIEW_WIDGET_INDEX, 0), 0, common,
                                                 CommonData.OPENED_OVERVIEW_WIDGET_INDEX))
        basement.storedBefore = ruled(commonValue(CommonData.BASEMENT_WIDGET_HEIGHT, 0), 0, common, CommonData.BASEMENT_WIDGET_HEIGHT)
    }

    // The one style of the controls, and their fonts.
    Style {
        id: styles
        objectName: "styles"
        palette: sdkView.palette
        sf: sdkView.sf
        touch: sdkView.touchScreen
        dpi: Gui.dpi()
    }
    FontLoader { id: fontBold; source: "qrc:/common/fonts/current/Bold.ttf" }
    FontLoader { id: fontSemiBold; source: "qrc:/common/fonts/current/SemiBold.ttf" }
    FontLoader { id: fontRegular; source: "qrc:/common/fonts/current/Regular.ttf" }
    FontLoader { id: fontMedium; source: "qrc:/common/fonts/current/Medium.ttf" }
    FontLoader { id: fontDroid; source: "qrc:/common/fonts/current/Mono.ttf" }

    Connections {
        target: window.ecs
        function onSettingChanged(key, value) { window.readEcsSettings() }
    }
    Connections {
        target: Gui
        function onOpenWidget(widget) { window.openWidget(widget) }
        function onOpenMenu() { window.menuOpen = !window.menuOpen }
        function onShowInfoDialog(text) { infoDialog.show(text) }
        function onStdDisplayEnabledChanged(enabled) { window.stdDisplayEnabled = enabled }
    }
    Connections {
        target: Targets
        // The side page of the selected kind; the first page when the selection is gone.
        function onTargetSelected(type, foid) {
            var page = ["AIS", "ARPA", "DSC target"][type]
            rightPanel.pageIndex = Math.max(0, rightPanel.pageNames.indexOf(page === undefined ? "" : page))
        }
        function onSetAISActivateVisible(activate, x, y, targetId, visible) {
            aisButton.activate = activate
            aisButton.targetId = targetId
            aisButton.x = x
            aisButton.y = y
            aisButton.visible = visible
        }
    }
    // The object inspector's finds open their page; leaving the page takes its marks off the chart.
    readonly property bool objectInfoShown: basement.opened && basement.currentName === "ObjectInfo"
    onObjectInfoShownChanged: if (!objectInfoShown && typeof ObjectTreeModel !== "undefined") ObjectTreeModel.clearHighlight()
    Connections {
        target: typeof ObjectTreeModel !== "undefined" ? ObjectTreeModel : null
        function onOpenObjectInfo() { window.showBasementWidget("ObjectInfo", true) }
    }
    Connections {
        target: MasterSlaveHandler
        function onMasterRequestReceived(name, sfi) { masterRequestDialog.ask(name, sfi) }
    }
    // The result of a synchronisation with the master, once it has ended.
    Connections {
        target: typeof SyncModel !== "undefined" ? SyncModel : null
        function onSyncInProgressChanged(running) {
            if (running)
                return
            infoDialog.show(SyncModel.syncSuccess
                            ? window.tr("Synchronization finished successfully.\nChanges will be applied after system reboot.")
                            : window.tr("Synchronization finished with errors."))
        }
    }

    // Left: the command column (or the side indication panel) with the main menu over it.
    Rectangle {
        id: commandColumn
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // As wide as its buttons, a finger's size on a touch screen, with a gap either side.
        width: Math.max(styles.controlHeight, styles.touchTarget) + styles.spacing
        color: styles.bottomWidget.colorBackground

        Column {
            visible: window.indicationLocation === 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: styles.spacing / 2
            spacing: styles.spacing / 2
            SmartButtonZintra {
                objectName: "menuButton"
                text: "\u2630"
                buttonHighlighted: window.menuOpen
                onClicked: window.menuOpen = !window.menuOpen
            }
            SmartButtonZintra {
                objectName: "stdDisplayButton"
                text: "STD"
                checkable: true
                checked: window.stdDisplayEnabled
                buttonHighlighted: checked
                onClicked: Gui.setSTDDisplayEnabled(!Gui.getSTDDisplayEnabled())
            }
            PobButton {
                dialogParent: sdkView.contentItem
                // The column is as wide as one button: a wider word may not widen it.
                leftPadding: 2 * sdkView.sf
                rightPadding: 2 * sdkView.sf
            }
            // Stops the anchor watch while it runs, else opens its dialog; pressed while either.
            SmartButtonZintra {
                objectName: "anchorWatchCommandButton"
                readonly property bool watchOn: window.anchorWatchOn()
                buttonIconSource: "qrc:/common/images/Indication/" + styles.paletteString + "/Anchor.png"
                buttonHighlighted: watchOn || anchorWatchDialog.opened
                onClicked: {
                    if (!watchOn)
                        window.openWidget("anchorWatchDialog")
                    else if (typeof OwnShip !== "undefined" && OwnShip)
                        OwnShip.deactivateAnchorWatch()
                }
            }
        }
        // The side indication in place of the command column, which takes its width.
        Loader {
            id: sideIndication
            active: window.indicationLocation === 1
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            sourceComponent: SideIndication {
                window: sdkView
                dialogParent: sdkView.contentItem
                anchorDialogOpen: anchorWatchDialog.opened
            }
        }
        Binding {
            target: commandColumn
            property: "width"
            value: sideIndication.item ? sideIndication.item.width : 0
            when: sideIndication.item !== null
        }
    }
    // Below the indication row: the scale selector there stays in reach.
    MenuWidget {
        id: mainMenu
        // Over the bottom panel, which it slides over.
        z: 70
        opened: window.menuOpen
        openX: commandColumn.width
        anchors.top: indicationStrip.bottom
        anchors.bottom: parent.bottom
        basement: basement
        onWidgetRequested: window.openWidget(name)
        onTurnOffRequested: offDialog.open()
        onCloseRequested: window.menuOpen = false
    }

    // The indication row above the chart, when the indication sits on top.
    Loader {
        id: indicationStrip
        objectName: "indicationStrip"
        active: window.indicationLocation === 0
        anchors.left: commandColumn.right
        anchors.right: rightPanel.left
        anchors.top: parent.top
        height: item ? item.height : 0
        sourceComponent: TopIndication { window: sdkView }
    }
    // The chart's scale selector, or the radar range box in its place, sits at the row's left
    // while the row is there, else on the chart.
    Binding {
        target: scaleSelector
        property: "parent"
        value: indicationStrip.item ? indicationStrip.item.scaleSlot : chartArea
    }
    Binding {
        target: rangeBox
        property: "parent"
        value: indicationStrip.item ? indicationStrip.item.scaleSlot : chartArea
    }

    // In the right panel while a ship is in distress, in a place of its own there; flashing while
    // a distress alarm waits for acknowledgement, on the console's one flash phase, steady after.
    // A click selects the ship to look at first (its page shows it) and centres the chart on it.
    Rectangle {
        id: sosBanner
        objectName: "sosBanner"
        readonly property var station: typeof UswStationModel !== "undefined" ? UswStationModel : null
        readonly property bool standing: station !== null && station.hasDistressTarget
        readonly property bool flashing: standing && station.distressUnacknowledged
        // The unlit phase is the panel's face with its own text: it reads in every palette.
        readonly property bool lit: !flashing || styles.flashOn
        signal clicked()
        parent: rightPanel.bannerSlot
        anchors.centerIn: parent
        width: Math.min(140 * sdkView.sf, parent.width)
        height: styles.touchTarget > 0 ? styles.touchTarget : 36 * sdkView.sf
        radius: 4 * sdkView.sf
        visible: standing
        color: lit ? styles.alertMostDangerousWidget.colorAlarm : styles.alertMostDangerousWidget.colorBackground
        border.width: 2
        border.color: styles.alertMostDangerousWidget.colorAlarm
        onClicked: if (station) station.centerOnFirstDistressTarget()
        LabelZintra {
            objectName: "sosBannerText"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: 24 * sdkView.sf
            color: sosBanner.lit ? styles.textOn(styles.alertMostDangerousWidget.colorAlarm)
                                 : styles.alertMostDangerousWidget.colorText
            text: "SOS"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: sosBanner.clicked()
        }
    }

    RightPanel {
        id: rightPanel
        objectName: "rightPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // From 150 pixels to half the window's width.
        width: Math.min(window.overviewWidth, Math.max(150, window.width / 2))
        sf: window.sf
        devices: ExternalDevices
        voyage: VoyageProcessor
        voyageModel: VoyageModel
        bannerShown: sosBanner.standing
        bannerHeight: sosBanner.height
        onPageChosen: {
            pageIndex = index
            window.storeCommon(CommonData.OPENED_OVERVIEW_WIDGET_INDEX, index)
        }
    }

    // The chart and what floats over it.
    Item {
        id: chartArea
        anchors.left: commandColumn.right
        anchors.right: rightPanel.left
        anchors.top: indicationStrip.bottom
        anchors.bottom: basement.top

        // The chart ends where the voyage strip begins: the motion modes keep own ship within
        // what the officer sees.
        SceneFBO {
            id: mainScene
            objectName: "main"
            anchors.fill: parent
            anchors.bottomMargin: voyageStrip.visible ? voyageStrip.height : 0
            onChartScaleChanged: Gui.sceneScaleChanged(objectName, chartScale)
            onCenterChanged: Gui.scenePositionChanged(objectName,
                                                      QtPositioning.coordinate(centerLatitude, centerLongitude))
            onFrameRendered: window.reportFrameTime(ms)
        }

        // The radar display: its azimuth circle over the chart, its range in place of the scale.
        readonly property var radar: typeof RadarModeMng !== "undefined" ? RadarModeMng : null
        readonly property bool radarMode: radar ? radar.isRadarModeOn : false

        // Round own ship wherever the motion mode puts it, turned with the chart.
        AzimuthCircle {
            anchors.fill: parent
            visible: chartArea.radarMode
            range: chartArea.radar ? chartArea.radar.range : 0
            ringsVisible: chartArea.radar ? chartArea.radar.isRRVisible : false
            centre: chartArea.radar ? chartArea.radar.ownShipPoint : Qt.point(NaN, NaN)
            chartRotation: chartArea.radar ? chartArea.radar.chartRotation : 0
            pixelsPerNm: chartArea.radar ? chartArea.radar.pixelsPerNm : 0
        }

        // In radar mode the range box takes the scale selector's place.
        ComboboxScaleRadarMode {
            id: rangeBox
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: styles.spacing
            visible: chartArea.radarMode
            radar: chartArea.radar
            distanceUnit: window.ecsValue(EcsSettings.UNITS_DISTANCE, 0)
        }

        RadarModeControls {
            id: radarControls
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: styles.spacing
            visible: chartArea.radarMode
            radar: chartArea.radar
        }

        ComboBoxZintra {
            id: scaleSelector
            objectName: "scaleSelector"
            visible: !chartArea.radarMode
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: styles.spacing
            textRole: "text"
            // The steps and the scale in use among them; the list opens at its top, with "Best
            // Scale" and "Fix Scale".
            readonly property int inUse: Math.round(mainScene.chartScale)
            model: {
                var entries = [{ text: window.tr("Best Scale"), value: ScaleSteps.bestScale },
                               { text: window.tr("Fix Scale"), value: ScaleSteps.fixScale }]
                var scales = ScaleSteps.listed(inUse)
                for (var i = 0; i < scales.length; ++i)
                    entries.push({ text: "1:" + scales[i], value: scales[i] })
                return entries
            }
            displayText: "1:" + inUse
            onActivated: {
                var value = model[index].value
                if (value === ScaleSteps.bestScale)
                    mainScene.chartScale = mainScene.bestScale()
                else if (value === ScaleSteps.fixScale)
                    window.setChartFixScaleEnabled(true)
                else
                    mainScene.chartScale = value
            }
        }

        // Beside the selector while it sits on the chart; the indication row shows the same itself.
        Loader {
            id: scaleStatusLoader
            objectName: "scaleStatusLoader"
            active: !chartArea.radarMode && scaleSelector.parent === chartArea
            x: scaleSelector.x - width - styles.spacing
            y: scaleSelector.y
            sourceComponent: ScaleStatus {
                objectName: "scaleStatus"
                status: typeof SystemStatusModel !== "undefined" ? SystemStatusModel : null
            }
        }

        ButtonZintra {
            id: customButton
            objectName: "customButton"
            visible: false
            onClicked: window.customButtonClicked()
        }

        ButtonZintra {
            id: aisButton
            objectName: "aisActivateButton"
            property bool activate: true
            property int targetId: -1
            visible: false
            text: activate ? window.tr("Activate") : window.tr("Deactivate")
            onClicked: {
                visible = false
                if (Targets)
                    Targets.setTargetActive(targetId, activate)
            }
        }

        Rectangle {
            id: radialMenu
            objectName: "radialMenu"
            visible: false
            width: tools.width + styles.padding * 2
            height: tools.height + styles.padding * 2
            radius: styles.radius
            color: styles.bottomWidget.colorBackground
            border.width: styles.borderWidth
            border.color: styles.controls.colorBorder
            function openAt(pos) {
                x = Math.max(0, Math.min(pos.x, chartArea.width - width))
                y = Math.max(0, Math.min(pos.y, chartArea.height - height))
                visible = true
            }
            function close() { visible = false }
            Row {
                id: tools
                anchors.centerIn: parent
                spacing: styles.spacing / 2
                Repeater {
                    model: [{ state: TolvekWindow.ViewingState, text: window.tr("View") },
                            { state: TolvekWindow.ERBLState, text: "ERBL" },
                            { state: TolvekWindow.ZoomToolState, text: window.tr("Zoom") },
                            { state: TolvekWindow.ObjectinspectorState, text: window.tr("Info") },
                            { state: TolvekWindow.LoupeToolState, text: window.tr("Loupe") }]
                    delegate: ButtonZintra {
                        text: modelData.text
                        onClicked: {
                            radialMenu.close()
                            window.activateState(modelData.state)
                        }
                    }
                }
            }
        }

        Rectangle {
            id: objectMenu
            objectName: "objectSelectionMenu"
            property var objects: []
            visible: false
            width: styles.fieldWidth * 1.5
            height: objectList.contentHeight + styles.padding
            color: styles.bottomWidget.colorBackground
            border.width: styles.borderWidth
            border.color: styles.controls.colorBorder
            function openAt(pos, list) {
                objects = list
                x = Math.max(0, Math.min(pos.x, chartArea.width - width))
                y = Math.max(0, Math.min(pos.y, chartArea.height - height))
                visible = true
            }
            function close() { visible = false }
            ListViewZintra {
                id: objectList
                anchors.fill: parent
                anchors.margins: styles.padding / 2
                interactive: false
                model: objectMenu.objects
                delegate: ButtonZintra {
                    width: objectList.width
                    text: modelData
                    onClicked: {
                        objectMenu.close()
                        window.objectSelectionMenuSelected(index)
                    }
                }
            }
        }

        // The edit box of a touched event mark, kept inside the chart.
        OperationalMarkEdit {
            id: eventEditor
            objectName: "eventMarkEditor"
            area: chartArea
        }
    }

    // Above the chart, what floats on it and the voyage strip: a dialog of a page taller than
    // the panel shows whole over them.
    Basement {
        id: basement
        objectName: "basement"
        z: 60
        anchors.left: commandColumn.right
        anchors.right: rightPanel.left
        anchors.bottom: parent.bottom
        sf: window.sf
        touch: window.touchScreen
        maxHeight: window.height * 3 / 4
        // Opened at a page's own height, the panel leaves the chart at least as much room.
        preferredLimit: (window.height - chartArea.y - (voyageStrip.visible ? voyageStrip.height : 0)) / 2
        // At a start the chart keeps at least half the window, whatever height was stored.
        startLimit: window.height / 2 - chartArea.y - (voyageStrip.visible ? voyageStrip.height : 0)
        onHeightChosen: window.storeCommon(CommonData.BASEMENT_WIDGET_HEIGHT, Math.round(height))
        onCloseRequested: {
            opened = false
            window.storeCommon(CommonData.OPENED_BASEMENT_WIDGET, "")
        }
    }

    // The on-screen keyboard at the bottom right, above every other item, while asked for.
    VirtualKbdWidget {
        id: keyboardArea
        objectName: "virtualKeyboard"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 2000
        visible: KeyboardModel ? KeyboardModel.isKeyboardVisible : false
    }

    // The voyage strip below the chart, while a voyage runs.
    VoyageWidget {
        id: voyageStrip
        objectName: "voyageWidget"
        visible: active
        anchors.left: commandColumn.right
        anchors.right: rightPanel.left
        anchors.bottom: basement.top
        height: implicitHeight
        model: VoyageModel
        processor: VoyageProcessor
    }

    // On-screen messages over the chart, the newest transient one above the standing ones, which
    // fold into a badge the officer opens. Never over the navigation data and the alert line at
    // the right, nor over what floats at the chart's top corners (the scale selector or the radar
    // range, the radar controls), nor below the chart over the voyage strip or the lower panel;
    // what does not fit is cut. Nor where they would hide own ship, its heading line or vector, a
    // target the CPA/TCPA alarm holds or a danger: the column takes the first corner where it
    // hides none (top right, bottom right, top left, bottom left); where there is none, a
    // transient message folds into the badge, which takes such a corner itself. What the
    // officer opened stays open.
    Item {
        id: messageArea
        objectName: "messageArea"
        // The lowest edge of the chart's own controls at its top right.
        readonly property real clearTop: {
            var bottom = 0
            var floats = [scaleSelector, rangeBox]
            for (var i = 0; i < floats.length; ++i) {
                var f = floats[i]
                if (f.visible && f.parent === chartArea)
                    bottom = Math.max(bottom, f.y + f.height)
            }
            // The status texts beside the selector, while they are loaded.
            if (scaleStatusLoader.item)
                bottom = Math.max(bottom, scaleStatusLoader.y + scaleStatusLoader.item.height)
            return bottom
        }
        // The same at its top left.
        readonly property real clearTopLeft: radarControls.visible ? radarControls.y + radarControls.height : 0
        // 0 top right, 1 bottom right, 2 top left, 3 bottom left.
        property int corner: 0
        property bool folded: false
        readonly property bool anything: newestMessage.shown || standingMessages.visible

        anchors.top: chartArea.top
        anchors.left: chartArea.left
        anchors.right: chartArea.right
        anchors.bottom: chartArea.bottom
        anchors.bottomMargin: voyageStrip.visible ? voyageStrip.height : 0
        clip: true
        z: 50

        // The column's rectangle at a corner, in the area's pixels.
        function rectAt(c, w, h) {
            var left = c === 2 || c === 3
            var top = c === 0 || c === 2
            return Qt.rect(left ? 2 : width - w - 2, top ? (left ? clearTopLeft : clearTop) + 2 : height - h - 2, w, h)
        }
        function firstClear(w, h) {
            if (typeof sdkView.firstClearOf !== "function")
                return 0
            // The area and the chart share their top left corner.
            return sdkView.firstClearOf([rectAt(0, w, h), rectAt(1, w, h), rectAt(2, w, h), rectAt(3, w, h)])
        }
        function place() {
            if (!anything)
                return
            var standing = standingMessages
            var listOpen = standing.open && standing.texts.length > 0
            var w = newestMessage.shown || listOpen ? Math.max(newestMessage.width, standing.openWidth)
                                                    : standing.width
            var parts = []
            if (newestMessage.shown)
                parts.push(newestMessage.height)
            if (standing.texts.length > 0)
                parts.push(standing.badgeHeight)
            if (listOpen)
                parts.push(standing.listHeight)
            var h = 2 * Math.max(0, parts.length - 1)
            for (var i = 0; i < parts.length; ++i)
                h += parts[i]
            var c = firstClear(w, h)
            // Opened by the officer, everything shows: where it hides nothing, if it can.
            if (c >= 0 || standing.open) {
                corner = Math.max(c, 0)
                folded = false
                return
            }
            folded = newestMessage.shown
            c = firstClear(standing.width, standing.badgeHeight)
            corner = Math.max(c, 0)
        }

        onAnythingChanged: {
            // Nothing left to show: the next message comes folded or not by the rule again.
            if (!anything)
                standingMessages.open = false
            Qt.callLater(place)
        }
        onWidthChanged: Qt.callLater(place)
        onHeightChanged: Qt.callLater(place)
        // Own ship moves, targets close, the chart turns: looked at again every second.
        Timer {
            objectName: "messagePlacement"
            interval: 1000
            repeat: true
            running: messageArea.anything
            onTriggered: messageArea.place()
        }

        Column {
            id: messageColumn
            objectName: "messageWidgets"
            readonly property point at: {
                var r = messageArea.rectAt(messageArea.corner, width, height)
                return Qt.point(r.x, r.y)
            }
            x: at.x
            y: at.y
            spacing: 2
            MessageWidget {
                id: newestMessage
                objectName: "temproraryMessageWidget"
                anchors.right: parent.right
                folded: messageArea.folded
                onShownChanged: Qt.callLater(messageArea.place)
                onHeightChanged: Qt.callLater(messageArea.place)
            }
            PermanentMessageWidget {
                id: standingMessages
                objectName: "permanentMessageWidget"
                anchors.right: parent.right
                transientShown: newestMessage.shown
                holding: newestMessage.shown && messageArea.folded
                onOpenChanged: Qt.callLater(messageArea.place)
                onTextsChanged: Qt.callLater(messageArea.place)
            }
        }
    }

    LicenseWindow {
        id: licenseWindow
        objectName: "licenseWindow"
        licenses: LicensesModel
        visible: loaded && window.showLicenseOnStart
        onDoNotShowChanged: {
            if (window.ecs)
                window.ecs.setSetting(EcsSettings.SHOW_LICENSE_ON_START, !doNotShow, true)
        }
    }

    InfoDialog {
        id: infoDialog
        objectName: "infoDialog"
        function show(text) {
            title = text
            open()
        }
        onApply: close()
    }

    OffDialog {
        id: offDialog
        anchors.fill: parent
    }

    // The service password grants the privileges; the GUI root withdraws them after its countdown.
    PasswordDialog {
        id: adminPassDialog
        objectName: "adminPassDialog"
        title: window.tr("Enter password for admin privileges:")
        applyText: window.tr("Apply")
        onApply: {
            Gui.setIsAdminPrivilegesEnabled(true)
            close()
        }
        onCancel: close()
    }

    AnchorWatchDialog {
        id: anchorWatchDialog
        ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
        vessel: Settings ? Settings.Vessel : null
    }

    SimpleDialog {
        id: masterRequestDialog
        objectName: "masterRequestDialog"
        width: styles.fieldWidth * 3
        applyText: window.tr("Confirm")
        // An empty name or SFI withdraws the request (the master's time-out).
        function ask(name, sfi) {
            if (!name || !sfi) {
                close()
                return
            }
            title = window.tr("Workstation [") + name + "; " + sfi
                    + window.tr("] requests the Master rights.\nConfirm the transfer?")
            open()
        }
        onApply: {
            close()
            MasterSlaveHandler.replyMasterRequest(true)
        }
        onCancel: {
            close()
            MasterSlaveHandler.replyMasterRequest(false)
        }
    }

    // Components opened as modal items; the clicks beside them go nowhere.
    Item {
        id: modalLayer
        objectName: "modalLayer"
        anchors.fill: parent
        z: 1000
        visible: children.length > 1
        MouseArea { anchors.fill: parent }
    }
}
