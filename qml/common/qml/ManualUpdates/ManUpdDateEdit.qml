import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// A date kept as eight digits (year, month, day) and shown as year.month.day; the calendar
// stores the day chosen.
Item {
    id: root

    property var attributesModel: null
    property string attrName: ""
    property bool isEditable: true
    property bool isListed: false
    property bool isMandotary: false
    property var availableData: ({})
    property var currData: []
    readonly property string stored: currData.length > 0 && currData[0] !== undefined ? String(currData[0]) : ""

    // "20240307" → "2024.03.07"; any other text shows empty.
    function shown(text) {
        return text.length === 8 ? text.substr(0, 4) + "." + text.substr(4, 2) + "." + text.substr(6, 2) : ""
    }
    function storedForm(date) {
        return Qt.formatDate(date, "yyyyMMdd")
    }
    function store(date) {
        if (attributesModel)
            attributesModel.setNewValue(attrName, 0, storedForm(date))
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
    id: row
    spacing: styles.spacing

    ButtonZintra {
        objectName: "dateValue"
        width: 120 * sdkView.sf
        enabled: root.isEditable
        text: root.shown(root.stored) !== "" ? root.shown(root.stored) : qsTr("Choose")
        onClicked: {
            if (root.stored.length === 8)
                calendar.setDate(Number(root.stored.substr(6, 2)), Number(root.stored.substr(4, 2)) - 1,
                                 Number(root.stored.substr(0, 4)))
            dialog.open()
        }
    }
    ButtonZintra {
        visible: !root.isMandotary && root.isEditable
        text: qsTr("Remove")
        onClicked: root.attributesModel.removeAttribute(root.attrName)
    }
    }

    DialogBlank {
        id: dialog
        objectName: "calendarDialog"
        parent: root.Window.contentItem ? root.Window.contentItem : root
        CalendarZintra {
            id: calendar
            onAcceptClick: {
                root.store(selectedDate)
                dialog.close()
            }
            onCancelClick: dialog.close()
        }
    }
}
