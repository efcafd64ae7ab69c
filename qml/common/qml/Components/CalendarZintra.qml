import QtQuick 2.15
import "Controls"
import "RangePicker"

// Month calendar for one date, optionally with a time of day (`isTime`). A click chooses a
// day of the shown month, a second click within 300 ms is a double click. The chosen day reads
// back as seconds since the epoch of its local midnight, or of the chosen local time.
Rectangle {
    id: root

    property bool isTime: false
    property bool bottomBarVisible: true
    property date selectedDate: new Date()
    readonly property string stringDateSelected: Qt.formatDate(selectedDate, "dd.MM.yyyy")
    property int shownYear: selectedDate.getFullYear()
    property int shownMonth: selectedDate.getMonth()
    property real minDateSeconds: 0
    readonly property bool goodDate: minDateSeconds === 0 || getSecondsScienceEpoch() >= minDateSeconds
    property alias hours: clock.hours
    property alias minutes: clock.minutes
    signal acceptClick()
    signal cancelClick()
    signal doubleClick()

    function setDate(day, month, year) {
        selectedDate = new Date(year, month, day)
        shownYear = year
        shownMonth = month
    }
    function setTime(h, m) {
        clock.hours = h
        clock.minutes = m
    }
    function setDateFromString(text) {
        var parts = String(text).split(".")
        if (parts.length !== 3)
            return false
        var d = parseInt(parts[0], 10), m = parseInt(parts[1], 10) - 1, y = parseInt(parts[2], 10)
        var date = new Date(y, m, d)
        if (isNaN(d) || isNaN(m) || isNaN(y) || date.getDate() !== d || date.getMonth() !== m)
            return false
        setDate(d, m, y)
        return true
    }
    function clear() {
        var now = new Date()
        setDate(now.getDate(), now.getMonth(), now.getFullYear())
        setTime(0, 0)
        clock.reset()
    }
    // Local midnight of the chosen day, plus the chosen time with `isTime`.
    function getSecondsScienceEpoch() {
        var d = new Date(selectedDate.getFullYear(), selectedDate.getMonth(), selectedDate.getDate(),
                         isTime ? clock.hours : 0, isTime ? clock.minutes : 0, 0, 0)
        return Math.floor(d.getTime() / 1000)
    }

    implicitWidth: column.implicitWidth + 16 * sdkView.sf
    implicitHeight: column.implicitHeight + 16 * sdkView.sf
    color: styles.calendarWidget.colorBackground
    border.width: 1
    border.color: styles.calendarWidget.colorBorder

    // When the chosen day was last clicked (ms), for the double click within 300 ms.
    property real lastClick: 0
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 6 * sdkView.sf
        Row {
            spacing: 10 * sdkView.sf
            Column {
                spacing: 4 * sdkView.sf
                MonthBar {
                    width: month.width
                    year: root.shownYear
                    month: root.shownMonth
                    onMoved: {
                        root.shownYear = year
                        root.shownMonth = month
                    }
                }
                MonthView {
                    id: month
                    objectName: "monthView"
                    width: implicitWidth
                    height: implicitHeight
                    year: root.shownYear
                    month: root.shownMonth
                    dayColor: function(date) {
                        return date.getFullYear() === root.selectedDate.getFullYear()
                               && date.getMonth() === root.selectedDate.getMonth()
                               && date.getDate() === root.selectedDate.getDate()
                               ? styles.calendarWidget.colorSelectedBackground : "transparent"
                    }
                    onDayClicked: {
                        if (!inMonth)
                            return
                        var same = date.getTime() === new Date(root.selectedDate.getFullYear(), root.selectedDate.getMonth(),
                                                               root.selectedDate.getDate()).getTime()
                        root.selectedDate = date
                        var now = Date.now()
                        if (same && now - root.lastClick < 300) {
                            root.lastClick = 0
                            root.doubleClick()
                        } else {
                            root.lastClick = now
                        }
                    }
                }
            }
            ClockDial {
                id: clock
                objectName: "clock"
                visible: root.isTime
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Row {
            visible: root.bottomBarVisible
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8 * sdkView.sf
            ButtonZintra {
                objectName: "clearButton"
                text: qsTranslate("CalendarZintra", "Clear")
                onClicked: root.clear()
            }
            ButtonZintra {
                objectName: "applyButton"
                text: qsTranslate("CalendarZintra", "Apply")
                enabled: root.goodDate
                onClicked: root.acceptClick()
            }
            ButtonZintra {
                objectName: "cancelButton"
                text: qsTranslate("CalendarZintra", "Cancel")
                onClicked: root.cancelClick()
            }
        }
    }
}
