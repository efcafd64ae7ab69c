import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/RangePicker"
import "Components"

// The logbook window of the lower panel: a page per table, the time window and sampling
// interval they are read with, drawing on the chart, and the export page.
Rectangle {
    id: root
    objectName: "Logbook"

    // NORMAL (tables), LOPS (lines of position), TABLE_SETTINGS, EXPORT
    property string mode: "NORMAL"
    property int pageIndex: 0
    property int interval: 0  // s
    readonly property Item page: pageLoader.item
    readonly property string title: page && page.title ? page.title : qsTr("Logbook")
    readonly property bool hubBusy: typeof LogbookModel !== "undefined" && LogbookModel && LogbookModel.isBusy
    readonly property bool updating: (page && page.updating === true) || hubBusy
    readonly property bool drawn: page && page.objectsVisible === true
    // Opened without a height of the operator's, the panel shows this many rows of a table: the
    // last few positions of the track (its course and speed over them) without a drag. The bars,
    // the notice, the table's header, a date's section and its scroll bar come first.
    readonly property int rowsShown: 5
    readonly property real preferredHeight: topBar.height + bottomBar.height
                                            + (diskNotice.visible ? diskNotice.height + 12 * sdkView.sf : 0)
                                            + (32 + 24 + 12) * sdkView.sf
                                            + rowsShown * Math.max(30 * sdkView.sf, styles.touchTarget) + 2

    // Page documents.
    readonly property var pages: [
        { text: qsTr("Track"), file: "StandartPosition" },
        { text: qsTr("ENC"), file: "ENC" },
        { text: qsTr("Alerts"), file: "Alerts" },
        { text: qsTr("Settings"), file: "SettingsView" },
        { text: qsTr("Events"), file: "Event" },
        { text: qsTr("Manual observations"), file: "ObservationsTable" },
        { text: qsTr("Sentences"), file: "Sentences" }
    ]
    readonly property var intervals: [
        { text: qsTr("As is"), value: 0 }, { text: qsTr("1 h"), value: 3600 }, { text: qsTr("30 min"), value: 1800 },
        { text: qsTr("15 min"), value: 900 }, { text: qsTr("10 min"), value: 600 }, { text: qsTr("1 min"), value: 60 },
        { text: qsTr("30 sec"), value: 30 }, { text: qsTr("10 sec"), value: 10 }, { text: qsTr("5 sec"), value: 5 }
    ]
    readonly property string pageSource: mode === "EXPORT"
                                         ? "qrc:/common/qml/LogbookWidget/Pages/Export.qml"
                                         : "qrc:/common/qml/LogbookWidget/Pages/" + pages[pageIndex].file + ".qml"

    function refreshPage() {
        if (page && page.refresh && mode !== "EXPORT")
            page.refresh(Math.floor(rangeLabel.startSecondsSinceEpoch), Math.floor(rangeLabel.stopSecondsSinceEpoch),
                         interval)
    }
    function chooseInterval(seconds) {
        for (var i = 0; i < intervals.length; ++i)
            if (intervals[i].value === seconds)
                return i
        return 0
    }
    function pageLoaded() {
        if (!page || !page.getDateFrom)
            return
        rangeLabel.setRangeFromSeconds(page.getDateFrom() / 1000, page.getDateTo() / 1000)
        interval = page.getOffset() / 1000
        intervalBox.currentIndex = chooseInterval(interval)
        if (!drawn)
            refreshPage()
    }
    function openExport() { mode = "EXPORT" }
    // The page comes back freshly loaded, on its table: whatever view it showed before is gone.
    function closeExport() { mode = "NORMAL" }
    function openRangePicker() {
        var picker = sdkView.openComponentAsModal(rangeComponent)
        if (picker) {
            picker.setStartDateFromString(rangeLabel.startDate, rangeLabel.startTime)
            picker.setStopDateFromString(rangeLabel.stopDate, rangeLabel.stopTime)
        }
    }

    color: styles.bottomWidget.colorBackground
    // The lower panel makes the frame when it is first shown: the hub learns of it here.
    Component.onCompleted: {
        if (visible && typeof LogbookModel !== "undefined" && LogbookModel)
            LogbookModel.onWidgetVisibilityChanged(true)
    }
    onVisibleChanged: {
        if (typeof LogbookModel !== "undefined" && LogbookModel)
            LogbookModel.onWidgetVisibilityChanged(visible)
        if (visible)
            refreshPage()
    }

    // A page asks for the frame's state (the observations for LOPS).
    Connections {
        target: root.page
        ignoreUnknownSignals: true
        function onModeRequested(mode) { root.mode = mode }
    }

    Component {
        id: rangeComponent
        Calendars {
            id: picker
            anchors.centerIn: parent
            isTime: true
            onAcceptClick: {
                rangeLabel.setRangeFromSeconds(start, stop)
                sdkView.closeComponentAsModal(picker)
                root.refreshPage()
            }
            onCancelClick: sdkView.closeComponentAsModal(picker)
        }
    }

    // Top bar: page, title, export, window buttons.
    Rectangle {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 36 * sdkView.sf
        color: styles.bottomWidget.colorBarBackground
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 8 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12 * sdkView.sf
            ComboBoxZintra {
                id: pageBox
                objectName: "pageSelector"
                visible: root.mode !== "EXPORT"
                enabled: !root.updating
                model: root.pages.map(function(p) { return p.text })
                onActivated: {
                    root.mode = "NORMAL"
                    root.pageIndex = index
                }
            }
            LabelZintra {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                font.bold: true
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12 * sdkView.sf
            BusyIndicator {
                objectName: "busyIndicator"
                running: root.updating
                visible: running
                width: 28 * sdkView.sf
                height: width
            }
            ShareControl {
                objectName: "shareControl"
                enabled: !root.updating
                chatVisible: false
                commonExportVisible: false
                onUsbExportClicked: root.openExport()
            }
            WidgetSpecButtons {}
        }
    }

    // While the data disk is full the logbook stores nothing, and what it cannot read stays away.
    LabelZintra {
        id: diskNotice
        objectName: "diskFullNotice"
        anchors.top: topBar.bottom
        anchors.topMargin: visible ? 6 * sdkView.sf : 0
        anchors.left: parent.left
        anchors.leftMargin: 8 * sdkView.sf
        anchors.right: parent.right
        anchors.rightMargin: 8 * sdkView.sf
        visible: typeof LogbookModel !== "undefined" && LogbookModel !== null && LogbookModel.diskFull
        height: visible ? implicitHeight : 0
        wrapMode: Text.WordWrap
        color: styles.naviWidget.colorWarning
        text: qsTr("The disk is full: the logbook records nothing new, and records it cannot read are out of view until space is freed.")
    }

    Loader {
        id: pageLoader
        objectName: "pageLoader"
        anchors.top: diskNotice.bottom
        anchors.topMargin: diskNotice.visible ? 6 * sdkView.sf : 0
        anchors.bottom: bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        enabled: !root.updating
        source: root.pageSource
        onLoaded: root.pageLoaded()
    }

    // Bottom bar: what the page can do, the window and the interval.
    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48 * sdkView.sf
        color: styles.bottomWidget.colorBarBackground
        enabled: !root.updating || root.mode === "EXPORT"
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 8 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12 * sdkView.sf
            ButtonZintra {
                objectName: "updateButton"
                text: qsTr("Update")
                visible: root.mode === "NORMAL"
                enabled: !root.updating
                onClicked: root.refreshPage()
            }
            ButtonZintra {
                objectName: "showButton"
                text: root.drawn ? qsTr("Hide") : qsTr("Show on ENC")
                visible: root.mode === "NORMAL" && root.page !== null && root.page.canDraw === true
                enabled: !root.updating
                onClicked: root.drawn ? root.page.hideObjects() : root.page.showObjects()
            }
            PagesControl {
                objectName: "pagesControl"
                visible: root.mode === "NORMAL" && root.page !== null && root.page.paged === true
                enabled: !root.updating
                model: visible ? root.page.pagedModel : null
            }
            ButtonZintra {
                objectName: "distanceButton"
                text: qsTr("Calculate distance")
                visible: root.mode === "NORMAL" && root.pageIndex === 0
                enabled: !root.updating
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Calculate selected track distance")
                onClicked: LogbookTrackModel.calculateTrackDistance()
            }
            ButtonZintra {
                objectName: "settingsButton"
                text: root.mode === "TABLE_SETTINGS" ? qsTr("Back to table") : qsTr("Settings")
                visible: (root.mode === "NORMAL" || root.mode === "TABLE_SETTINGS") && root.page !== null
                         && root.page.hasSettings === true
                enabled: !root.updating
                onClicked: {
                    if (root.mode === "TABLE_SETTINGS") {
                        root.page.hideSettings()
                        root.mode = "NORMAL"
                    } else {
                        root.page.showSettings()
                        root.mode = "TABLE_SETTINGS"
                    }
                }
            }
            ButtonZintra {
                objectName: "backButton"
                text: qsTr("Back")
                visible: root.mode === "LOPS" || root.mode === "EXPORT"
                onClicked: {
                    if (root.mode === "EXPORT") {
                        root.closeExport()
                    } else {
                        if (root.page && root.page.back)
                            root.page.back()
                        root.mode = "NORMAL"
                    }
                }
            }
            ButtonZintra {
                objectName: "exportButton"
                text: qsTr("Export")
                visible: root.mode === "EXPORT"
                enabled: !root.hubBusy
                onClicked: if (root.page && root.page.openDeviceDialog) root.page.openDeviceDialog()
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12 * sdkView.sf
            visible: root.mode === "NORMAL"
            CalendarRangeLabel {
                id: rangeLabel
                objectName: "rangeLabel"
                isTime: true
                enabled: !root.updating
                onClicked: root.openRangePicker()
            }
            ComboBoxZintra {
                id: intervalBox
                objectName: "intervalSelector"
                // A page whose records are never thinned hides it while it is shown.
                visible: !(root.page && root.page.hidesInterval === true)
                enabled: !root.updating
                model: root.intervals.map(function(i) { return i.text })
                onActivated: {
                    root.interval = root.intervals[index].value
                    root.refreshPage()
                }
            }
        }
    }
}
