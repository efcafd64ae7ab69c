import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// The text file an attribute names, read-only.
ScrollView {
    id: root
    objectName: "objectInfoText"
    clip: true
    TextAreaZintra {
        objectName: "objectInfoTextArea"
        readOnly: true
        wrapMode: TextEdit.Wrap
        text: typeof ObjectTableModel !== "undefined" ? ObjectTableModel.textFile : ""
    }
}
