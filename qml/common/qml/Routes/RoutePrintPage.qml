import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The print preview (route widget mode 9): the document of the route list or of the route under
// edit, the printers ("Save to PDF" first) and the way to print it or save it on a medium.
Rectangle {
    id: page

    readonly property var printer: typeof PrintController !== "undefined" ? PrintController : null
    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    readonly property bool printing: !!printer && printer.isPrinting
    property var printers: []
    property bool routePrint: false
    signal requestWidgetMode(int mode)

    function refresh() {
        if (!printer)
            return
        printers = printer.getPrinterList()
        choice.currentIndex = Math.min(printer.printerIndex(), printers.length - 1)
        routePrint = printer.getIsRoutePrint()
    }
    function save() {
        list.btnScanMedia()
        mediaDialog.listModel = list.mediaDirs
        mediaDialog.clearSelection()
        mediaDialog.open()
    }

    color: styles.sideWidget.colorBackground
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    Connections {
        target: page.printer
        function onPrinterListChanged() { page.refresh() }
        function onDocumentChanged() { page.routePrint = page.printer.getIsRoutePrint() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        Rectangle {
            objectName: "previewFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "white"
            border.color: styles.controls.colorBorder
            // The web engine is started only while the preview is shown.
            Loader {
                id: preview
                objectName: "previewLoader"
                anchors.fill: parent
                anchors.margins: 1
                active: page.visible && !!page.printer
                source: "RoutePrintPreview.qml"
                onLoaded: item.html = Qt.binding(function() { return page.printer.document })
            }
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.printer }
        RowLayout {
            Layout.fillWidth: true
            enabled: !page.printing
            BusyIndicatorRoute { running: page.printing }
            ComboBoxZintra {
                id: choice
                objectName: "printers"
                Layout.preferredWidth: 220 * sdkView.sf
                autoWidth: false
                model: page.printers
                onActivated: page.printer.onPrinterChanged(index)
            }
            ButtonZintra {
                objectName: "update"; text: qsTr("Update"); enabled: !!page.printer
                onClicked: page.printer.updatePrinterLists()
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "print"
                text: choice.currentIndex === 0 ? qsTr("Save") : qsTr("Print")
                enabled: !!page.printer && !!page.list
                onClicked: {
                    if (choice.currentIndex === 0)
                        page.save()
                    else
                        page.printer.onPrintClicked()
                }
            }
            ButtonZintra {
                objectName: "settings"; text: qsTr("Settings"); visible: page.routePrint
                onClicked: page.requestWidgetMode(10)
            }
            ButtonZintra {
                objectName: "back"; text: qsTr("Back")
                onClicked: {
                    var mode = page.printer ? page.printer.prevMode : 0
                    page.requestWidgetMode(mode >= 0 ? mode : 0)
                    if (page.printer)
                        page.printer.cleanup()
                }
            }
        }
    }

    ListDialog {
        id: mediaDialog
        objectName: "mediaDialog"
        title: qsTr("Choose device to save to:")
        applyText: qsTr("Save")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            page.printer.mediaIndex = selectedItems[0]
            page.printer.onPrintClicked()
        }
        onCancel: close()
    }
}
