import QtQuick 2.15

// The route widget of the bottom panel: the page of the route list's widget mode. Every page is
// made with the widget and shown by mode, so that a page hears when it is shown (the route
// editor's pages switch the route tool then). A page asks for another through
// `requestWidgetMode(int)`.
Item {
    id: widget

    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    readonly property int mode: list ? list.widgetMode : 0
    // By mode; null pages belong to later work and show the placeholder.
    readonly property var pages: ["RoutesTablePage.qml", "RoutePlaningPage.qml", "ImportRoutePage.qml",
        "ExportRoutePage.qml", "RouteEncPage.qml", "RoutesCheckSettings.qml", "RouteDangerList.qml",
        "RouteEventMarksPage.qml", "RoutesTransferPage.qml", "RoutePrintPage.qml", "RoutePrintSettingsPage.qml",
        "RoutesSchedulePage.qml"]
    readonly property var placeholderTitles: ({})
    // Any other mode shows the list.
    readonly property int shownMode: mode >= 0 && mode < pages.length ? mode : 0

    function setMode(mode) {
        if (list)
            list.setWidgetMode(mode)
    }

    Repeater {
        id: loaders
        model: widget.pages.length
        delegate: Loader {
            objectName: "routePage" + index
            anchors.fill: parent
            visible: widget.shownMode === index
            source: widget.pages[index] ? "qrc:/common/qml/Routes/" + widget.pages[index]
                                        : "qrc:/Ecdis/PlaceholderPage.qml"
            onLoaded: if (!widget.pages[index] && item.hasOwnProperty("title"))
                          item.title = widget.placeholderTitles[index]
            Connections {
                target: item
                ignoreUnknownSignals: true
                function onRequestWidgetMode(mode) { widget.setMode(mode) }
            }
        }
    }
}
