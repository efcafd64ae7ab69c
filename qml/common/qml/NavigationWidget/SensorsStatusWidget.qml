import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The sensor troubles standing now, one line each, as the navigation model words them.
Rectangle {
    id: pane

    property var lines: []
    signal closeRequested()

    color: styles.naviWidget.colorBackground
    border.color: styles.naviWidget.colorBorder
    border.width: styles.borderWidth
    radius: styles.radius
    implicitHeight: content.implicitHeight + 2 * styles.padding
    height: implicitHeight

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding / 2

        RowLayout {
            Layout.fillWidth: true
            LabelZintra {
                Layout.fillWidth: true
                color: styles.naviWidget.colorHeaderText
                text: qsTr("Sensor status")
            }
            SmartButtonZintra {
                objectName: "closeSensorTroubles"
                implicitHeight: styles.controlHeight
                text: "\u2715"
                onClicked: pane.closeRequested()
            }
        }
        Repeater {
            model: pane.lines
            delegate: Rectangle {
                objectName: "troubleLine"
                Layout.fillWidth: true
                implicitHeight: line.implicitHeight + styles.padding
                color: styles.naviWidget.colorBackgroundSecond
                radius: styles.radius
                Rectangle {
                    width: styles.padding / 2
                    height: parent.height
                    color: styles.naviWidget.colorWarning
                }
                Text {
                    id: line
                    anchors.verticalCenter: parent.verticalCenter
                    x: styles.padding
                    width: parent.width - 2 * styles.padding
                    wrapMode: Text.Wrap
                    color: styles.naviWidget.colorValueText
                    font.family: fontRegular.name
                    font.pixelSize: styles.smallFontSize
                    text: modelData
                }
            }
        }
    }
}
