import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// What a route document prints (route widget mode 10): the waypoint table's columns and whether
// unnamed waypoints are left out.
Rectangle {
    id: page

    readonly property var printer: typeof PrintController !== "undefined" ? PrintController : null
    property var columns: []
    signal requestWidgetMode(int mode)

    function refresh() {
        if (!printer)
            return
        onlyNamed.checked = printer.getIsOnlyNamed()
        columns = printer.getRouteColumnList()
        for (var i = 0; i < boxes.count; ++i)
            boxes.itemAt(i).checked = printer.getColumnInclude(i)
    }
    function apply() {
        for (var i = 0; i < boxes.count; ++i)
            printer.setColumnInclude(i, boxes.itemAt(i).checked)
        printer.setIsOnlyNamed(onlyNamed.checked)
        printer.prepareRouteToPrint()
        requestWidgetMode(9)
    }

    color: styles.sideWidget.colorBackground
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        LabelZintra { objectName: "title"; text: qsTr("Print settings") }
        CheckBoxZintra { id: onlyNamed; objectName: "onlyNamed"; text: qsTr("Only named waypoints") }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            Repeater {
                id: boxes
                model: page.columns
                delegate: CheckBoxZintra {
                    objectName: "column" + index
                    text: modelData
                    checked: !!page.printer && page.printer.getColumnInclude(index)
                }
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra { objectName: "apply"; text: qsTr("Apply"); enabled: !!page.printer; onClicked: page.apply() }
            ButtonZintra { objectName: "back"; text: qsTr("Back"); onClicked: page.requestWidgetMode(9) }
        }
    }
}
