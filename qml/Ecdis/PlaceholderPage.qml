import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Stands in for a page that is not built (the LATER tags where it is used name them): its
// title and nothing else.
PageFrame {
    LabelZintra {
        anchors.centerIn: parent
        color: styles.bottomWidget.colorTextDisabled
        text: qsTranslate("korvel::ecs::gui::Gui", "Not available")
    }
}
