import QtQuick 2.15
import QtQuick.Layouts 1.15
import Charts 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The water gauge posts page of the bottom panel: the list of posts and the water-level diagram
// of the selected one, with the ruler the operator drags across it.
PageFrame {
    id: page
    objectName: "waterpostsWidget"
    title: qsTr("Water gauge posts")

    readonly property var posts: typeof WaterpostsModel !== "undefined" ? WaterpostsModel : null
    readonly property var controller: typeof WaterpostsController !== "undefined" ? WaterpostsController : null
    readonly property string noData: qsTranslate("korvel::ecs::gui::WaterpostController", "N/D")
    property string selectedText: qsTr("Selected value: ") + noData
    property string currentText: qsTr("Current value: ") + noData

    Component.onCompleted: if (posts) posts.showWaterposts(posts.selectedPostName !== "")
    Component.onDestruction: if (posts) posts.showWaterposts(false)
    Connections {
        target: page.posts
        function onSelectedPostNameChanged(name) { page.posts.showWaterposts(name !== "") }
        function onShowInfo(info) { notice.text = info }
    }

    RowLayout {
        anchors.fill: parent
        spacing: styles.spacing

        WaterpostListPage {
            objectName: "waterpostListPage"
            Layout.preferredWidth: Math.max(220 * sdkView.sf, implicitWidth)
            Layout.fillHeight: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: styles.spacing

            RowLayout {
                spacing: styles.spacing * 3
                LabelZintra {
                    objectName: "waterpostTitle"
                    textFormat: Text.PlainText
                    text: page.posts && page.posts.selectedPostName !== ""
                          ? page.posts.selectedPostName + "  " + Qt.formatDateTime(page.posts.currentDateTime,
                                                                                   "hh:mm dd/MM/yyyy")
                          : qsTr("No post selected")
                }
                LabelZintra { objectName: "currentValue"; text: page.currentText }
                LabelZintra { objectName: "selectedValue"; text: page.selectedText }
            }

            ChartDrawer {
                id: chart
                objectName: "waterpostChart"
                Layout.fillWidth: true
                Layout.fillHeight: true
                axisX.position: ChartAxis.CUSTOM
                axisY.position: ChartAxis.MAXIMUM
                grid.gridType: ChartGrid.FULL_GRID
                grid.lineType: ChartGrid.DASHED
                chartFillType: ChartDrawer.HORIZONTAL_AXIS
                chartFillColor: styles.controls.colorButtonBackground
                // The labels stand on the page's face in its text colour, also where they lie over
                // the fill at the plot's edge.
                axisX.labelsColor: styles.bottomWidget.colorText
                axisX.labelsBackground: styles.bottomWidget.colorBackground
                axisY.labelsColor: styles.bottomWidget.colorText
                axisY.labelsBackground: styles.bottomWidget.colorBackground
                pointSize: 2
                lineWidth: 2
                onDataChanged: {
                    page.currentText = qsTr("Current value: ") + (page.controller ? page.controller.dataUpdate()
                                                                                  : page.noData)
                    page.selectedText = qsTr("Selected value: ") + page.noData
                    ruler.visible = false
                }

                Rectangle {
                    id: ruler
                    objectName: "waterpostRuler"
                    visible: false
                    width: 1
                    height: parent.height
                    color: styles.controls.colorBorder
                }
                MouseArea {
                    anchors.fill: parent
                    function follow(x) {
                        ruler.x = Math.max(0, Math.min(width - 1, x))
                        ruler.visible = true
                        page.selectedText = qsTr("Selected value: ") + (page.controller
                                                                        ? page.controller.rulerMoved(ruler.x)
                                                                        : page.noData)
                    }
                    onPressed: (mouse) => follow(mouse.x)
                    onPositionChanged: (mouse) => { if (pressed) follow(mouse.x) }
                }
            }
        }
    }
    ShowInfoZintra {
        id: notice
        objectName: "waterpostsPageNotice"
        target: page
    }
}
