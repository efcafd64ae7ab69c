import QtQuick 2.15
import "qrc:/common/qml/Components"

// Turns while the route editor's tasks run.
Item {
    id: indicator

    property bool running: false

    objectName: "busy"
    implicitWidth: 24 * sdkView.sf
    implicitHeight: 24 * sdkView.sf
    visible: running

    LabelZintra {
        anchors.centerIn: parent
        text: "\u21BB"
        NumberAnimation on rotation { from: 0; to: 360; duration: 1200; loops: Animation.Infinite; running: indicator.running }
    }
}
