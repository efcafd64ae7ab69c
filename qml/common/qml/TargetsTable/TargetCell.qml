import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// A cell of the targets table, kept apart from the next column; on the alarm colour for a target
// in the dangerous-target alarm, as the alert list shows an alarm.
TableColumnDelegateZintra {
    property bool dangerous: false

    rightPadding: 8 * sdkView.sf
    color: dangerous ? styles.textOn(styles.alertMostDangerousWidget.colorAlarm)
                     : selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
    background: Rectangle {
        visible: dangerous
        color: styles.alertMostDangerousWidget.colorAlarm
    }
}
