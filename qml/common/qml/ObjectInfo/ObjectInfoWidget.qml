import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The "ObjectInfo" page of the bottom panel: what the object inspector found, as a tree, and
// the attributes (or the text, picture or tidal panel) of the node opened. While the page is
// shown a tap on the chart inspects the objects there: the chart takes the object inspector,
// and gives it back when the page goes, unless the officer had chosen it.
PageFrame {
    id: root
    objectName: "objectInfoWidget"

    readonly property var chartWindow: typeof sdkView !== "undefined" && sdkView
                                       && typeof sdkView.toolState === "function" ? sdkView : null
    readonly property int inspectorTool: 6
    property bool toolTaken: false
    function takeTool(on) {
        if (!chartWindow || on === toolTaken)
            return
        if (on) {
            if (chartWindow.toolState() !== inspectorTool) {
                chartWindow.activateState(inspectorTool)
                toolTaken = true
            }
        } else {
            toolTaken = false
            if (chartWindow.toolState() === inspectorTool)
                chartWindow.deactivateState()
        }
    }
    onVisibleChanged: takeTool(visible)
    Component.onCompleted: if (visible) takeTool(true)
    Component.onDestruction: takeTool(false)

    readonly property var tree: typeof ObjectTreeModel !== "undefined" ? ObjectTreeModel : null
    readonly property var table: typeof ObjectTableModel !== "undefined" ? ObjectTableModel : null
    readonly property int widgetMode: tree ? tree.widgetMode : 0
    readonly property var pages: ["TreePage.qml", "ExtendedInfoPage.qml", "ObjectInfoText.qml"]

    function tr(text) { return qsTranslate("korvel::ecs::gui::ObjInfoTreeModel", text) }
    function back() {
        if (!tree || !table)
            return
        if (table.mode === 0) {
            tree.extendedInfoObjectName = ""
            tree.widgetMode = 0
        } else {
            table.mode = 0
        }
    }

    onWidgetModeChanged: if (widgetMode === 0 && table) table.mode = 0

    Item {
        id: titleBar
        width: parent.width
        height: styles.headerHeight
        ButtonZintra {
            id: backButton
            objectName: "objectInfoBack"
            visible: root.widgetMode === 1
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.tr("Back")
            onClicked: root.back()
        }
        LabelZintra {
            objectName: "objectInfoTitle"
            anchors.left: backButton.visible ? backButton.right : parent.left
            anchors.leftMargin: backButton.visible ? styles.spacing : 0
            anchors.right: coordinatesLabel.left
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: root.tree ? root.tree.extendedInfoObjectName : ""
        }
        LabelZintra {
            id: coordinatesLabel
            objectName: "objectInfoCoordinates"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.tree ? root.tree.coordinates : ""
        }
    }

    Loader {
        id: pageLoader
        objectName: "objectInfoPage"
        anchors.top: titleBar.bottom
        anchors.topMargin: styles.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        source: root.pages[Math.max(0, Math.min(root.widgetMode, root.pages.length - 1))]
    }
    // Opened before anything was picked: what to do, over the empty sections.
    LabelZintra {
        objectName: "objectInfoHint"
        anchors.centerIn: pageLoader
        visible: root.widgetMode === 0 && (!root.tree || root.tree.coordinates === "")
        text: root.tr("Pick a point on the chart to see the objects there")
    }
}
