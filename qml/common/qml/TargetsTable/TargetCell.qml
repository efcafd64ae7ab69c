import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// A cell of the targets table, kept apart from the next column. Its row's face (the table's
// `rowMark`) and a chosen row's frame lie under it: a face of the cell's own would hide them.
TableColumnDelegateZintra {
    // The face of the row of a target behind a standing alert, undefined for any other: the
    // text reads on it.
    property var face: undefined

    rightPadding: 8 * sdkView.sf
    color: face !== undefined ? styles.textOn(face)
                              : selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
    // A text cut short by its column names itself whole under the pointer.
    ToolTip.visible: hover.hovered && truncated
    ToolTip.text: text
    ToolTip.delay: 500
    HoverHandler { id: hover }
}
