import QtQuick 2.15
import ".."
import "../Controls"

// Date (and time) range picker: two month calendars one month apart, a start and a stop clock,
// the labels of the chosen range and "Clear", "Apply", "Cancel". Apply needs both days (one in
// single mode) and, on one day with times, a start not after the stop.
Rectangle {
    id: root

    property bool isTime: false
    property bool isRangePicker: true
    property bool isTwoCalendars: true
    property bool isTimeAlwaysOn: false
    property var startDate: null
    property var stopDate: null
    property string startTimeString: "00:01"
    property string stopTimeString: "23:59"
    readonly property string startDateString: startDate ? Qt.formatDate(startDate, "dd.MM.yyyy") : ""
    readonly property string stopDateString: stopDate ? Qt.formatDate(stopDate, "dd.MM.yyyy") : ""
    readonly property real startSecondsSinceEpoch: seconds(startDate, startTimeString)
    readonly property real stopSecondsSinceEpoch: seconds(stopDate, stopTimeString)
    readonly property bool timesShown: isTime || isTimeAlwaysOn
    readonly property bool acceptable: {
        if (!startDate || (isRangePicker && !stopDate))
            return false
        if (timesShown && isRangePicker && sameDay(startDate, stopDate))
            return minutesOf(startTimeString) <= minutesOf(stopTimeString)
        return true
    }
    property int leftYear: new Date().getFullYear()
    property int leftMonth: new Date().getMonth()
    readonly property int rightYear: leftMonth === 11 ? leftYear + 1 : leftYear
    readonly property int rightMonth: (leftMonth + 1) % 12
    // Which end the next click changes: 0 the start, 1 the stop.
    readonly property int changing: startDate && !stopDate && isRangePicker ? 1 : 0
    signal acceptClick(real start, real stop)
    signal cancelClick()
    signal clearPressed()

    function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function sameDay(a, b) { return a && b && dayOnly(a).getTime() === dayOnly(b).getTime() }
    function minutesOf(text) {
        var parts = String(text).split(":")
        return parseInt(parts[0], 10) * 60 + parseInt(parts[1] || "0", 10)
    }
    function seconds(date, time) {
        if (!date)
            return 0
        var parts = String(time).split(":")
        var h = timesShown ? parseInt(parts[0], 10) || 0 : 0
        var m = timesShown ? parseInt(parts[1], 10) || 0 : 0
        return Math.floor(new Date(date.getFullYear(), date.getMonth(), date.getDate(), h, m).getTime() / 1000)
    }
    function parseDate(text) {
        var parts = String(text).split(".")
        if (parts.length !== 3)
            return null
        var d = new Date(parseInt(parts[2], 10), parseInt(parts[1], 10) - 1, parseInt(parts[0], 10))
        return isNaN(d.getTime()) ? null : d
    }
    function showMonthOf(date) {
        if (!date)
            return
        leftYear = date.getFullYear()
        leftMonth = date.getMonth()
    }
    function setStartDateFromString(dateText, timeText) {
        startDate = parseDate(dateText)
        startTimeString = timeText ? timeText : "00:01"
        showMonthOf(startDate)
    }
    function setStopDateFromString(dateText, timeText) {
        stopDate = parseDate(dateText)
        stopTimeString = timeText ? timeText : "23:59"
    }
    function setStartDateTime(date) {
        startDate = dayOnly(date)
        startTimeString = Qt.formatTime(date, "hh:mm")
        showMonthOf(startDate)
    }
    function setStopDateTime(date) {
        stopDate = dayOnly(date)
        stopTimeString = Qt.formatTime(date, "hh:mm")
    }
    function clear() {
        startDate = null
        stopDate = null
        startTimeString = "00:01"
        stopTimeString = "23:59"
    }
    function chooseDay(date, inMonth) {
        if (!inMonth)
            return
        var day = dayOnly(date)
        if (!isRangePicker) {
            startDate = day
            stopDate = day
        } else if (!startDate || (startDate && stopDate)) {
            startDate = day
            stopDate = null
        } else if (day.getTime() >= startDate.getTime()) {
            stopDate = day
        } else {
            startDate = day
            stopDate = null
        }
    }
    function moveMonths(delta) {
        var m = leftMonth + delta
        leftYear += Math.floor(m / 12)
        leftMonth = ((m % 12) + 12) % 12
    }
    function colorOf(date) {
        var t = dayOnly(date).getTime()
        if ((startDate && t === startDate.getTime()) || (stopDate && t === stopDate.getTime()))
            return styles.calendarWidget.colorSelectedBackground
        if (startDate && stopDate && t > startDate.getTime() && t < stopDate.getTime())
            return styles.calendarWidget.colorBetweenBackground
        return "transparent"
    }

    // The clocks show the times set from outside.
    onStartTimeStringChanged: startClock.setTimeString(startTimeString)
    onStopTimeStringChanged: stopClock.setTimeString(stopTimeString)
    Component.onCompleted: {
        startClock.setTimeString(startTimeString)
        stopClock.setTimeString(stopTimeString)
    }

    implicitWidth: content.implicitWidth + 16 * sdkView.sf
    implicitHeight: content.implicitHeight + 16 * sdkView.sf
    color: styles.calendarWidget.colorBackground
    border.width: 1
    border.color: styles.calendarWidget.colorBorder

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 6 * sdkView.sf
        Row {
            spacing: 12 * sdkView.sf
            Repeater {
                model: root.isTwoCalendars ? 2 : 1
                Column {
                    spacing: 4 * sdkView.sf
                    MonthBar {
                        width: view.width
                        year: index === 0 ? root.leftYear : root.rightYear
                        month: index === 0 ? root.leftMonth : root.rightMonth
                        onMoved: root.moveMonths((year - (index === 0 ? root.leftYear : root.rightYear)) * 12
                                                 + month - (index === 0 ? root.leftMonth : root.rightMonth))
                    }
                    Item {
                        width: view.width
                        height: view.height
                        MonthView {
                            id: view
                            objectName: "monthView" + index
                            width: 7 * Math.max(30 * sdkView.sf, styles.touchTarget)
                            height: implicitHeight
                            year: index === 0 ? root.leftYear : root.rightYear
                            month: index === 0 ? root.leftMonth : root.rightMonth
                            dayColor: function(date) { return root.colorOf(date) }
                            onDayClicked: root.chooseDay(date, inMonth)
                        }
                        // The end the next click changes.
                        Repeater {
                            model: 42
                            Rectangle {
                                readonly property date day: view.cellDate(index)
                                readonly property bool mark: day.getMonth() === view.month
                                    && ((root.changing === 0 && root.startDate && root.sameDay(day, root.startDate))
                                        || (root.changing === 1 && root.stopDate && root.sameDay(day, root.stopDate)))
                                visible: mark
                                x: (index % 7) * view.cellWidth
                                y: view.cellHeight * Math.floor(index / 7) + 22 * sdkView.sf
                                width: view.cellWidth
                                height: view.cellHeight
                                color: "transparent"
                                border.width: 2
                                border.color: root.changing === 0 ? "#56ff49" : "#fe8336"
                            }
                        }
                    }
                }
            }
            ClockDial {
                id: startClock
                objectName: "startClock"
                visible: root.timesShown
                onTimeChosen: root.startTimeString = timeString
            }
            ClockDial {
                id: stopClock
                objectName: "stopClock"
                visible: root.timesShown && root.isRangePicker
                onTimeChosen: root.stopTimeString = timeString
            }
        }
        Row {
            spacing: 16 * sdkView.sf
            LabelZintra {
                objectName: "startLabel"
                text: (root.isRangePicker ? qsTranslate("Calendars", "From ") : "")
                      + (root.startDate ? root.startDateString : "-")
                      + (root.timesShown && root.startDate ? " " + root.startTimeString : "")
            }
            LabelZintra {
                objectName: "stopLabel"
                visible: root.isRangePicker
                text: qsTranslate("Calendars", "to ") + (root.stopDate ? root.stopDateString : "-")
                      + (root.timesShown && root.stopDate ? " " + root.stopTimeString : "")
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8 * sdkView.sf
            ButtonZintra {
                objectName: "clearButton"
                text: qsTranslate("Calendars", "Clear")
                onClicked: {
                    root.clear()
                    root.clearPressed()
                }
            }
            ButtonZintra {
                objectName: "applyButton"
                text: qsTranslate("Calendars", "Apply")
                enabled: root.acceptable
                onClicked: root.acceptClick(root.startSecondsSinceEpoch, root.stopSecondsSinceEpoch)
            }
            ButtonZintra {
                objectName: "cancelButton"
                text: qsTranslate("Calendars", "Cancel")
                onClicked: root.cancelClick()
            }
        }
    }
}
