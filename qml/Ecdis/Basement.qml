import QtQuick 2.15
import "qrc:/common/qml/Components"

// The bottom panel: one page at a time, chosen by object name, with a drag handle for its height.
Rectangle {
    id: basement

    property real sf: 1
    property bool touch: false
    // The height the operator chose since the start (dragged, minimised, maximised); 0 while none.
    property real storedHeight: 0
    // The height an earlier run stored, read at the start; 0 while there is none. Until the
    // operator chooses again it takes no more than `startLimit`: a panel left maximised does not
    // leave the chart a strip at the next start, while an alarm may come in.
    property real storedBefore: 0
    property real maxHeight: 600
    // The most a page's own height may take; the operator's height is not bound by it.
    property real preferredLimit: maxHeight
    property real startLimit: maxHeight
    property string currentName: ""
    property bool opened: false
    readonly property real minHeight: 200 * sf
    // A page may ask for more than the least room while the operator has chosen no height.
    readonly property real pagePreferredHeight: {
        var loader = page(currentName)
        return loader && loader.item && loader.item.preferredHeight > 0 ? loader.item.preferredHeight + handle.height : 0
    }
    readonly property real panelHeight: clampHeight(storedHeight > 0 ? storedHeight
                                                    : storedBefore > 0 ? Math.min(storedBefore, startLimit)
                                                    : Math.max(minHeight, Math.min(pagePreferredHeight, preferredLimit)))

    readonly property var pageNames: ["navtexWidget", "alertsWidget", "SencWidget", "ObservationWidget",
        "Settings", "Routes", "Logbook", "ObjectInfo", "Markers", "Help", "ManualUpdateRoot", "Radar",
        "OperationalSettings", "SAR", "TargetsTableWidget", "waterpostsWidget"]
    readonly property var titles: ({
        "navtexWidget": qsTranslate("korvel::ecs::gui::Gui", "NAVTEX"),
        "alertsWidget": qsTranslate("korvel::ecs::gui::Gui", "Alerts"),
        "SencWidget": qsTranslate("korvel::ecs::gui::Gui", "Chart data"),
        "ObservationWidget": qsTranslate("korvel::ecs::gui::Gui", "Manual observations"),
        "Settings": qsTranslate("korvel::ecs::gui::Gui", "Settings"),
        "Routes": qsTranslate("korvel::ecs::gui::Gui", "Routes"),
        "Logbook": qsTranslate("korvel::ecs::gui::Gui", "Logbook"),
        "ObjectInfo": qsTranslate("korvel::ecs::gui::Gui", "Object information"),
        "Markers": qsTranslate("korvel::ecs::gui::Gui", "Markers"),
        "Help": qsTranslate("korvel::ecs::gui::Gui", "Help"),
        "ManualUpdateRoot": qsTranslate("korvel::ecs::gui::Gui", "Manual updates"),
        "Radar": qsTranslate("korvel::ecs::gui::Gui", "Radar"),
        "OperationalSettings": qsTranslate("korvel::ecs::gui::Gui", "Operational settings"),
        "SAR": qsTranslate("korvel::ecs::gui::Gui", "Search and rescue"),
        "TargetsTableWidget": qsTranslate("korvel::ecs::gui::Gui", "Targets"),
        "waterpostsWidget": qsTranslate("korvel::ecs::gui::Gui", "Water gauge posts")
    })

    // The document of each page, by page name.
    readonly property var pageSources: ({
        "Settings": "qrc:/common/qml/Settings/SettingsWidget.qml",
        "SencWidget": "qrc:/common/qml/SencWidget/SencWidget.qml",
        "ObservationWidget": "qrc:/common/qml/ManualObservation/ObservationWidget.qml",
        "alertsWidget": "qrc:/common/qml/AlertsManager/AlertsWidget.qml",
        "Logbook": "qrc:/common/qml/LogbookWidget/LogbookWidget.qml",
        "ManualUpdateRoot": "qrc:/common/qml/ManualUpdates/ManualUpdateRootWidget.qml",
        "Markers": "qrc:/common/qml/Markers/MarkersWidget.qml",
        "SAR": "qrc:/common/qml/SAR/SARWidget.qml",
        "Routes": "qrc:/common/qml/Routes/RoutesWidget.qml",
        "ObjectInfo": "qrc:/common/qml/ObjectInfo/ObjectInfoWidget.qml",
        "TargetsTableWidget": "qrc:/common/qml/TargetsTable/TargetsTableWidget.qml",
        "Radar": "qrc:/common/qml/Radar/Radar.qml",
        "navtexWidget": "qrc:/common/qml/Navtex/NavtexWidget.qml",
        "waterpostsWidget": "qrc:/common/qml/Waterposts/WaterpostWidget.qml",
        "Help": "qrc:/common/qml/Help/HelpWidget.qml",
        "OperationalSettings": "qrc:/common/qml/Settings/TamrixSettingsPages/OperationalSettings.qml"
    })
    // Pages that carry the window buttons in their own top bar.
    readonly property var pagesWithButtons: ["Logbook", "Settings", "Help"]
    readonly property bool buttonsShown: pagesWithButtons.indexOf(currentName) < 0

    // The operator dragged the handle to this height.
    signal heightChosen(real height)
    // The operator closed the panel.
    signal closeRequested()

    function hasPage(name) {
        return pageNames.indexOf(name) >= 0
    }
    function clampHeight(h) {
        return Math.max(minHeight, Math.min(h, Math.max(minHeight, maxHeight)))
    }
    // Shows the page, or hides the panel when that page is already shown (the object
    // inspector stays). False for a name that is no page.
    // Shows the page, also when it is shown already; false for a name that is no page.
    function show(name) {
        if (!hasPage(name))
            return false
        currentName = name
        opened = true
        return true
    }
    function toggle(name) {
        if (!hasPage(name))
            return false
        if (opened && currentName === name && name !== "ObjectInfo") {
            opened = false
        } else {
            currentName = name
            opened = true
        }
        return true
    }
    // The panel's own buttons (WidgetSpecButtons of the pages).
    function minimize() {
        storedHeight = minHeight
        heightChosen(storedHeight)
    }
    function maximize() {
        storedHeight = Math.max(minHeight, maxHeight)
        heightChosen(storedHeight)
    }
    function close() {
        closeRequested()
    }
    function page(name) {
        for (var i = 0; i < pages.count; ++i)
            if (pages.itemAt(i).objectName === name)
                return pages.itemAt(i)
        return null
    }

    visible: opened
    height: opened ? panelHeight : 0
    color: styles.bottomWidget.colorBackground

    Rectangle {
        id: handle
        width: parent.width
        height: (basement.touch ? 20 : 5) * basement.sf
        color: styles.bottomWidget.colorHeader

        // A finger's size on a touch screen: past the strip into the top of the page, under the
        // page's own controls.
        MouseArea {
            id: drag
            property real startY: 0
            property real startHeight: 0
            property real chosen: 0
            anchors.fill: parent
            anchors.bottomMargin: -Math.max(0, styles.touchTarget - handle.height)
            cursorShape: Qt.SizeVerCursor
            onPressed: {
                startY = mapToItem(null, mouse.x, mouse.y).y
                startHeight = basement.panelHeight
                chosen = startHeight
            }
            onPositionChanged: {
                chosen = basement.clampHeight(startHeight + startY - mapToItem(null, mouse.x, mouse.y).y)
                basement.storedHeight = chosen
            }
            onReleased: basement.heightChosen(chosen)
        }
    }

    WidgetSpecButtons {
        id: closeButton
        objectName: "basementButtons"
        visible: basement.buttonsShown
        anchors.top: handle.bottom
        anchors.right: parent.right
        anchors.rightMargin: styles.spacing
    }

    Item {
        id: stack
        anchors.top: handle.bottom
        anchors.left: parent.left
        anchors.right: basement.buttonsShown ? closeButton.left : parent.right
        anchors.bottom: parent.bottom

        // A page is loaded when it is first shown.
        Repeater {
            id: pages
            model: basement.pageNames
            delegate: Loader {
                property bool shown: false
                objectName: modelData
                anchors.fill: parent
                visible: basement.opened && basement.currentName === modelData
                onVisibleChanged: if (visible) shown = true
                active: shown
                source: basement.pageSources[modelData]
            }
        }
    }
}
