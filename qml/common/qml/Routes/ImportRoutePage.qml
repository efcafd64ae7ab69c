import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// Route files on removable media (route widget mode 2): "Find routes" searches every medium,
// the list grows while it runs, "Import" stores the chosen file as a new route.
Rectangle {
    id: page

    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    property bool searching: false
    property var found: list ? list.importRoutePathes : []
    signal requestWidgetMode(int mode)

    color: styles.sideWidget.colorBackground

    Connections {
        target: page.list
        ignoreUnknownSignals: true
        function onStartImportRoutesSearching() { page.searching = true; files.currentIndex = -1 }
        function onStopImportRoutesSearching() { page.searching = false }
        function onImportRoutePathesChanged(paths) {
            // The list only grows during a search: the chosen line stays where it is.
            var kept = files.currentIndex
            page.found = paths
            files.currentIndex = kept < paths.length ? kept : -1
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        RowLayout {
            Layout.fillWidth: true
            LabelZintra { Layout.fillWidth: true; text: qsTr("Route files") }
            BusyIndicatorRoute { running: page.searching }
        }
        ListViewZintra {
            id: files
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            enabled: !page.searching
            currentIndex: -1
            model: page.found
            delegate: Rectangle {
                width: files.width
                height: 24 * sdkView.sf
                color: index === files.currentIndex ? styles.controls.colorBackgroundHighlighted : "transparent"
                LabelZintra {
                    anchors.fill: parent
                    anchors.leftMargin: 4 * sdkView.sf
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideMiddle
                    text: modelData
                }
                TapArea { anchors.fill: parent; onTapped: files.currentIndex = index }
                SelectionFrame { visible: index === files.currentIndex }
            }
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.list }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            enabled: !page.searching
            ButtonZintra {
                objectName: "find"; text: qsTr("Find routes"); enabled: !!page.list
                onClicked: page.list.btnScanRoutesClicked()
            }
            ButtonZintra {
                objectName: "import"; text: qsTr("Import"); enabled: !!page.list && files.currentIndex >= 0
                onClicked: page.list.btnImportRouteClicked(files.currentIndex)
            }
            ButtonZintra {
                objectName: "cancel"; text: qsTr("Cancel")
                onClicked: {
                    page.requestWidgetMode(0)
                    if (page.list)
                        page.list.btnCancelScanRoutesClicked()
                }
            }
        }
    }
}
