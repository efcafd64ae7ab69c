import QtQuick 2.15
import "qrc:/common/qml/Components"

// One post of the list: a click selects it for the diagram, a double click activates it for the
// navigation widget (marked with "•").
Rectangle {
    id: row

    property var posts: null
    property int postIndex: -1
    property string name: ""
    property bool selected: false
    readonly property bool activated: posts !== null && posts.activatedIndex === postIndex
    signal picked()

    height: 24 * sdkView.sf
    color: selected ? styles.controls.colorBackgroundHighlighted : "transparent"

    LabelZintra {
        objectName: "waterpostName"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: styles.spacing
        textFormat: Text.PlainText
        text: (row.activated ? "\u2022 " : "") + row.name
    }
    TapArea {
        anchors.fill: parent
        onTapped: {
            row.picked()
            if (row.posts)
                row.posts.postSelected(row.postIndex)
        }
        onDoubleClicked: if (row.posts) row.posts.postActivated(row.postIndex)
    }
    SelectionFrame { visible: selected }
}
