import QtQuick 2.15
import "qrc:/common/style"

// What the house controls take from the main window, for the control tests: `sdkView` with its
// palette, scale factor, lower panel and modal components, the one style and the five fonts.
Item {
    id: sdkView

    width: 1280
    height: 800
    property int palette: -1
    property real sf: 1
    property bool touchScreen: false
    // The lower panel's operations, recorded.
    property var basementCalls: []
    property Item modalParent: sdkView
    readonly property QtObject styles: style
    readonly property FontLoader fontBold: bold
    readonly property FontLoader fontSemiBold: semiBold
    readonly property FontLoader fontRegular: regular
    readonly property FontLoader fontMedium: medium
    readonly property FontLoader fontDroid: droid
    readonly property QtObject basement: QtObject {
        function minimize() { sdkView.basementCalls = sdkView.basementCalls.concat(["minimize"]) }
        function maximize() { sdkView.basementCalls = sdkView.basementCalls.concat(["maximize"]) }
        function close() { sdkView.basementCalls = sdkView.basementCalls.concat(["close"]) }
    }

    function openComponentAsModal(component) {
        return component.createObject(modalParent)
    }
    function closeComponentAsModal(item) {
        if (item)
            item.destroy()
    }

    Style {
        id: style
        palette: sdkView.palette
        sf: sdkView.sf
        touch: sdkView.touchScreen
    }
    FontLoader { id: bold; source: "qrc:/common/fonts/current/Bold.ttf" }
    FontLoader { id: semiBold; source: "qrc:/common/fonts/current/SemiBold.ttf" }
    FontLoader { id: regular; source: "qrc:/common/fonts/current/Regular.ttf" }
    FontLoader { id: medium; source: "qrc:/common/fonts/current/Medium.ttf" }
    FontLoader { id: droid; source: "qrc:/common/fonts/current/Mono.ttf" }
}
