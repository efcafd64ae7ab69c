import QtQuick 2.15
import "qrc:/common/qml/Components"

// The attributes of the node opened; a double click opens an attribute's text, picture or panel.
ListViewZintra {
    id: list
    objectName: "objectInfoAttributes"

    model: typeof ObjectTableModel !== "undefined" ? ObjectTableModel : null
    clip: true
    spacing: 2 * sdkView.sf
    delegate: Rectangle {
        width: list.width
        height: Math.max(name.implicitHeight, value.implicitHeight) + 6 * sdkView.sf
        color: index % 2 ? styles.bottomWidget.colorBackground : styles.bottomWidget.colorHeader
        LabelZintra {
            id: name
            x: styles.spacing
            width: list.width * 0.35
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: model.NameRole !== undefined ? model.NameRole : ""
        }
        LabelZintra {
            id: value
            anchors.left: name.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            font.bold: false
            font.family: fontRegular.name
            text: model.ValueRole !== undefined ? model.ValueRole : ""
        }
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: ObjectTableModel.showAtt(index)
        }
    }
}
