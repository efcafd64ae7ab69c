import QtQuick 2.15
import QtQml 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Voyage"
import "qrc:/common/qml/AlertsManager"
import "qrc:/common/qml/AisTarget/TargetFormat.js" as Format

// The targets table of the bottom panel: every AIS, ARPA and DSC target, sortable by every
// captioned column, refreshed by hand or every few seconds; a row selects its target; the detail
// page lists a target's attributes. Targets behind a standing alert (a ship in distress, an
// AIS-SART, a dangerous target, a lost one) head the table on the alert's colour, saying why.
// The frame and the row's buttons go with the selected target through every re-sort, and the
// view keeps its row in sight as far as the rows of the standing alerts stay in sight: where both
// cannot show, those rows win. The figures taken from own ship (distance, bearing, CPA, TCPA), and the detail
// page's, follow each move of own ship whatever the refresh chosen, which brings new and gone
// targets.
PageFrame {
    id: page
    objectName: "TargetsTableWidget"

    readonly property var model: typeof TargetsTableModel !== "undefined" ? TargetsTableModel : null
    readonly property var view: typeof TargetsTableProxyModel !== "undefined" ? TargetsTableProxyModel : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    readonly property bool messagesShown: model !== null && model.aisMessagesLogicEnabled
    readonly property var intervals: [0, 1, 3, 5, 15, 30]
    // Live from the start: CPA and TCPA that wait for "Update" are stale.
    property int interval: 1
    property int secondsSinceRefresh: 0
    // Set while the header's arrow is put back to the order in force: no press of the officer's.
    property bool showingOrder: false
    property var details: []
    readonly property string noData: tr("N/D")
    // Counts the table's changes: cells that read other roles of their row follow it.
    property int revision: 0
    // Opened without a height of the operator's, the page asks for this many rows (the demo's
    // traffic whole); the panel gives fewer where the chart needs the room.
    readonly property int rowsShown: 11
    readonly property real rowHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    // The height of the toolbar's controls, which it keeps however little room the panel gives.
    readonly property real toolbarHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
    // The header's height is the table style's (32), the toolbar's its own: asking the view or a
    // layout for a height lays them out, and the page's own height would come back into this one.
    readonly property real preferredHeight: topPadding + bottomPadding + 3 * styles.spacing + toolbarHeight
                                            + Math.max(rowHeight, 32 * sdkView.sf) + rowsShown * rowHeight + 2

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function refresh() {
        secondsSinceRefresh = 0
        if (model)
            model.refresh()
    }
    function followOwnShip() {
        if (model)
            model.ownShipMoved()
    }
    // `revision`: what a binding passes to be read again when the rows move.
    function roleAt(row, role, revision) {
        return view && row >= 0 && row < view.rowCount() ? view.data(view.index(row, 0), role) : undefined
    }
    function dangerousAt(row, revision) { return roleAt(row, 274) === true }
    // The face of a row whose target a standing alert is about: the colour of the highest priority
    // among those alerts, as the alert list shows an alert; undefined for any other row.
    function faceAt(row, revision) {
        return dangerousAt(row) ? alertFaces.priorityColor(roleAt(row, 278)) : undefined
    }
    // The rows of the targets in an alarm or a warning: the first ones.
    function alarmRows() {
        var rows = 0
        while (view && rows < view.rowCount() && dangerousAt(rows))
            ++rows
        return rows
    }
    // A press on a caption sorts by it (again: the other way); the arrow then shows the order in
    // force, also after a press on a column the table does not sort by (the row buttons').
    function headerPressed(column) {
        if (showingOrder || !view)
            return
        view.setSortColumn(column)
        table.reveal(model ? model.selectedRow : -1)
        showOrder()
    }
    function showOrder() {
        if (!view)
            return
        showingOrder = true
        table.sortIndicatorColumn = view.sortColumn
        table.sortIndicatorOrder = view.isSortAsc() ? Qt.AscendingOrder : Qt.DescendingOrder
        showingOrder = false
    }
    function number(value, decimals, suffix) {
        return Format.fixed({ v: value }, "v", decimals, suffix, noData)
    }
    function openMessages(mmsi) {
        if (typeof sdkView !== "undefined" && sdkView && typeof sdkView.showBasementWidget === "function")
            sdkView.showBasementWidget("Settings", true)
        if (typeof SettingsModel !== "undefined" && SettingsModel)
            SettingsModel.changeNode("AisMessages")
        if (typeof AisMessagesModel !== "undefined" && AisMessagesModel)
            AisMessagesModel.selectMessageByMmsi(Number(mmsi))
    }

    Component.onCompleted: {
        refresh()
        showOrder()
        // Selected before the page was first opened.
        if (model) {
            table.selectRow(model.selectedRow)
            table.reveal(model.selectedRow)
        }
    }
    onVisibleChanged: {
        if (model)
            model.setMode(0)
        if (visible)
            refresh()
    }
    // Hidden, the table is not rebuilt at each change of the alerts or the selection.
    Binding {
        target: page.model
        property: "shown"
        value: page.visible
    }

    Connections {
        target: page.model
        function onTargetDetailedInfoChanged(info) { page.details = info }
        // Wherever the selected target's row went (a sort, new values, a pick on the chart), the
        // frame goes with it and the view shows it as far as the alarms stay in sight.
        function onSelectedRowChanged() {
            var row = page.model.selectedRow
            table.selectRow(row)
            table.reveal(row)
        }
    }
    // Once for the values of one pass (a fix comes in more than one sentence).
    Connections {
        target: page.ownShip
        enabled: page.visible
        function onPositionChanged(lat, lon) { Qt.callLater(page.followOwnShip) }
        function onCogChanged(cog) { Qt.callLater(page.followOwnShip) }
        function onSogChanged(sog) { Qt.callLater(page.followOwnShip) }
    }
    Connections {
        target: page.view
        function onDataChanged() { ++page.revision }
        function onLayoutChanged() { ++page.revision }
        function onRowsInserted() { ++page.revision }
        function onRowsRemoved() { ++page.revision }
        function onModelReset() { ++page.revision }
    }
    // Each figure column is as wide as the widest text a figure of it can be, in the units in
    // force, measured in the cells' font, and as its caption in the header's: a figure cut short
    // is a wrong figure.
    FontMetrics {
        id: cellFont
        font.family: fontSemiBold.name
        font.weight: Font.DemiBold
        font.pixelSize: 14 * sdkView.sf
    }
    FontMetrics {
        id: captionFont
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 16 * sdkView.sf
    }
    // `text`'s width in the font of `metrics`, read so that a binding through this follows it.
    function advance(metrics, text) { return metrics.font ? metrics.advanceWidth(text) : 0 }
    // The font's widest figure: no text is wider than with each of its figures this one.
    readonly property string widestFigure: {
        var widest = "0"
        for (var i = 1; i <= 9; ++i)
            if (advance(cellFont, String(i)) > advance(cellFont, widest))
                widest = String(i)
        return widest
    }
    function widest(text) { return text.replace(/[0-9]/g, widestFigure) }
    // Room for each of `texts` in a cell (the first column's indent, the cell's right padding, a
    // pixel for rounding) and for the caption between the header's margins, clear of the
    // separator by as much again.
    function columnWidth(caption, texts) {
        var width = advance(captionFont, caption) + 12 * sdkView.sf + 2
        for (var i = 0; i < texts.length; ++i)
            width = Math.max(width, advance(cellFont, texts[i]) + 3 + 8 * sdkView.sf)
        return Math.ceil(width + 1)
    }
    // A latitude's or longitude's widest text: `degrees` and minutes, then the side.
    function position(degrees, sides) {
        return sides.map(function (side) { return widest(degrees) + qsTranslate("QObject", side) })
    }
    readonly property string modelContext: "korvel::ecs::gui::TargetsTableModel"
    // The farthest a target can be, half the earth round; a course; the fastest speed AIS reports.
    readonly property string distanceText: widest(Format.distance({ v: 10800 }, "v", units.distanceUnit, noData))
    readonly property string courseText: widest(Format.course({ v: 359.9 }, "v", noData))
    readonly property string speedText: widest(Format.speed({ v: 102.2 }, "v", units.speedUnit, noData))
    readonly property real numberWidth: columnWidth("\u2116", [widest("000000000"), noData])
    readonly property real distanceWidth: columnWidth(tr("Distance"), [distanceText, noData])
    readonly property real cpaWidth: columnWidth("CPA", [distanceText, "---", noData])
    readonly property real speedWidth: columnWidth("SOG", [speedText, noData])
    readonly property real latWidth: columnWidth(tr("LAT"), position("00\u00b000.000", ["'N", "'S"]).concat(
                                                     [noData, qsTranslate(modelContext, "position unknown")]))
    readonly property real lonWidth: columnWidth(tr("LON"), position("000\u00b000.000", ["'E", "'W"]).concat(noData))
    function courseWidth(caption) { return columnWidth(caption, [courseText, noData]) }
    // A TCPA has no bound (a target that nears slowly): the widest the table holds, and never less
    // than four figures of minutes.
    readonly property real tcpaWidth: {
        var texts = [widest("0000" + qsTranslate(modelContext, "min") + " 00" + qsTranslate(modelContext, "sec")),
                     "---", noData]
        // `revision` read whether or not there are rows: a table opened empty widens as they come.
        var changes = revision
        for (var row = 0; view && row < view.rowCount(); ++row)
            texts.push(String(roleAt(row, 262, changes)))
        return columnWidth("TCPA", texts)
    }
    Timer {
        objectName: "tableRefresh"
        interval: 1000
        repeat: true
        running: page.visible && page.interval > 0
        onTriggered: {
            if (++page.secondsSinceRefresh >= page.interval)
                page.refresh()
        }
    }
    VoyageSource { id: units }
    AlertSource { id: alertFaces; model: null }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing
        visible: !page.model || page.model.mode === 0

        RowLayout {
            id: toolbar
            Layout.fillWidth: true
            Layout.minimumHeight: page.toolbarHeight
            Layout.maximumHeight: page.toolbarHeight
            spacing: styles.spacing
            LabelZintra { text: page.tr("Refresh:") }
            ComboBoxZintra {
                objectName: "refreshInterval"
                model: [page.tr("Manual"), page.tr("1 sec"), page.tr("3 sec"), page.tr("5 sec"), page.tr("15 sec"),
                        page.tr("30 sec")]
                currentIndex: page.intervals.indexOf(page.interval)
                onActivated: page.interval = page.intervals[index]
            }
            ButtonZintra {
                objectName: "updateButton"
                text: page.tr("Update")
                onClicked: page.refresh()
            }
            CheckBoxZintra {
                objectName: "selectedOnly"
                text: page.tr("Selected only")
                enabled: false
                checked: page.view !== null && page.view.isSelectedOnly
            }
            Item { Layout.fillWidth: true }
        }

        TableViewZintra {
            id: table
            objectName: "targetsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: page.view
            sortIndicatorVisible: true
            // A row in an alarm or a warning on its face from end to end, however far it is scrolled.
            rowMark: function (row) { return page.faceAt(row, page.revision) }
            onSortIndicatorColumnChanged: page.headerPressed(sortIndicatorColumn)
            onSortIndicatorOrderChanged: page.headerPressed(sortIndicatorColumn)
            // The frame is the model's selection, whatever the click did to the view's own.
            onRowClicked: {
                if (!page.model)
                    return
                page.model.selectTargetFromTable(row)
                selectRow(page.model.selectedRow)
            }
            // The row whole in sight below the header, the view's top on a row's edge (at the
            // end too, where an empty row's room may show below the last); with no row, the top
            // of the table. While rows of standing alerts lead the table, no placement takes one
            // of them out of sight: the view stays where it stands while the row shows whole
            // there (the officer may have scrolled them away himself), else it goes to the top,
            // whatever row that leaves out; the chart and the target's own page show the
            // selected target. Placed again once the header has its height.
            property int revealed: -1
            function reveal(row) {
                revealed = row
                place()
                Qt.callLater(place)
            }
            function place() {
                var row = revealed
                var list = flickableItem
                var header = list.headerItem ? list.headerItem.height : 0
                var step = page.rowHeight
                var low = list.originY
                // The nearest view tops at or above and at or below `y` on a row's edge.
                var above = function(y) { return Math.floor((y + header) / step + 0.001) * step - header }
                var below = function(y) { return Math.ceil((y + header) / step - 0.001) * step - header }
                var high = Math.max(low, below(list.originY + list.contentHeight - list.height))
                var whole = function(y) { return row * step >= y + header - 0.5 && (row + 1) * step <= y + list.height + 0.5 }
                var y = list.contentY
                if (page.alarmRows() > 0)
                    y = row >= 0 && row < rowCount && whole(y) ? y : low
                else if (row < 0 || row >= rowCount)
                    y = low
                else if (row * step < y + header)
                    y = row * step - header
                else if ((row + 1) * step > y + list.height)
                    y = below((row + 1) * step - list.height)
                else
                    y = whole(above(y)) ? above(y) : below(y)
                list.contentY = Math.max(low, Math.min(y, high))
            }
            // Only the page places the view: the list's own move to its current row would take
            // the alarms out of sight.
            Binding {
                target: table.flickableItem
                property: "highlightFollowsCurrentItem"
                value: false
                restoreMode: Binding.RestoreBindingOrValue
            }

            // The header takes its height after the first rows are laid out: a view at its top
            // stays there rather than leaving the first row (the most dangerous target) under it.
            property bool atTop: true
            Connections {
                target: table.flickableItem
                function onContentYChanged() { table.atTop = table.flickableItem.contentY <= table.flickableItem.originY + 0.5 }
                function onOriginYChanged() {
                    if (table.atTop)
                        table.flickableItem.contentY = table.flickableItem.originY
                }
            }
            // The model's selection wins over a press whenever it changes (a press sets the row).
            Binding {
                target: table
                property: "currentRow"
                value: page.model ? page.model.selectedRow : -1
            }

            FigureColumn {
                role: "NumberRole"; title: "\u2116"; figureWidth: page.numberWidth
                delegate: TargetCell {
                    objectName: "numberCell"
                    textFormat: Text.PlainText
                    face: page.faceAt(styleData.row, page.revision)
                }
            }
            // Why the target is in an alarm.
            C1.TableViewColumn {
                role: "AlarmRole"; title: page.tr("Alarm"); width: 150 * sdkView.sf
                delegate: TargetCell {
                    objectName: "alarmCell"
                    textFormat: Text.PlainText
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "NameRole"; title: page.tr("Name"); width: 140 * sdkView.sf
                delegate: TargetCell {
                    textFormat: Text.PlainText
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "CallSignRole"; title: page.tr("Call sign"); width: 80 * sdkView.sf
                delegate: TargetCell {
                    textFormat: Text.PlainText
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            FigureColumn {
                role: "DistRole"; title: page.tr("Distance"); figureWidth: page.distanceWidth
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: Format.distance({ v: styleData.value }, "v", units.distanceUnit, page.noData)
                }
            }
            FigureColumn {
                role: "BrgRole"; title: page.tr("Bearing"); figureWidth: page.courseWidth(title)
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: Format.course({ v: styleData.value }, "v", page.noData)
                }
            }
            FigureColumn {
                role: "CpaRole"; title: "CPA"; figureWidth: page.cpaWidth
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === -1 ? "---"
                                                 : Format.distance({ v: styleData.value }, "v", units.distanceUnit, page.noData)
                }
            }
            FigureColumn {
                role: "TcpaRole"; title: "TCPA"; figureWidth: page.tcpaWidth
                delegate: TargetCell {
                    objectName: "tcpaCell"
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? page.noData : styleData.value
                }
            }
            FigureColumn {
                role: "CogRole"; title: "COG"; figureWidth: page.courseWidth(title)
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: Format.course({ v: styleData.value }, "v", page.noData)
                }
            }
            FigureColumn {
                role: "SogRole"; title: "SOG"; figureWidth: page.speedWidth
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: Format.speed({ v: styleData.value }, "v", units.speedUnit, page.noData)
                }
            }
            FigureColumn {
                role: "HdgRole"; title: "HDG"; figureWidth: page.courseWidth(title)
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: Format.course({ v: styleData.value }, "v", page.noData)
                }
            }
            FigureColumn {
                role: "LatRole"; title: page.tr("LAT"); figureWidth: page.latWidth
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? page.noData : styleData.value
                }
            }
            FigureColumn {
                role: "LonRole"; title: page.tr("LON"); figureWidth: page.lonWidth
                delegate: TargetCell {
                    face: page.faceAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? page.noData : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "SourceRole"; title: page.tr("Source"); width: 70 * sdkView.sf
                delegate: TargetCell { face: page.faceAt(styleData.row, page.revision) }
            }
            C1.TableViewColumn {
                role: "HasDetailedInfoRole"; title: ""; width: 40 * sdkView.sf
                delegate: ButtonZintra {
                    implicitWidth: 30 * sdkView.sf
                    objectName: "detailButton"
                    text: "i"
                    enabled: styleData.value === true
                    onClicked: page.model.openTargetDetailedInfoPageByIndex(page.roleAt(styleData.row, 270))
                }
            }
            C1.TableViewColumn {
                role: "IndexRole"; title: ""; width: 40 * sdkView.sf
                delegate: ButtonZintra {
                    id: locate
                    implicitWidth: 30 * sdkView.sf
                    objectName: "locationButton"
                    ImageColored {
                        anchors.centerIn: parent
                        width: 20 * sdkView.sf
                        height: width
                        source: "qrc:/common/images/Components/Day/Location.png"
                        color: locate.hovered ? styles.controls.colorButtonTextPressed : styles.controls.colorButtonText
                    }
                    onClicked: page.model.centerOnTarget(styleData.value)
                }
            }
            C1.TableViewColumn {
                role: "NumberRole"; title: ""; width: 40 * sdkView.sf; visible: page.messagesShown
                delegate: ButtonZintra {
                    implicitWidth: 30 * sdkView.sf
                    objectName: "sendMessageButton"
                    text: "\u2709"
                    enabled: page.roleAt(styleData.row, 271, page.revision) === true
                             && page.roleAt(styleData.row, 269, page.revision) === "AIS"
                    onClicked: page.openMessages(styleData.value)
                }
            }
            C1.TableViewColumn {
                role: "HasUnreadMessageRole"; title: ""; width: 40 * sdkView.sf; visible: page.messagesShown
                delegate: ButtonZintra {
                    implicitWidth: 30 * sdkView.sf
                    objectName: "unreadButton"
                    text: styleData.value === true ? "\u2605" : ""
                    enabled: styleData.value === true
                    onClicked: page.openMessages(page.roleAt(styleData.row, 272))
                }
            }
        }
    }

    // The detail page: one row per attribute, the value formatted by its unit.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing
        visible: page.model !== null && page.model.mode === 1

        ListViewZintra {
            objectName: "detailList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.details
            delegate: RowLayout {
                readonly property var entry: Format.splitEntry(modelData)
                width: ListView.view.width
                visible: entry !== null
                height: entry !== null ? implicitHeight : 0
                LabelZintra {
                    Layout.preferredWidth: 260 * sdkView.sf
                    textFormat: Text.PlainText
                    font.bold: true
                    text: entry ? entry.name : ""
                }
                LabelZintra {
                    objectName: "detailValue"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: entry ? Format.entryValue(entry.value, entry.unit, units.distanceUnit, units.speedUnit,
                                                    page.tr("\u00b0/min"), page.tr("m")) : ""
                }
            }
        }
        ButtonZintra {
            objectName: "backButton"
            text: page.tr("Back")
            onClicked: if (page.model) page.model.setMode(0)
        }
    }
}
