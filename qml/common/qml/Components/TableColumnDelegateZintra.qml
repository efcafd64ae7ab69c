import QtQuick 2.15
import QtQuick.Controls 2.15

// Cell text: semibold 14, elided, indented by 3 in the first column, in the selected colour
// on a selected row.
Label {
    property bool selected: typeof styleData !== "undefined" && styleData.selected
    property int column: typeof styleData !== "undefined" ? styleData.column : 0

    text: typeof styleData !== "undefined" && styleData.value !== undefined && styleData.value !== null
          ? styleData.value : ""
    leftPadding: column === 0 ? 3 : 0
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter
    font.family: fontSemiBold.name
    font.weight: Font.DemiBold
    font.pixelSize: 14 * sdkView.sf
    color: selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
}
