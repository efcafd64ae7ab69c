import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The user-chart files found on the removable media; one is imported into the user chart. The
// import reads its file off the GUI thread: the page is busy meanwhile and "Cancel" stops it.
PageFrame {
    id: page
    objectName: "UserChartImport"

    readonly property var controller: typeof ManualUpdates !== "undefined" ? ManualUpdates : null
    readonly property bool searching: controller ? controller.importSearchInProcess : false
    readonly property bool importing: controller ? controller.importInProcess : false
    property int currentRow: -1

    ListViewZintra {
        id: list
        objectName: "importList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        clip: true
        enabled: !page.searching && !page.importing
        model: page.controller ? page.controller.importUserChartPathes : []
        onCountChanged: if (page.currentRow >= count) page.currentRow = -1
        delegate: Rectangle {
            objectName: "importRow" + index
            width: list.width
            height: 30 * sdkView.sf
            color: index === page.currentRow ? styles.controls.colorComboBoxRowHighlighted
                                             : index % 2 ? styles.bottomWidget.colorBackground
                                                         : styles.bottomWidget.colorHeader
            Text {
                anchors.fill: parent
                anchors.leftMargin: styles.spacing
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
                text: modelData
                font.family: fontRegular.name
                font.pixelSize: 14 * sdkView.sf
                color: styles.bottomWidget.colorText
            }
            TapArea {
                anchors.fill: parent
                onTapped: page.currentRow = index
            }
            SelectionFrame { visible: index === page.currentRow }
        }
    }

    BusyIndicator {
        objectName: "importBusy"
        anchors.centerIn: list
        running: page.searching || page.importing
        visible: running
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        ButtonZintra {
            objectName: "searchButton"
            text: page.searching ? qsTr("Stop") : qsTr("Search")
            enabled: !page.importing
            onClicked: {
                if (!page.controller)
                    return
                if (page.searching) {
                    page.controller.stopImportSearch()
                } else {
                    page.currentRow = -1
                    page.controller.scanUserChartsImport()
                }
            }
        }
        ButtonZintra {
            objectName: "importFileButton"
            text: qsTr("Import")
            enabled: !page.searching && !page.importing && page.currentRow >= 0
            onClicked: page.controller.importUserChart(page.currentRow)
        }
        ButtonZintra {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            enabled: !page.searching
            onClicked: {
                if (page.importing)
                    page.controller.cancelImport()
                else if (page.StackView.view)
                    page.StackView.view.pop()
            }
        }
    }
}
