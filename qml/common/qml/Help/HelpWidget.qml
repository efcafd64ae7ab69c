import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// The lower panel's "Help": a button per installed manual; the chosen manual in a web view,
// with back, forward and the way back to the list in the title bar.
Rectangle {
    id: root
    objectName: "helpWidget"

    readonly property var docs: typeof DocsModel !== "undefined" ? DocsModel : null
    // The manual entries, "name;path", read once when the page is made.
    property var manuals: docs ? docs.getManuals() : []
    // The list of manuals, or else the web view, is shown.
    property bool listShown: true
    readonly property alias webView: webLoader.item
    readonly property string imageFolder: "qrc:/common/images/Help/" + styles.paletteString.toUpperCase() + "/"
    // The address the web view loads as soon as it exists.
    property url pendingUrl: ""

    // Shows the manual whose start page is at `path`; nothing for an empty path.
    function openManual(path) {
        if (!path || !docs)
            return
        var url = docs.getManualUrl(path)
        listShown = false
        if (webLoader.item) {
            webLoader.item.url = url
        } else {
            pendingUrl = url
            webLoader.active = true
        }
    }
    // Name and path of an entry; both empty unless it splits into exactly these two.
    function splitEntry(entry) {
        var parts = String(entry).split(";")
        return parts.length === 2 ? { "name": parts[0], "path": parts[1] } : { "name": "", "path": "" }
    }

    color: styles.bottomWidget.colorBackground

    Rectangle {
        id: titleBar
        objectName: "helpTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 24 * sdkView.sf
        color: styles.bottomWidget.colorHeader

        Row {
            anchors.left: parent.left
            anchors.leftMargin: styles.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: styles.spacing
            HelpImageButton {
                objectName: "helpBack"
                source: root.imageFolder + "Back.png"
                enabled: !root.listShown && root.webView !== null && root.webView.canGoBack
                onClicked: root.webView.goBack()
            }
            HelpImageButton {
                objectName: "helpForward"
                source: root.imageFolder + "Forward.png"
                enabled: !root.listShown && root.webView !== null && root.webView.canGoForward
                onClicked: root.webView.goForward()
            }
            HelpImageButton {
                objectName: "helpToList"
                source: root.imageFolder + "Reload.png"
                enabled: !root.listShown
                onClicked: root.listShown = true
            }
        }
        Text {
            objectName: "helpTitle"
            anchors.centerIn: parent
            text: qsTr("User’s manual")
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

    ListViewZintra {
        id: list
        objectName: "helpList"
        visible: root.listShown
        anchors.left: parent.left
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 10 * sdkView.sf
        // The buttons, and beside them the bar while it shows.
        width: 250 * sdkView.sf + Math.max(10 * sdkView.sf, helpBar.room)
        clip: true
        spacing: 10 * sdkView.sf
        boundsBehavior: Flickable.StopAtBounds
        model: root.manuals
        ScrollBar.vertical: ScrollBarZintra { id: helpBar }
        // A manual is a row of the list: chosen by a tap, so that a finger swiping the list, the
        // way it does not scroll too, opens none.
        delegate: ButtonZintra {
            readonly property var entry: root.splitEntry(modelData)
            readonly property string path: entry.path
            objectName: "helpManual_" + index
            width: 250 * sdkView.sf
            height: 80 * sdkView.sf
            font.pixelSize: 16 * sdkView.sf
            text: entry.name
            down: choice.pressed && !choice.travelled
            TapArea {
                id: choice
                anchors.fill: parent
                onTapped: root.openManual(path)
            }
        }
    }

    // Made when the first manual is chosen, and kept with its history.
    Loader {
        id: webLoader
        objectName: "helpWebLoader"
        active: false
        visible: !root.listShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        source: "qrc:/common/qml/Help/HelpWebView.qml"
        onLoaded: item.url = root.pendingUrl
    }
}
