import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components/Controls"

// A column header of the logbook tables that explains its abbreviation (`tooltips`: the
// tooltip controller's abbreviation per column, -1 for none) while hovered.
Rectangle {
    id: cell

    property var tooltips: []
    readonly property int column: styleData.column
    // The view's own header area takes the hover: it tells the cell through styleData.
    readonly property bool hovered: styleData.containsMouse === true

    height: 32 * sdkView.sf
    color: styles.tableWidget.colorHeaderBackground

    AbbreviationText {
        id: abbreviation
        tooltipId: cell.column >= 0 && cell.column < cell.tooltips.length ? cell.tooltips[cell.column] : -1
    }
    Text {
        anchors.fill: parent
        anchors.leftMargin: 4 * sdkView.sf
        anchors.rightMargin: 4 * sdkView.sf
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: styleData.textAlignment
        text: styleData.value !== undefined ? styleData.value : ""
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 16 * sdkView.sf
        color: styles.tableWidget.colorHeaderText
    }
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 4 * sdkView.sf
        width: 2
        color: styles.tableWidget.colorHeaderSeparator
    }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}
