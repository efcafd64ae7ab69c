import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A periodic date: a full date (CCYYMMDD, years 1970 to 2050), the same day each year (--MMDD)
// or the same month each year (--MM).
Column {
    id: root

    readonly property var modes: [qsTr("Full date"), qsTr("Definite day of the year"),
        qsTr("Definite month of the year")]
    property int mode: 0
    property int year: 2024
    property int month: 1
    property int day: 1

    signal accepted(string mask)
    signal cancelled()

    function two(n) { return (n < 10 ? "0" : "") + n }
    function daysIn(m, y) { return new Date(mode === 0 ? y : 2024, m, 0).getDate() }
    // The stored form of the chosen mode.
    function mask() {
        var d = Math.min(day, daysIn(month, year))
        if (mode === 0)
            return String(year) + two(month) + two(d)
        if (mode === 1)
            return "--" + two(month) + two(d)
        return "--" + two(month)
    }
    // Takes a stored form back into the picker; false for text of no form.
    function setMask(text) {
        text = String(text)
        var full = /^(\d{4})(\d{2})(\d{2})$/.exec(text)
        var dayOfYear = /^--(\d{2})(\d{2})$/.exec(text)
        var monthOfYear = /^--(\d{2})$/.exec(text)
        if (full) {
            mode = 0
            year = Math.max(1970, Math.min(2050, Number(full[1])))
            month = Number(full[2])
            day = Number(full[3])
        } else if (dayOfYear) {
            mode = 1
            month = Number(dayOfYear[1])
            day = Number(dayOfYear[2])
        } else if (monthOfYear) {
            mode = 2
            month = Number(monthOfYear[1])
        } else {
            return false
        }
        return true
    }

    spacing: styles.spacing

    DialogTitle { text: qsTr("Periodic date") }
    ComboBoxZintra {
        objectName: "periodicMode"
        width: 260 * sdkView.sf
        model: root.modes
        currentIndex: root.mode
        onActivated: root.mode = index
    }
    Row {
        spacing: styles.spacing
        SpinBoxZintra {
            objectName: "periodicYear"
            visible: root.mode === 0
            decimals: 0
            from: 1970
            to: 2050
            value: root.year
            onValueModified: root.year = value
        }
        SpinBoxZintra {
            objectName: "periodicMonth"
            decimals: 0
            from: 1
            to: 12
            value: root.month
            onValueModified: root.month = value
        }
        SpinBoxZintra {
            objectName: "periodicDay"
            visible: root.mode !== 2
            decimals: 0
            from: 1
            to: root.daysIn(root.month, root.year)
            value: root.day
            onValueModified: root.day = value
        }
    }
    Row {
        spacing: styles.spacing
        ButtonZintra {
            objectName: "periodicApply"
            text: qsTr("Apply")
            onClicked: root.accepted(root.mask())
        }
        ButtonZintra {
            text: qsTr("Cancel")
            onClicked: root.cancelled()
        }
    }
}
