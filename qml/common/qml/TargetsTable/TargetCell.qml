import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// A cell of the targets table, kept apart from the next column; for a target behind a standing
// alert on its priority's colour (an alarm's, a warning's), as the alert list shows an alert.
TableColumnDelegateZintra {
    property bool dangerous: false
    // The highest priority of the alerts about the row's target.
    property int priority: 2
    readonly property color face: priority === 1 ? styles.alertMostDangerousWidget.colorWarning
                                                  : styles.alertMostDangerousWidget.colorAlarm

    rightPadding: 8 * sdkView.sf
    color: dangerous ? styles.textOn(face)
                     : selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
    background: Rectangle {
        visible: dangerous
        color: face
    }
    // A text cut short by its column names itself whole under the pointer.
    ToolTip.visible: hover.hovered && truncated
    ToolTip.text: text
    ToolTip.delay: 500
    HoverHandler { id: hover }
}
