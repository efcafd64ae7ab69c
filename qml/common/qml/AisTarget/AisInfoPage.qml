import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Voyage"
import "TargetFormat.js" as Format

// One kind of AIS station on the AIS side page: its rows (caption and text, read anew at each
// refresh) and the buttons to the targets table, its detail page and the station's messages.
Rectangle {
    id: page

    readonly property var ais: typeof AisModel !== "undefined" ? AisModel : null
    readonly property var table: typeof TargetsTableModel !== "undefined" ? TargetsTableModel : null
    property var info: ({})
    // [caption, text] per row; the page fills it from `info`.
    property var rows: []
    property bool messagesShown: false
    readonly property string noData: tr("N/D")
    readonly property alias units: unitSource
    property alias extraButtons: extra.data

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function refresh() { info = ais ? ais.getSelectedTargetData() : ({}) }
    function showBottom(name) {
        if (typeof sdkView !== "undefined" && sdkView && typeof sdkView.showBasementWidget === "function")
            sdkView.showBasementWidget(name, true)
    }
    function openTable() {
        showBottom("TargetsTableWidget")
        if (table)
            table.setMode(0)
    }
    function openDetails() {
        showBottom("TargetsTableWidget")
        if (ais)
            ais.openTargetDetailedInfoPage()
    }
    // An aid to navigation's texts are on its detail page; another station's in the messages.
    function openMessages() {
        var mmsi = Number(info.mmsi)
        if (ais && ais.isAisAtonByMmsi(mmsi)) {
            openDetails()
            return
        }
        showBottom("Settings")
        if (typeof SettingsModel !== "undefined" && SettingsModel)
            SettingsModel.changeNode("AisMessages")
        if (typeof AisMessagesModel !== "undefined" && AisMessagesModel)
            AisMessagesModel.selectMessageByMmsi(mmsi)
    }
    function position() {
        var c = info.coords
        if (c === undefined || c === null || !c.isValid)
            return [noData, noData]
        return [Format.latitude(c.latitude, noData), Format.longitude(c.longitude, noData)]
    }

    color: styles.bottomWidget.colorBackground

    VoyageSource { id: unitSource }
    // The widest value that must never break, an MMSI (nine of the font's widest figure), as a
    // value shows it.
    Repeater {
        id: figures
        model: 10
        delegate: LabelZintra {
            visible: false
            font.bold: false
            text: String(index).repeat(9)
        }
    }
    readonly property real mmsiWidth: {
        var widest = 0
        for (var i = 0; i < figures.count; ++i)
            if (figures.itemAt(i))
                widest = Math.max(widest, figures.itemAt(i).implicitWidth)
        return Math.ceil(widest) + 1
    }

    // The rows scroll where the panel leaves less room than they need; the buttons stay in view at
    // the page's foot however many rows the station has.
    TargetPageFrame {
        anchors.fill: parent
        scrollerName: "aisPageScroller"
        barName: "aisPageScrollBar"

        // Captions beside their values where the values then have room for a whole MMSI;
        // else each value under its caption.
        GridLayout {
            id: grid
            readonly property real captionsWidth: {
                var widest = 0
                for (var i = 0; i < cells.count; i += 2)
                    if (cells.itemAt(i))
                        widest = Math.max(widest, cells.itemAt(i).implicitWidth)
                return widest
            }
            width: parent.width
            columns: captionsWidth + columnSpacing + page.mmsiWidth <= width ? 2 : 1
            columnSpacing: styles.spacing
            Repeater {
                id: cells
                model: page.rows.length * 2
                delegate: LabelZintra {
                    objectName: (index % 2 ? "value_" : "caption_") + Math.floor(index / 2)
                    Layout.fillWidth: index % 2 === 1
                    textFormat: Text.PlainText
                    // A value wraps in a narrow panel, at a word's end where it can: an MMSI
                    // or a name cut short is no value.
                    elide: index % 2 ? Text.ElideNone : Text.ElideRight
                    wrapMode: index % 2 ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
                    font.bold: index % 2 === 0
                    text: page.rows[Math.floor(index / 2)][index % 2]
                }
            }
        }

        foot: [
            RowLayout {
                id: extra
                width: parent.width
            },
            // One row shared evenly where every label fits whole in its share; else each button
            // as wide as its label, wrapped onto the next line.
            Flow {
                id: buttons
                objectName: "aisPageButtons"
                readonly property bool messagesOffered: page.messagesShown && page.table !== null
                                                        && page.table.aisMessagesLogicEnabled
                readonly property int count: messagesOffered ? 3 : 2
                readonly property real share: (width - (count - 1) * spacing) / count
                width: parent.width
                spacing: styles.spacing / 2
                ButtonZintra {
                    objectName: "tableButton"
                    width: Math.min(Math.max(implicitWidth, buttons.share), buttons.width)
                    text: page.tr("Targets")
                    onClicked: page.openTable()
                }
                ButtonZintra {
                    objectName: "moreButton"
                    width: Math.min(Math.max(implicitWidth, buttons.share), buttons.width)
                    text: page.tr("More")
                    onClicked: page.openDetails()
                }
                ButtonZintra {
                    objectName: "messagesButton"
                    width: Math.min(Math.max(implicitWidth, buttons.share), buttons.width)
                    visible: buttons.messagesOffered
                    enabled: page.info.msg !== undefined
                    text: page.tr("Messages")
                    onClicked: page.openMessages()
                }
            }
        ]
    }
}
