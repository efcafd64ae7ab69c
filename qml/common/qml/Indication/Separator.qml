import QtQuick 2.15

// A line between two groups of a panel: upright in the row, across in the column.
Rectangle {
    property bool across: false
    property real length: 40 * sdkView.sf
    width: across ? length : Math.max(1, sdkView.sf)
    height: across ? Math.max(1, sdkView.sf) : length
    color: styles.indicationWidget.colorBorder
}
