import QtQuick 2.15

// Mirrors the focus of a text entry into the on-screen keyboard: shown while it has the focus
// (unless read-only), hidden when it loses it or goes while focused; an entry that becomes
// invisible drops the focus.
QtObject {
    id: follower

    property Item target: null
    property bool readOnly: false
    property bool enabled: true
    readonly property var keyboard: typeof KeyboardModel !== "undefined" ? KeyboardModel : null
    property bool shown: false

    function show(on) {
        if (!keyboard || (on && (readOnly || !enabled)))
            return
        if (!on && !shown)
            return
        shown = on
        keyboard.isKeyboardVisible = on
    }

    property Connections focusWatch: Connections {
        target: follower.target
        function onActiveFocusChanged() { follower.show(follower.target.activeFocus) }
        function onVisibleChanged() {
            if (!follower.target.visible)
                follower.target.focus = false
        }
    }
    Component.onDestruction: show(false)
}
