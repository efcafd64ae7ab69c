import QtQuick 2.15
import "../Controls"
import ".."

// Date choice: a read-only date field (today at first) that opens a calendar; its Apply or a
// double click writes the date back.
DialogBlank {
    id: root

    property string title: ""
    property string applyText: qsTranslate("RangePickerDialog", "Apply")
    property real secondsSinceEpoche: 0
    property alias rangeLabel: field.text
    property var calendar: null
    signal apply()
    signal cancel()

    function takeDate(cal) {
        field.text = cal.stringDateSelected
        secondsSinceEpoche = cal.getSecondsScienceEpoch()
        closeCalendar()
    }
    function closeCalendar() {
        if (calendar) {
            sdkView.closeComponentAsModal(calendar)
            calendar = null
        }
    }
    function openCalendar() {
        closeCalendar()
        calendar = sdkView.openComponentAsModal(calendarComponent)
        if (calendar)
            calendar.setDateFromString(field.text)
    }

    Component.onCompleted: {
        var now = new Date()
        field.text = Qt.formatDate(now, "dd.MM.yyyy")
        secondsSinceEpoche = Math.floor(new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime() / 1000)
    }
    Component.onDestruction: closeCalendar()

    Component {
        id: calendarComponent
        CalendarZintra {
            id: cal
            anchors.centerIn: parent
            onAcceptClick: root.takeDate(cal)
            onDoubleClick: root.takeDate(cal)
            onCancelClick: root.closeCalendar()
        }
    }

    Column {
        width: parent.width
        spacing: 12 * sdkView.sf
        DialogTitle {
            text: root.title
        }
        TextEditZintra {
            id: field
            objectName: "rangeLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            readOnly: true
            horizontalAlignment: TextInput.AlignHCenter
            MouseArea {
                anchors.fill: parent
                onClicked: root.openCalendar()
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "applyButton"
                text: root.applyText
                onClicked: root.apply()
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                text: qsTranslate("RangePickerDialog", "Cancel")
                onClicked: root.cancel()
            }
        }
    }
}
