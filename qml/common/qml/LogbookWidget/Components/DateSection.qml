import QtQuick 2.15
import "qrc:/common/qml/Components"

// The header of one date's rows in a logbook table.
Rectangle {
    property Item table: null

    width: table ? table.width : 0
    height: 24 * sdkView.sf
    color: styles.bottomWidget.colorHeader
    LabelZintra {
        anchors.verticalCenter: parent.verticalCenter
        x: 8 * sdkView.sf
        text: section
    }
}
