import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The route chosen on the list written to a removable medium (route widget mode 3).
Rectangle {
    id: page

    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    readonly property int routeRow: list ? list.exportRouteId : -1
    signal requestWidgetMode(int mode)

    color: styles.sideWidget.colorBackground
    onVisibleChanged: if (visible && list) list.btnScanMedia()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        LabelZintra {
            objectName: "title"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: qsTr("Export route") + " " + (page.list && page.routeRow >= 0 && page.visible
                                               ? page.list.getRouteNameByIndex(page.routeRow) : "")
        }
        ListViewZintra {
            id: media
            objectName: "mediaList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: -1
            model: page.list ? page.list.mediaDirs : []
            delegate: Rectangle {
                width: media.width
                height: 24 * sdkView.sf
                color: index === media.currentIndex ? styles.controls.colorBackgroundHighlighted : "transparent"
                LabelZintra {
                    anchors.fill: parent
                    anchors.leftMargin: 4 * sdkView.sf
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideMiddle
                    text: modelData
                }
                TapArea { anchors.fill: parent; onTapped: media.currentIndex = index }
                SelectionFrame { visible: index === media.currentIndex }
            }
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.list }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra {
                objectName: "findMedia"; text: qsTr("Find media device"); enabled: !!page.list
                onClicked: page.list.btnScanMedia()
            }
            ButtonZintra {
                objectName: "export"; text: qsTr("Export")
                enabled: !!page.list && media.currentIndex >= 0 && page.routeRow >= 0
                onClicked: page.list.btnExportRouteClicked(media.currentIndex, page.routeRow)
            }
            ButtonZintra { objectName: "cancel"; text: qsTr("Cancel"); onClicked: page.requestWidgetMode(0) }
        }
    }
}
