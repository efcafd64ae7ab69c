import QtQuick 2.15
import "qrc:/common/qml/Components/Controls"

// The search-and-rescue page of the lower panel: the panel, which tells the model when it is
// shown (editing ends, the saved area is drawn) and hidden (the search layer is cleared).
PageFrame {
    id: page

    readonly property var model: typeof SARModel !== "undefined" ? SARModel : null

    objectName: "SARWidget"
    title: qsTr("Search and rescue")
    onVisibleChanged: if (model) model.onWidgetVisibleChanged(visible)
    Component.onCompleted: if (model) model.onWidgetVisibleChanged(visible)

    SARPanel {
        anchors.fill: parent
        model: page.model
    }
}
