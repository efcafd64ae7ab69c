import QtQuick 2.15
import "qrc:/common/qml/Components"

// A text value (at most 50 characters), and a remove button unless the attribute is mandatory.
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

    TextEditZintra {
        objectName: "textValue"
        width: 200 * sdkView.sf
        readOnly: !root.isEditable
        maximumLength: 50
        text: root.currData.length > 0 && root.currData[0] !== undefined ? String(root.currData[0]) : ""
        onEditingFinished: if (root.attributesModel) root.attributesModel.setNewValue(root.attrName, 0, text)
    }
    ButtonZintra {
        visible: !root.isMandotary && root.isEditable
        text: qsTr("Remove")
        onClicked: root.attributesModel.removeAttribute(root.attrName)
    }
}
