import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The echo side page: range and reference, the depth diagram, depth and temperature.
Rectangle {
    id: root

    readonly property var model: echo.model
    // The officer asks for the room the whole plot needs (the panel lifts its side pages).
    signal roomAsked()

    color: styles.echosounderWidget.colorBackground
    border.color: styles.echosounderWidget.colorBorder

    EchoSource { id: echo }

    // Scrolls where the panel leaves less room than the bars and the least plot that reads need.
    Flickable {
        id: scroller
        objectName: "echoPageScroller"
        anchors.fill: parent
        clip: true
        interactive: contentHeight > height + 0.5
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height
        ScrollBar.vertical: ScrollBarZintra {
            id: bar
            objectName: "echoPageScrollBar"
        }

        // Clear of the bar while it shows.
        ColumnLayout {
            id: column
            // The bars and the least plot that reads do not fit the room the panel leaves.
            readonly property bool cramped: topBar.implicitHeight + bottomBar.implicitHeight + gramma.neededHeight
                                            > scroller.height + 0.5
            width: scroller.width - bar.room
            height: Math.max(scroller.height, (roomNote.visible ? roomNote.implicitHeight : 0) + topBar.implicitHeight
                             + bottomBar.implicitHeight + gramma.neededHeight)
            spacing: 0
            // Seen as the page opens while the panel leaves it too little room: the plot is reached
            // by scrolling meanwhile, and the button asks the panel for the room.
            Column {
                id: roomNote
                objectName: "echoRoomNote"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                visible: column.cramped
                padding: styles.padding / 2
                spacing: styles.padding / 2
                LabelZintra {
                    objectName: "echoRoomText"
                    width: roomNote.width - 2 * roomNote.padding
                    wrapMode: Text.WordWrap
                    color: styles.echosounderWidget.colorValueText
                    text: qsTr("The whole plot needs more room than the panel leaves")
                }
                ButtonZintra {
                    objectName: "echoRoomButton"
                    width: roomNote.width - 2 * roomNote.padding
                    text: qsTr("More room")
                    onClicked: root.roomAsked()
                }
            }
            EchoTopBar {
                id: topBar
                objectName: "echoTopBar"
                Layout.fillWidth: true
            }
            EchoGramma {
                id: gramma
                objectName: "echoGramma"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: neededHeight
                visible: root.visible
            }
            EchoBottomBar {
                id: bottomBar
                objectName: "echoBottomBar"
                Layout.fillWidth: true
            }
        }
    }
}
