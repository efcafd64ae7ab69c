import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import SDKQMLGL 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Voyage"
import "CursorWidget"
import "qrc:/common/qml/NavigationWidget"
import "qrc:/common/qml/Weather"
import "qrc:/common/qml/AlertsManager"
import "qrc:/common/qml/GroundCheck"
import "qrc:/common/qml/EchoSounder"
import "qrc:/common/qml/AisTarget"
import "qrc:/common/qml/Radar"

// The panel right of the chart: alerts, navigation data, strips, the side pages with the
// overview chart, their tab bar, and the cursor readout.
Rectangle {
    id: panel

    property real sf: 1
    property var devices: null
    property var voyage: null
    property var voyageModel: null
    // Index into `pageNames` of the page shown; follows the stored value.
    property int pageIndex: 0
    property string cursorText: ""
    readonly property alias overviewScene: overview
    // The place of the main window's distress banner while it stands, where it hides no control
    // and takes least room from the side pages where they have least: on a touch screen between
    // the arrows under the pages, below the page's name; else on a row of its own above them.
    readonly property Item bannerSlot: styles.touchTarget > 0 ? tabBannerSlot : rowBannerSlot
    property bool bannerShown: false
    property real bannerHeight: 0
    // The side pages lifted over the navigation data and the route's strips for a page that asks
    // for their room (the echo plot on a short screen), until the officer lets them down or
    // another page shows.
    property bool raised: false
    onShownIndexChanged: raised = false

    readonly property var pageNames: ["Overview", "Echo", "AIS", "ARPA", "Route", "DSC target", "Wind"]
    readonly property var offered: {
        var list = [0]
        if (flag(devices, "isEchoAvailable")) list.push(1)
        if (flag(devices, "isAisAvailable")) list.push(2)
        if (flag(devices, "isArpaAvailable")) list.push(3)
        if (flag(voyage, "isVoyageActivated")) list.push(4)
        if (flag(devices, "isUswStationAvailable")) list.push(5)
        if (flag(devices, "isWeatherDeviceAvailable")) list.push(6)
        return list
    }
    // A page no longer offered falls back to the overview.
    readonly property int shownIndex: offered.indexOf(pageIndex) >= 0 ? pageIndex : 0

    // The operator chose another page.
    signal pageChosen(int index)

    function flag(object, name) {
        return object !== null && object !== undefined && object[name] === true
    }
    function pageTitle(index) {
        return qsTranslate("korvel::ecs::gui::Gui", pageNames[index])
    }
    // The height a side page needs: its implicit height, or what the items laid over its whole
    // room ask for (a column anchored to its edges, also one a level down, where the page holds a
    // page per kind); not what scrolls itself, nor its dialogs.
    function pageNeed(item, depth) {
        if (!item)
            return 0
        var need = item.implicitHeight
        if (depth === undefined)
            depth = 2
        // A layout's or a positioner's implicit height is what its items need.
        if (depth === 0 || item.flickableDirection !== undefined || item.layoutDirection !== undefined)
            return need
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.visible && child.dialogFace !== true)
                need = Math.max(need, pageNeed(child, depth - 1) + child.anchors.topMargin + child.anchors.bottomMargin)
        }
        return need
    }
    function step(delta) {
        var at = offered.indexOf(shownIndex)
        var next = offered[(at + delta + offered.length) % offered.length]
        if (next !== shownIndex)
            pageChosen(next)
    }

    color: styles.bottomWidget.colorBackground

    ColumnLayout {
        anchors.fill: parent
        // Closer on a touch screen, whose finger-sized controls leave the side pages least room.
        spacing: styles.touchTarget > 0 ? 1 : styles.spacing / 2

        // The alert shown with its silence and acknowledge buttons, as tall as its whole message.
        AlertMostDangerousSideView {
            id: alertRow
            objectName: "alertRow"
            Layout.fillWidth: true
        }

        NavigationWidget {
            id: navigationData
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: !panel.raised
        }

        // The cross-track channel while a voyage runs, else a thin separator: not the strip cut
        // down to a sliver of its "No route".
        RouteChannelWidget {
            id: channelStrip
            objectName: "routeChannelStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: active && !panel.raised
            color: styles.channelWidget.colorBackground
            model: panel.voyageModel
            processor: panel.voyage
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: styles.spacing
            visible: !channelStrip.active && !panel.raised
            color: styles.bottomWidget.colorHeader
        }
        GroundCheckWidget {
            objectName: "groundCheckStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: !panel.raised
        }
        // While the side pages are lifted: the way back to the navigation data.
        ButtonZintra {
            objectName: "lowerSidePages"
            Layout.fillWidth: true
            visible: panel.raised
            text: qsTranslate("korvel::ecs::gui::Gui", "Navigation data") + " \u25be"
            onClicked: panel.raised = false
        }

        Item {
            id: rowBannerSlot
            objectName: "sosBannerRow"
            Layout.fillWidth: true
            Layout.preferredHeight: panel.bannerHeight
            visible: panel.bannerShown && panel.bannerSlot === rowBannerSlot
        }

        // A page taller than the room left for it scrolls instead of running over the tab bar and
        // the cursor readout below, and the bar along its edge says that more lies below. A page
        // that scrolls itself (route, echo, the target pages) asks for no more than the room, or for
        // what it keeps in view at its top and foot.
        Flickable {
            id: sidePages
            objectName: "sidePages"
            readonly property Item shownPage: {
                var pages = contentItem.children
                for (var i = 0; i < pages.length; ++i)
                    if (pages[i].visible && pages[i].objectName !== "")
                        return pages[i]
                return null
            }
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Clear of the bar while it shows.
            contentWidth: width - sideBar.room
            interactive: contentHeight > height + 0.5
            ScrollBar.vertical: ScrollBarZintra {
                id: sideBar
                objectName: "sidePageScrollBar"
            }
            // What the shown page needs, measured once the window has laid out a frame: a layout
            // asked for its implicit height lays out its rows first, which follow the page's height.
            property real need: 0
            function measure() {
                var now = panel.pageNeed(shownPage)
                if (Math.abs(now - need) > 0.5)
                    need = now
            }
            contentHeight: Math.max(height, need)
            onShownPageChanged: {
                contentY = 0
                measure()
            }
            Connections {
                target: sidePages.Window.window
                function onAfterAnimating() { sidePages.measure() }
            }

            SceneFBO {
                id: overview
                objectName: "overview"
                anchors.fill: parent
                visible: panel.shownIndex === 0
            }
            VoyageInfoWidget {
                objectName: "Route"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("Route")
                model: panel.voyageModel
                processor: panel.voyage
            }
            EchoDiagramWidget {
                objectName: "Echo"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("Echo")
                onRoomAsked: panel.raised = true
            }
            AISTargetWidget {
                objectName: "AIS"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("AIS")
            }
            RadarTargetWidget {
                objectName: "ARPA"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("ARPA")
            }
            UswStationTargetWidget {
                objectName: "DSC target"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("DSC target")
            }
            Repeater {
                model: panel.pageNames.filter(function(name) {
                    return name !== "Overview" && name !== "Route" && name !== "Wind" && name !== "Echo"
                           && name !== "DSC target" && name !== "AIS" && name !== "ARPA"
                })
                delegate: PlaceholderPage {
                    objectName: modelData
                    anchors.fill: parent
                    title: qsTranslate("korvel::ecs::gui::Gui", modelData)
                    visible: panel.shownIndex === panel.pageNames.indexOf(modelData)
                }
            }
            WindWidget {
                objectName: "Wind"
                anchors.fill: parent
                visible: panel.shownIndex === panel.pageNames.indexOf("Wind")
            }
        }

        // A tab per offered page (its initial; its name while hovered) between the arrows to the
        // previous and next. A finger gets the arrows and the page's name between them.
        RowLayout {
            id: tabBar
            objectName: "sidePageTabs"
            Layout.fillWidth: true
            spacing: 0
            TabButtonZintra {
                objectName: "previousSidePage"
                text: "\u2039"
                onClicked: panel.step(-1)
            }
            Repeater {
                model: styles.touchTarget > 0 ? [] : panel.offered
                delegate: TabButtonZintra {
                    Layout.fillWidth: true
                    text: panel.pageTitle(modelData).charAt(0)
                    isCurrentTab: panel.shownIndex === modelData
                    onClicked: if (!isCurrentTab) panel.pageChosen(modelData)
                    ToolTip.visible: hovered
                    ToolTip.text: panel.pageTitle(modelData)
                    ToolTip.delay: 500
                }
            }
            // The arrows flip between named pages, the banner standing or not.
            ColumnLayout {
                visible: styles.touchTarget > 0
                Layout.fillWidth: true
                spacing: 0
                LabelZintra {
                    objectName: "sidePageTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: panel.pageTitle(panel.shownIndex)
                }
                Item {
                    id: tabBannerSlot
                    objectName: "sosBannerTab"
                    visible: panel.bannerShown && panel.bannerSlot === tabBannerSlot
                    Layout.fillWidth: true
                    Layout.preferredHeight: panel.bannerHeight
                }
            }
            TabButtonZintra {
                objectName: "nextSidePage"
                text: "\u203a"
                onClicked: panel.step(1)
            }
        }

        CursorWidget {
            objectName: "cursorReadout"
            Layout.fillWidth: true
            Layout.margins: styles.spacing / 2
            cursorText: panel.cursorText
            devices: panel.devices
        }
    }
}
