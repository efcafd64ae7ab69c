import QtQuick 2.15
import "qrc:/common/qml/Components"

// Numbers from 0 to 100 000 000, one box per value, and a remove button unless mandatory.
Row {
    id: root

    property var attributesModel: null
    property string attrName: ""
    property bool isEditable: true
    property bool isListed: false
    property bool isMandotary: false
    property var availableData: ({})
    property var currData: []

    spacing: styles.spacing

    Repeater {
        model: root.currData.length
        SpinBoxZintra {
            objectName: "numberValue" + index
            width: 120 * sdkView.sf
            from: 0
            to: 100000000
            decimals: 2
            editable: root.isEditable
            value: Number(root.currData[index]) || 0
            onValueModified: if (root.attributesModel) root.attributesModel.setNewValue(root.attrName, index, value)
        }
    }
    ButtonZintra {
        visible: !root.isMandotary && root.isEditable
        text: qsTr("Remove")
        onClicked: root.attributesModel.removeAttribute(root.attrName)
    }
}
