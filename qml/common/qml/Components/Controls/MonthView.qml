import QtQuick 2.15

// The days of one month in weeks from Monday ("en_GB"), with the neighbouring months' days
// greyed. The owner colours the days through `dayColor` and `dayTextBold`.
Item {
    id: root

    property int year: new Date().getFullYear()
    property int month: new Date().getMonth()
    property var dayColor: function(date) { return "transparent" }
    property var dayTextBold: function(date) { return false }
    readonly property real cellWidth: width / 7
    readonly property real cellHeight: (height - header.height) / 6
    readonly property var locale: Qt.locale("en_GB")
    signal dayClicked(date date, bool inMonth)

    // The first cell: the Monday on or before the first of the month.
    function firstCellDate() {
        var first = new Date(year, month, 1)
        var shift = (first.getDay() + 6) % 7
        return new Date(year, month, 1 - shift)
    }
    function cellDate(index) {
        var d = firstCellDate()
        return new Date(d.getFullYear(), d.getMonth(), d.getDate() + index)
    }
    function isToday(date) {
        var now = new Date()
        return date.getFullYear() === now.getFullYear() && date.getMonth() === now.getMonth()
               && date.getDate() === now.getDate()
    }

    // A day is touched: 9 mm across on a touch screen.
    implicitWidth: 7 * Math.max(32 * sdkView.sf, styles.touchTarget)
    implicitHeight: header.height + 6 * Math.max(26 * sdkView.sf, styles.touchTarget)

    Row {
        id: header
        height: 22 * sdkView.sf
        Repeater {
            model: 7
            Text {
                width: root.cellWidth
                height: header.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.locale.dayName((index + 1) % 7, Locale.ShortFormat)
                font.family: fontBold.name
                font.bold: true
                font.pixelSize: 12 * sdkView.sf
                color: styles.calendarWidget.colorHeaderText
            }
        }
    }
    Grid {
        anchors.top: header.bottom
        columns: 7
        Repeater {
            model: 42
            Rectangle {
                id: cell
                readonly property date day: root.cellDate(index)
                readonly property bool inMonth: day.getMonth() === root.month
                objectName: inMonth ? "day" + day.getDate() : "otherDay"
                // A neighbouring month's day is greyed and cannot be chosen.
                enabled: inMonth
                width: root.cellWidth
                height: root.cellHeight
                color: !inMonth ? "transparent"
                       : root.isToday(day) && root.dayColor(day) === "transparent"
                         ? styles.calendarWidget.colorNowDateBackground
                         : area.containsMouse && root.dayColor(day) === "transparent"
                           ? styles.calendarWidget.colorDayBackgroundHovered : root.dayColor(day)
                radius: 2 * sdkView.sf
                Text {
                    anchors.centerIn: parent
                    text: cell.day.getDate()
                    font.family: fontSemiBold.name
                    font.bold: cell.inMonth && (root.isToday(cell.day) || root.dayTextBold(cell.day))
                    font.pixelSize: 13 * sdkView.sf
                    // A chosen day's face is the selection colour: its own text colour there.
                    color: !cell.inMonth ? styles.calendarWidget.colorDayTextDisabled
                           : Qt.colorEqual(cell.color, styles.calendarWidget.colorSelectedBackground)
                             ? styles.calendarWidget.colorSelectedText : styles.calendarWidget.colorDayText
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.dayClicked(cell.day, cell.inMonth)
                }
            }
        }
    }
}
