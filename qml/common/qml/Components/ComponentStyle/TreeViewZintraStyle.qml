import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.15 as Q
import ".."

// Tree style: the table style's header, rows and scroll handles, with "Open_tree" and
// "Close_tree" branch pictures ("_blue" on selected rows).
TreeViewStyle {
    id: style

    readonly property string folder: "qrc:/common/images/Components/" + styles.paletteString + "/"

    backgroundColor: styles.tableWidget.colorBackground
    alternateBackgroundColor: styles.tableWidget.colorRowBackgroundFirst
    textColor: styles.tableWidget.colorText
    highlightedTextColor: styles.tableWidget.colorTextHighlighted
    activateItemOnSingleClick: false
    indentation: 20 * sdkView.sf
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
    branchDelegate: Image {
        width: 16 * sdkView.sf
        height: 16 * sdkView.sf
        fillMode: Image.PreserveAspectFit
        source: style.folder + (styleData.isExpanded ? "Open_tree" : "Close_tree")
                + (styleData.selected ? "_blue" : "") + ".png"
    }
    headerDelegate: Rectangle {
        height: 32 * sdkView.sf
        color: styles.tableWidget.colorHeaderBackground
        // A caption cut short by a narrow column names itself whole under the pointer.
        Q.ToolTip.visible: styleData.containsMouse && caption.truncated
        Q.ToolTip.text: caption.text
        Q.ToolTip.delay: 500
        Text {
            id: caption
            anchors.fill: parent
            anchors.leftMargin: 4 * sdkView.sf
            // Clear of the separator at the column's edge.
            anchors.rightMargin: 10 * sdkView.sf
            verticalAlignment: Text.AlignVCenter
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
