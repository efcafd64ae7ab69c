import QtQuick 2.15
import "qrc:/common/qml/Components"

// A table cell that tells a click and a double click on its row.
TableColumnDelegateZintra {
    id: cell

    signal rowClicked(int row)
    signal rowDoubleClicked(int row)

    MouseArea {
        anchors.fill: parent
        onClicked: cell.rowClicked(styleData.row)
        onDoubleClicked: cell.rowDoubleClicked(styleData.row)
    }
}
