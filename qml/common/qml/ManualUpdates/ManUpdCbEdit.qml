import QtQuick 2.15
import "qrc:/common/qml/Components"

// Choice values: one box per value over the allowed texts; a listed attribute's boxes start
// with "Delete", which removes that value, and an editable listed attribute can add one.
Row {
    id: root

    property var attributesModel: null
    property string attrName: ""
    property bool isEditable: true
    property bool isListed: false
    property bool isMandotary: false
    property var availableData: ({})
    property var currData: []
    // {text, value} entries of a box.
    readonly property var entries: {
        var list = isListed ? [{ text: qsTr("Delete"), value: -1 }] : []
        var texts = Object.keys(availableData)
        for (var i = 0; i < texts.length; ++i)
            list.push({ text: texts[i], value: availableData[texts[i]] })
        return list
    }

    function indexOfCode(code) {
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].value === Number(code) && entries[i].value !== -1)
                return i
        return -1
    }
    function choose(element, entry) {
        if (!attributesModel || entry < 0 || entry >= entries.length)
            return
        if (entries[entry].value === -1)
            attributesModel.removeValue(attrName, element)
        else
            attributesModel.setNewValue(attrName, element, entries[entry].value)
    }

    spacing: styles.spacing

    Repeater {
        model: root.currData.length
        ComboBoxZintra {
            objectName: "choice" + index
            width: 160 * sdkView.sf
            enabled: root.isEditable
            textRole: "text"
            model: root.entries
            currentIndex: root.indexOfCode(root.currData[index])
            onActivated: root.choose(index, currentIndex)
        }
    }
    ButtonZintra {
        objectName: "addValue"
        visible: root.isEditable && root.isListed
        text: "+"
        onClicked: root.attributesModel.addValue(root.attrName)
    }
    ButtonZintra {
        visible: !root.isMandotary && root.isEditable
        text: qsTr("Remove")
        onClicked: root.attributesModel.removeAttribute(root.attrName)
    }
}
