import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Voyage"
import "qrc:/common/qml/AisTarget/TargetFormat.js" as Format

// The targets table of the bottom panel: every AIS, ARPA and DSC target, sortable by name, call
// sign, distance, bearing, CPA and TCPA, refreshed by hand or every few seconds; a row selects
// its target; the detail page lists a target's attributes. Targets in the dangerous-target alarm
// head the table on the alarm colour.
PageFrame {
    id: page
    objectName: "TargetsTableWidget"

    readonly property var model: typeof TargetsTableModel !== "undefined" ? TargetsTableModel : null
    readonly property var view: typeof TargetsTableProxyModel !== "undefined" ? TargetsTableProxyModel : null
    readonly property bool messagesShown: model !== null && model.aisMessagesLogicEnabled
    readonly property var intervals: [0, 1, 3, 5, 15, 30]
    // Live from the start: CPA and TCPA that wait for "Update" are stale.
    property int interval: 1
    property int secondsSinceRefresh: 0
    property int headerPresses: 0
    property var details: []
    readonly property string noData: tr("N/D")
    // Counts the table's changes: cells that read other roles of their row follow it.
    property int revision: 0
    // Opened without a height of the operator's, the panel shows this many rows (the demo's
    // traffic whole).
    readonly property int rowsShown: 11
    readonly property real rowHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    // The header's height is the table style's (32) and the toolbar's the one its column gave
    // it: asking the view or a layout for an implicit height lays them out, and the page's own
    // height would come back into this one.
    readonly property real preferredHeight: topPadding + bottomPadding + 3 * styles.spacing + toolbar.height
                                            + Math.max(rowHeight, 32 * sdkView.sf) + rowsShown * rowHeight + 2

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function refresh() {
        secondsSinceRefresh = 0
        if (model)
            model.refresh()
    }
    function roleAt(row, role) {
        return view && row >= 0 && row < view.rowCount() ? view.data(view.index(row, 0), role) : undefined
    }
    function dangerousAt(row, revision) { return roleAt(row, 274) === true }
    // The widget answers the first of every two header presses.
    function headerPressed(column) {
        ++headerPresses
        if (headerPresses % 2 === 1 && column >= 1 && column <= 6 && view)
            view.setSortColumn(column)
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

    Component.onCompleted: refresh()
    onVisibleChanged: {
        if (model)
            model.setMode(0)
        if (visible)
            refresh()
    }

    Connections {
        target: page.model
        function onTargetDetailedInfoChanged(info) { page.details = info }
    }
    Connections {
        target: page.view
        function onDataChanged() { ++page.revision }
        function onLayoutChanged() { ++page.revision }
        function onRowsInserted() { ++page.revision }
        function onRowsRemoved() { ++page.revision }
        function onModelReset() { ++page.revision }
    }
    // The widest texts of the number and TCPA columns, in the cells' font.
    TextMetrics {
        id: numberMetrics
        font.family: fontSemiBold.name
        font.weight: Font.DemiBold
        font.pixelSize: 14 * sdkView.sf
        text: "000000000"
    }
    TextMetrics {
        id: tcpaMetrics
        font: numberMetrics.font
        text: "9999" + page.tr("min") + " 59" + page.tr("sec")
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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing
        visible: !page.model || page.model.mode === 0

        RowLayout {
            id: toolbar
            Layout.fillWidth: true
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
            onSortIndicatorColumnChanged: page.headerPressed(sortIndicatorColumn)
            onSortIndicatorOrderChanged: page.headerPressed(sortIndicatorColumn)
            onRowClicked: if (page.model) page.model.selectTargetFromTable(row)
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

            C1.TableViewColumn {
                role: "NumberRole"; title: "\u2116"; width: Math.max(90 * sdkView.sf, numberMetrics.advanceWidth + 14 * sdkView.sf)
                delegate: TargetCell {
                    objectName: "numberCell"
                    textFormat: Text.PlainText
                    dangerous: page.dangerousAt(styleData.row, page.revision)
                }
            }
            C1.TableViewColumn {
                role: "NameRole"; title: page.tr("Name"); width: 140 * sdkView.sf
                delegate: TargetCell {
                    textFormat: Text.PlainText
                    dangerous: page.dangerousAt(styleData.row, page.revision)
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "CallSignRole"; title: page.tr("Call sign"); width: 80 * sdkView.sf
                delegate: TargetCell { textFormat: Text.PlainText; text: styleData.value === undefined ? "" : styleData.value }
            }
            C1.TableViewColumn {
                role: "DistRole"; title: page.tr("Distance"); width: 80 * sdkView.sf
                delegate: TargetCell { text: Format.distance({ v: styleData.value }, "v", units.distanceUnit, page.noData) }
            }
            C1.TableViewColumn {
                role: "BrgRole"; title: page.tr("Bearing"); width: 70 * sdkView.sf
                delegate: TargetCell { text: Format.course({ v: styleData.value }, "v", page.noData) }
            }
            C1.TableViewColumn {
                role: "CpaRole"; title: "CPA"; width: 80 * sdkView.sf
                delegate: TargetCell {
                    text: styleData.value === -1 ? "---"
                                                 : Format.distance({ v: styleData.value }, "v", units.distanceUnit, page.noData)
                }
            }
            C1.TableViewColumn {
                role: "TcpaRole"; title: "TCPA"; width: Math.max(90 * sdkView.sf, tcpaMetrics.advanceWidth + 14 * sdkView.sf)
                delegate: TargetCell { objectName: "tcpaCell"; text: styleData.value === undefined ? page.noData : styleData.value }
            }
            C1.TableViewColumn {
                role: "CogRole"; title: "COG"; width: 70 * sdkView.sf
                delegate: TargetCell { text: Format.course({ v: styleData.value }, "v", page.noData) }
            }
            C1.TableViewColumn {
                role: "SogRole"; title: "SOG"; width: 70 * sdkView.sf
                delegate: TargetCell { text: Format.speed({ v: styleData.value }, "v", units.speedUnit, page.noData) }
            }
            C1.TableViewColumn {
                role: "HdgRole"; title: "HDG"; width: 70 * sdkView.sf
                delegate: TargetCell { text: Format.course({ v: styleData.value }, "v", page.noData) }
            }
            C1.TableViewColumn {
                role: "LatRole"; title: page.tr("LAT"); width: 110 * sdkView.sf
                delegate: TargetCell { text: styleData.value === undefined ? page.noData : styleData.value }
            }
            C1.TableViewColumn {
                role: "LonRole"; title: page.tr("LON"); width: 110 * sdkView.sf
                delegate: TargetCell { text: styleData.value === undefined ? page.noData : styleData.value }
            }
            C1.TableViewColumn { role: "SourceRole"; title: page.tr("Source"); width: 70 * sdkView.sf }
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
                    implicitWidth: 30 * sdkView.sf
                    objectName: "locationButton"
                    text: "\u2316"
                    onClicked: page.model.centerOnTarget(styleData.value)
                }
            }
            C1.TableViewColumn {
                role: "NumberRole"; title: ""; width: 40 * sdkView.sf; visible: page.messagesShown
                delegate: ButtonZintra {
                    implicitWidth: 30 * sdkView.sf
                    objectName: "sendMessageButton"
                    text: "\u2709"
                    enabled: page.roleAt(styleData.row, 271) === true && page.roleAt(styleData.row, 269) === "AIS"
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

        ListView {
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
