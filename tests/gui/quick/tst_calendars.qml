import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/RangePicker"

Item {
    id: page
    width: 1000
    height: 700

    Component { id: calendarComponent; CalendarZintra {} }
    Component { id: pickerComponent; Calendars {} }

    TestCase {
        name: "Calendars"
        when: windowShown

        function localMidnight(y, m, d) { return Math.floor(new Date(y, m, d).getTime() / 1000) }

        function test_monthView() {
            var cal = createTemporaryObject(calendarComponent, page)
            cal.setDate(15, 1, 2024)  // February 2024 starts on a Thursday
            var view = findChild(cal, "monthView")
            compare(view.cellDate(0).getDate(), 29)  // Monday 29 January
            compare(view.cellDate(3).getDate(), 1)
            compare(view.locale.name, "en_GB")
            // A greyed day of the next month cannot be chosen.
            var before = cal.stringDateSelected
            view.dayClicked(new Date(2024, 2, 1), false)
            compare(cal.stringDateSelected, before)
            mouseClick(findChild(view, "day29"))
            compare(cal.stringDateSelected, "29.02.2024")
            compare(cal.getSecondsScienceEpoch(), localMidnight(2024, 1, 29))
        }

        function test_doubleClickWithin300ms() {
            var cal = createTemporaryObject(calendarComponent, page)
            cal.setDate(10, 4, 2025)
            var doubles = 0
            cal.doubleClick.connect(function() { ++doubles })
            // Two clicks on one day at once, however busy the machine, then one 400 ms later.
            var view = findChild(cal, "monthView")
            view.dayClicked(new Date(2025, 4, 12), true)
            view.dayClicked(new Date(2025, 4, 12), true)
            compare(doubles, 1)
            view.dayClicked(new Date(2025, 4, 12), true)
            cal.lastClick -= 400
            view.dayClicked(new Date(2025, 4, 12), true)
            compare(doubles, 1)
            // A second click on another day is no double click.
            view.dayClicked(new Date(2025, 4, 13), true)
            compare(doubles, 1)
        }

        function test_timeAndMinimum() {
            var cal = createTemporaryObject(calendarComponent, page, { isTime: true })
            cal.setDate(3, 6, 2025)
            cal.setTime(14, 30)
            compare(cal.getSecondsScienceEpoch(), localMidnight(2025, 6, 3) + 14 * 3600 + 30 * 60)
            cal.minDateSeconds = localMidnight(2025, 6, 3) + 15 * 3600
            verify(!cal.goodDate)
            verify(!findChild(cal, "applyButton").enabled)
            cal.setTime(15, 0)
            verify(cal.goodDate)
            cal.minDateSeconds = 0
            verify(cal.goodDate)
            verify(cal.setDateFromString("31.12.1999"))
            compare(cal.stringDateSelected, "31.12.1999")
            verify(!cal.setDateFromString("31.02.2020"))
        }

        function test_yearsFrom1990To3000() {
            var cal = createTemporaryObject(calendarComponent, page)
            var year = findChild(cal, "yearBox")
            compare(year.from, 1990)
            compare(year.to, 3000)
            cal.setDate(1, 0, 1990)
            mouseClick(findChild(cal, "previousMonth"))
            compare(cal.shownYear, 1990)
            compare(cal.shownMonth, 0)
        }

        // Range picker
        function test_rangeClicks() {
            var picker = createTemporaryObject(pickerComponent, page)
            picker.leftYear = 2025
            picker.leftMonth = 2
            compare(picker.rightMonth, 3)
            compare(findChild(picker, "startLabel").text, "From -")
            compare(findChild(picker, "stopLabel").text, "to -")
            picker.chooseDay(new Date(2025, 2, 10), true)
            verify(!picker.acceptable)  // only a start
            picker.chooseDay(new Date(2025, 3, 2), true)
            verify(picker.acceptable)
            compare(findChild(picker, "startLabel").text, "From 10.03.2025")
            compare(findChild(picker, "stopLabel").text, "to 02.04.2025")
            // Both set: the next click starts over.
            picker.chooseDay(new Date(2025, 2, 20), true)
            compare(picker.startDateString, "20.03.2025")
            compare(picker.stopDateString, "")
            // A day before the start becomes the start.
            picker.chooseDay(new Date(2025, 2, 5), true)
            compare(picker.startDateString, "05.03.2025")
            compare(picker.stopDateString, "")
            // Days of neighbouring months are ignored.
            picker.chooseDay(new Date(2025, 4, 1), false)
            compare(picker.stopDateString, "")
        }

        function test_rangeTimesAndApply() {
            var picker = createTemporaryObject(pickerComponent, page, { isTime: true })
            compare(picker.startTimeString, "00:01")
            compare(picker.stopTimeString, "23:59")
            picker.setStartDateFromString("07.05.2025", "")
            picker.setStopDateFromString("07.05.2025", "")
            compare(picker.startTimeString, "00:01")
            compare(picker.stopTimeString, "23:59")
            verify(picker.acceptable)
            picker.startTimeString = "18:00"
            picker.stopTimeString = "09:00"
            verify(!picker.acceptable)
            verify(!findChild(picker, "applyButton").enabled)
            picker.stopTimeString = "18:00"
            verify(picker.acceptable)
            var accepted = []
            picker.acceptClick.connect(function(start, stop) { accepted = [start, stop] })
            mouseClick(findChild(picker, "applyButton"))
            compare(accepted, [localMidnight(2025, 4, 7) + 18 * 3600, localMidnight(2025, 4, 7) + 18 * 3600])
            var cleared = 0
            picker.clearPressed.connect(function() { ++cleared })
            mouseClick(findChild(picker, "clearButton"))
            compare(cleared, 1)
            verify(!picker.acceptable)
        }

        function test_singleMode() {
            var picker = createTemporaryObject(pickerComponent, page, { isRangePicker: false })
            picker.chooseDay(new Date(2025, 0, 9), true)
            compare(picker.startDateString, "09.01.2025")
            compare(picker.stopDateString, "09.01.2025")
            verify(picker.acceptable)
            compare(findChild(picker, "startLabel").text, "09.01.2025")
        }

        function test_monthsMoveTogether() {
            var picker = createTemporaryObject(pickerComponent, page)
            picker.leftYear = 2025
            picker.leftMonth = 11
            compare(picker.rightYear, 2026)
            compare(picker.rightMonth, 0)
            picker.moveMonths(1)
            compare(picker.leftYear, 2026)
            compare(picker.leftMonth, 0)
            compare(picker.rightMonth, 1)
        }
    }
}
