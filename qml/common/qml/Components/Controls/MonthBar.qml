import QtQuick 2.15
import ".."

// Arrows for the previous and next month, the month's name and the year (1990 to 3000).
Item {
    id: root

    property int year: new Date().getFullYear()
    property int month: new Date().getMonth()
    readonly property var monthNames: ["January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"]
    signal moved(int year, int month)

    function step(delta) {
        var m = month + delta
        var y = year + Math.floor(m / 12)
        m = ((m % 12) + 12) % 12
        if (y < 1990 || y > 3000)
            return
        moved(y, m)
    }

    implicitHeight: 28 * sdkView.sf
    implicitWidth: 220 * sdkView.sf

    Text {
        id: previous
        objectName: "previousMonth"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 24 * sdkView.sf
        text: "\u25c0"
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14 * sdkView.sf
        color: styles.calendarWidget.colorHeaderText
        MouseArea { anchors.fill: parent; onClicked: root.step(-1) }
    }
    Text {
        objectName: "monthName"
        anchors.left: previous.right
        anchors.right: yearBox.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: root.monthNames[root.month]
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 14 * sdkView.sf
        color: styles.calendarWidget.colorHeaderText
    }
    SpinBoxZintra {
        id: yearBox
        objectName: "yearBox"
        anchors.right: next.left
        anchors.verticalCenter: parent.verticalCenter
        decimals: 0
        from: 1990
        to: 3000
        step: 1
        wheelEnabled: false
        value: root.year
        onValueModified: root.moved(value, root.month)
    }
    Text {
        id: next
        objectName: "nextMonth"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 24 * sdkView.sf
        text: "\u25b6"
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14 * sdkView.sf
        color: styles.calendarWidget.colorHeaderText
        MouseArea { anchors.fill: parent; onClicked: root.step(1) }
    }
}
