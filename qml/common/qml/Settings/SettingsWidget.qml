import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The lower panel's "Settings": the open menu node's title, its page, the back button (a
// short press goes back, a long one to the start) and the information strip.
Rectangle {
    id: root
    objectName: "settingsWidget"

    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    readonly property alias currentPage: pageLoader.item
    readonly property alias titleText: title.text
    readonly property string emptyPage: "qrc:/Ecdis/PlaceholderPage.qml"
    // Held longer than this, the back button goes to the start.
    property int longPressMs: 200

    color: styles.bottomWidget.colorBackground
    focus: true

    // Shows the open node; the page is loaded afresh, also when it is the same node.
    function reload() {
        pageLoader.source = ""
        var node = menu ? menu.getCurrentNode() : null
        title.text = node ? node.name.replace(/\n/g, " ") : ""
        if (!node)
            return
        if (menu.isPageBuilt(node.source))
            pageLoader.setSource(node.source)
        else
            pageLoader.setSource(emptyPage, { "title": title.text })
    }
    function nodeFor(node, name) {
        var file = node.source.substring(node.source.lastIndexOf("/") + 1).replace(".qml", "")
        if (node.getChildrenCount() === 0 && (file === name || node.name === name))
            return node
        for (var i = 0; i < node.getChildrenCount(); ++i) {
            var found = nodeFor(node.getChild(i), name)
            if (found)
                return found
        }
        return null
    }
    // Opens the page of that file name (without ".qml") or title; false when there is none.
    function open(name) {
        var node = menu && menu.getRootNode() ? nodeFor(menu.getRootNode(), name) : null
        if (!node)
            return false
        menu.changeNode(node)
        return true
    }

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Backspace && root.menu) {
            root.menu.goBack()
            event.accepted = true
        }
    }
    Connections {
        target: root.menu
        function onCurrentNodeChanged() { root.reload() }
    }
    Component.onCompleted: if (!pageLoader.item) reload()
    onVisibleChanged: if (visible) forceActiveFocus()

    Rectangle {
        id: titleBar
        objectName: "settingsTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 30 * sdkView.sf
        color: styles.bottomWidget.colorHeader
        Text {
            id: title
            objectName: "settingsTitle"
            anchors.centerIn: parent
            textFormat: Text.RichText
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 20 * sdkView.sf
            color: styles.bottomWidget.colorText
        }
        WidgetSpecButtons {
            anchors.right: parent.right
            anchors.rightMargin: styles.spacing
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Loader {
        id: pageLoader
        objectName: "settingsPageLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        // The back button keeps a column of its own: no control of the page lies under it.
        anchors.rightMargin: backButton.visible ? backButton.width + 2 * styles.spacing : 0
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        // The title bar names the page.
        onLoaded: if (source != root.emptyPage && item.title !== undefined) item.title = ""
    }
    ImageButtonZintra {
        id: backButton
        objectName: "settingsBackButton"
        property bool held: false
        visible: root.menu ? root.menu.btnBackIsVisible : false
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        width: 40 * sdkView.sf
        height: width
        source: held ? "qrc:/common/icons/settings/first.svg" : "qrc:/common/icons/settings/back.svg"
        onPressedChanged: {
            if (pressed) {
                held = false
                holdTimer.restart()
            } else {
                holdTimer.stop()
            }
        }
        onClicked: {
            if (!root.menu)
                return
            if (held)
                root.menu.goStart()
            else
                root.menu.goBack()
            held = false
        }
        Timer {
            id: holdTimer
            interval: root.longPressMs
            onTriggered: backButton.held = true
        }
    }
    ShowInfoZintra {
        objectName: "settingsInfo"
        target: root.menu
        anchors.left: parent.left
        anchors.right: backButton.visible ? backButton.left : parent.right
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
    }
}
