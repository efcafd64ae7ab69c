import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// A periodic date (CCYYMMDD, --MMDD or --MM) chosen in the picker; it has no remove button.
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

    function store(mask) {
        if (attributesModel)
            attributesModel.setNewValue(attrName, 0, mask)
    }

    implicitWidth: value.implicitWidth
    implicitHeight: value.implicitHeight

    ButtonZintra {
        id: value
        objectName: "periodicValue"
        width: 120 * sdkView.sf
        enabled: root.isEditable
        text: root.stored !== "" ? root.stored : qsTr("Choose")
        onClicked: {
            picker.setMask(root.stored)
            dialog.open()
        }
    }

    DialogBlank {
        id: dialog
        objectName: "periodicDialog"
        parent: root.Window.contentItem ? root.Window.contentItem : root
        PeriodicDatePicker {
            id: picker
            onAccepted: {
                root.store(mask)
                dialog.close()
            }
            onCancelled: dialog.close()
        }
    }
}
