import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The editions and updates of one cell: rejection of an update and the later ones, the cell's
// frame and position, and the records of each update.
Item {
    id: page

    property var updates: null   // SencUpdateListModel
    property bool master: true   // this workstation holds the master role
    property bool installing: false   // charts are being installed: the engine takes no rejection meanwhile
    readonly property var widths: [0.1, 0.1, 0.14, 0.32, 0.1, 0.12, 0.12]
    readonly property alias rejectDialog: rejectDialog

    signal back()
    signal openMode(int mode)
    signal showInfo(string text)

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencUpdateListModel", text)
    }
    function close() {
        if (updates)
            updates.close()
        back()
    }
    function reject(row) {
        if (!updates)
            return
        if (updates.reject(row))
            close()
        else
            showInfo(tr("The update could not be rejected."))
    }

    Row {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        Repeater {
            model: [page.tr("Update No"), page.tr("Edition No"), page.tr("Update date"), page.tr("Information"),
                    page.tr("Canceled"), page.tr("REJECT"), ""]
            delegate: BarLabelZintra {
                width: header.width * page.widths[index]
                text: modelData
            }
        }
    }

    ListViewZintra {
        id: list
        objectName: "updatesList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: backButton.top
        anchors.margins: styles.spacing
        clip: true
        model: page.updates
        delegate: Rectangle {
            id: row
            width: list.width
            height: styles.headerHeight
            color: index % 2 ? styles.bottomWidget.colorBackgroundSecond : styles.bottomWidget.colorBackground
            readonly property int rowIndex: index
            Row {
                anchors.fill: parent
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[0]; text: model.updateRole }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[1]; text: model.editionRole }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[2]; text: model.lastUpdateRole }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[3]; text: model.infoRole; textFormat: Text.PlainText; elide: Text.ElideRight }
                LabelZintra { height: row.height; verticalAlignment: Text.AlignVCenter; width: row.width * page.widths[4]; text: model.canceledRole ? page.tr("Canceled") : "" }
                Item {
                    width: row.width * page.widths[5]
                    height: row.height
                    LabelZintra {
                        visible: model.rejectRole
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.tr("Rejected")
                    }
                    SmartButtonZintra {
                        objectName: "rejectButton" + row.rowIndex
                        // An edition's base (update 0) is no update: there is nothing to reject.
                        visible: !model.rejectRole && model.updateRole !== "0"
                        enabled: page.master && !page.installing
                        height: row.height
                        text: "\u2716"
                        onClicked: rejectDialog.ask(row.rowIndex)
                    }
                }
                Row {
                    width: row.width * page.widths[6]
                    height: row.height
                    SmartButtonZintra {
                        objectName: "frameButton"
                        visible: row.rowIndex === 0
                        height: row.height
                        text: model.coverRole ? "\u25a3" : "\u25a1"
                        onClicked: page.updates.changeDatasetCover(!model.coverRole)
                    }
                    SmartButtonZintra {
                        objectName: "locateButton"
                        visible: row.rowIndex === 0
                        height: row.height
                        text: "\u2295"
                        onClicked: page.updates.centreByCell()
                    }
                    SmartButtonZintra {
                        objectName: "moreButton" + row.rowIndex
                        height: row.height
                        text: "\u2630"
                        onClicked: {
                            page.updates.showUpdate(row.rowIndex)
                            page.openMode(7)
                        }
                    }
                }
            }
        }
    }

    ButtonZintra {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        text: page.tr("Back")
        onClicked: page.close()
    }

    SimpleDialog {
        id: rejectDialog
        objectName: "rejectDialog"
        property int row: -1
        function ask(index) {
            row = index
            open()
        }
        title: page.tr("This and subsequent updates will be rejected. Continue?")
        applyText: page.tr("Reject")
        onApply: {
            close()
            page.reject(row)
        }
        onCancel: close()
    }
}
