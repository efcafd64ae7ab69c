import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// What the route check found near one waypoint (route widget mode 6); a row with positions can
// centre the chart on its hazard.
Rectangle {
    id: page

    readonly property var editor: typeof RoutesEditModel !== "undefined" ? RoutesEditModel : null
    readonly property var hazards: typeof RoutesHazardsModel !== "undefined" ? RoutesHazardsModel : null
    property int revision: 0
    readonly property string title: {
        revision
        var index = editor ? editor.getHazardsWpIndex() : -1
        return qsTr("List of hazards near WP:") + " " + (index >= 0 && editor ? editor.getWpName(index) : "")
    }
    signal requestWidgetMode(int mode)

    color: styles.sideWidget.colorBackground
    onVisibleChanged: if (visible) ++revision

    Connections {
        target: page.hazards
        ignoreUnknownSignals: true
        function onModelReset() { ++page.revision }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        LabelZintra { objectName: "title"; Layout.fillWidth: true; elide: Text.ElideRight; text: page.title }
        LabelZintra { text: qsTr("Description") }
        ListViewZintra {
            id: list
            objectName: "hazardList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.hazards
            delegate: RowLayout {
                width: list.width
                RouteTableCell { Layout.fillWidth: true; text: nameRole }
                ButtonZintra {
                    objectName: "locate"
                    visible: coordRole
                    implicitWidth: 24 * sdkView.sf
                    text: "\u25CE"
                    onClicked: page.hazards.centerMapToHazard(index)
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra {
                objectName: "settings"
                text: qsTr("Check settings")
                onClicked: { if (page.editor) page.editor.btnShowDangersClicked(-1); page.requestWidgetMode(5) }
            }
            ButtonZintra {
                objectName: "back"
                text: qsTr("Back")
                onClicked: { if (page.editor) page.editor.btnShowDangersClicked(-1); page.requestWidgetMode(1) }
            }
        }
    }
}
