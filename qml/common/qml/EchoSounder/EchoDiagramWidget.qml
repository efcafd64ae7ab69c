import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The echo side page: range and reference, the depth diagram, depth and temperature.
Rectangle {
    id: root

    readonly property var model: echo.model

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
            width: scroller.width - bar.room
            height: Math.max(scroller.height, topBar.implicitHeight + bottomBar.implicitHeight + gramma.neededHeight)
            spacing: 0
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
