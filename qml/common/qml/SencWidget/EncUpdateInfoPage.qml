import QtQuick 2.15
import "qrc:/common/qml/Components"

// The objects one update changed, and the update shown on the chart.
Item {
    id: page

    property var records: null   // UpdateRecordsModel
    readonly property bool highlighted: records ? records.isHighlighted : false
    readonly property var widths: [0.36, 0.14, 0.2, 0.2, 0.1]

    signal back()

    // The cell is hidden while its update is shown: leaving the page any way but "Back" (another
    // panel page, the panel closed) ends the highlight too, so that no cell stays hidden.
    function endHighlight() {
        if (records && highlighted)
            records.btnShowClicked()
    }
    onVisibleChanged: if (!visible) endHighlight()
    Component.onDestruction: endHighlight()

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::DatasetUpdateRecordsModel", text)
    }

    Row {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        Repeater {
            model: [page.tr("OBJECT"), page.tr("Update No"), page.tr("Update date"), page.tr("OPERATION"), ""]
            delegate: BarLabelZintra {
                width: header.width * page.widths[index]
                text: modelData
            }
        }
    }

    ListViewZintra {
        id: list
        objectName: "recordsList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: buttons.top
        anchors.margins: styles.spacing
        clip: true
        model: page.records
        delegate: Rectangle {
            id: row
            width: list.width
            height: styles.headerHeight
            color: index % 2 ? styles.bottomWidget.colorBackgroundSecond : styles.bottomWidget.colorBackground
            readonly property int rowIndex: index
            Row {
                anchors.fill: parent
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[0]; text: model.objectNameRole; textFormat: Text.PlainText; elide: Text.ElideRight }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[1]; text: model.updateNumberRole }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[2]; text: model.updateIssueDateRole }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[3]; text: model.operationRole }
                SmartButtonZintra {
                    objectName: "locateButton" + row.rowIndex
                    height: row.height
                    text: "\u2295"
                    onClicked: page.records.centre(row.rowIndex)
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        spacing: styles.spacing
        ButtonZintra {
            objectName: "showButton"
            text: page.highlighted ? page.tr("Hide from chart") : page.tr("Show on chart")
            onClicked: if (page.records) page.records.btnShowClicked()
        }
        ButtonZintra {
            objectName: "backButton"
            text: page.tr("Back")
            onClicked: {
                if (page.records)
                    page.records.close()
                page.back()
            }
        }
    }
}
