import QtQuick 2.15
import "qrc:/common/qml/Controls"

// Stands in for a page that is not built (the LATER tags where it is used name them): its
// title and nothing else.
Page {
    Label {
        anchors.centerIn: parent
        dim: true
        text: qsTranslate("korvel::ecs::gui::Gui", "Not available")
    }
}
