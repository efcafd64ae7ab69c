import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.15 as Q
import "../Controls"
import ".."

// Table style: header 32 high (a finger's 9 mm on a touch screen) with bold 16 captions and
// 2-pixel separators (none after the last column), the sorted column's arrow at the top of its
// caption (up ascending, 18 wide, 0.6 of a finger on a touch screen), zebra rows, 12 wide scroll
// bars (a finger's 9 mm on a touch screen) whose handles a finger can drag.
TableViewStyle {
    id: style

    backgroundColor: styles.tableWidget.colorBackground
    alternateBackgroundColor: styles.tableWidget.colorRowBackgroundFirst
    textColor: styles.tableWidget.colorText
    highlightedTextColor: styles.tableWidget.colorTextHighlighted
    activateItemOnSingleClick: false
    frame: Item {}
    corner: Item {}
    // A finger's 9 mm across on a touch screen, and the handle never shorter.
    minimumHandleLength: Math.max(30, styles.touchTarget)
    scrollBarBackground: Rectangle {
        implicitWidth: Math.max(12 * sdkView.sf, styles.touchTarget)
        implicitHeight: Math.max(12 * sdkView.sf, styles.touchTarget)
        color: styles.tableWidget.colorScrollBackground
    }
    handle: Item {
        implicitWidth: Math.max(12 * sdkView.sf, styles.touchTarget)
        implicitHeight: Math.max(12 * sdkView.sf, styles.touchTarget)
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: styleData.pressed ? styles.tableWidget.colorScrollHandlePressed : styles.tableWidget.colorScrollHandle
        }
    }
    incrementControl: Item {}
    decrementControl: Item {}
    headerDelegate: Rectangle {
        height: Math.max(32 * sdkView.sf, styles.touchTarget)
        color: styles.tableWidget.colorHeaderBackground
        // A caption cut short by a narrow column names itself whole under the pointer.
        Q.ToolTip.visible: styleData.containsMouse && caption.truncated
        Q.ToolTip.text: caption.text
        Q.ToolTip.delay: 500
        Text {
            id: caption
            anchors.fill: parent
            // Below the arrow's point.
            anchors.topMargin: arrow.height / 2
            anchors.leftMargin: 4 * sdkView.sf
            anchors.rightMargin: 4 * sdkView.sf
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: styleData.textAlignment
            text: styleData.value !== undefined ? styleData.value : ""
            elide: Text.ElideRight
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
            visible: control && styleData.column >= 0 && styleData.column < control.columnCount - 1
            color: styles.tableWidget.colorHeaderSeparator
        }
        // Above the caption's capitals, so that no caption gives up room for it; drawn, not a
        // glyph, so that no font has to have it.
        Item {
            id: arrow
            objectName: "sortArrow"
            readonly property bool ascending: control && control.sortIndicatorOrder === Qt.AscendingOrder
            anchors.horizontalCenter: parent.horizontalCenter
            y: 1 * sdkView.sf
            width: Math.round(Math.max(18 * sdkView.sf, styles.touchTarget * 0.6))
            height: Math.round(width / 2)
            clip: true
            visible: control && control.sortIndicatorVisible && styleData.column === control.sortIndicatorColumn
            // A square turned on its corner, half shown: the half that points the way.
            Rectangle {
                width: parent.width / Math.SQRT2
                height: width
                x: (parent.width - width) / 2
                y: (parent.ascending ? parent.height : 0) - height / 2
                rotation: 45
                antialiasing: true
                color: styles.tableWidget.colorHeaderText
            }
        }
    }
    // A row is what a finger touches: 9 mm on a touch screen.
    rowDelegate: Rectangle {
        id: rowFace
        objectName: "tableRow"
        height: Math.max(30 * sdkView.sf, styles.touchTarget)
        color: styleData.selected ? styles.tableWidget.colorRowBackgroundHighlighted
                                  : styleData.alternate ? styles.tableWidget.colorRowBackgroundFirst
                                                        : styles.tableWidget.colorRowBackgroundSecond
        SelectionFrame {
            visible: styleData.selected
            rowFace: rowFace
        }
    }
}
