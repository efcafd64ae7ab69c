import QtQuick 2.15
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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing / 2

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: styles.spacing
            Repeater {
                model: page.rows.length * 2
                delegate: LabelZintra {
                    objectName: (index % 2 ? "value_" : "caption_") + Math.floor(index / 2)
                    Layout.fillWidth: index % 2 === 1
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.bold: index % 2 === 0
                    text: page.rows[Math.floor(index / 2)][index % 2]
                }
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            id: extra
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            ButtonZintra {
                objectName: "tableButton"
                Layout.fillWidth: true
                text: page.tr("Targets")
                onClicked: page.openTable()
            }
            ButtonZintra {
                objectName: "moreButton"
                Layout.fillWidth: true
                text: page.tr("More")
                onClicked: page.openDetails()
            }
            ButtonZintra {
                objectName: "messagesButton"
                Layout.fillWidth: true
                visible: page.messagesShown && page.table !== null && page.table.aisMessagesLogicEnabled
                enabled: page.info.msg !== undefined
                text: page.tr("Messages")
                onClicked: page.openMessages()
            }
        }
    }
}
