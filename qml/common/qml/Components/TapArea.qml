import QtQuick 2.15

// Where a row of a list or table takes the officer's choice: `tapped` on a click whose press did
// not travel further than a drag starts. On a touch screen a finger that travels so swipes the
// view, also where the view has nothing to scroll that way: it chooses nothing. A view that
// takes the swipe cancels the press, and no click comes at all.
MouseArea {
    id: area

    // A click that was no swipe: where, in the area, and the keyboard modifiers held.
    signal tapped(real x, real y, int modifiers)
    // The press travelled as far as a drag starts (counted on a touch screen only: a hand on a
    // mouse may shake a pixel or two more without meaning a drag).
    property bool travelled: false
    property point pressedAt: Qt.point(0, 0)

    onPressed: {
        travelled = false
        pressedAt = mapToItem(null, mouse.x, mouse.y)
    }
    function follow(mouse) {
        if (travelled || !styles.touch)
            return
        var at = mapToItem(null, mouse.x, mouse.y)
        var reach = Qt.styleHints.startDragDistance
        travelled = Math.abs(at.x - pressedAt.x) > reach || Math.abs(at.y - pressedAt.y) > reach
    }
    onPositionChanged: if (pressed) follow(mouse)
    // A swipe quicker than a list's press delay reaches the row as its press and its release
    // alone, with no move between them.
    onReleased: follow(mouse)
    onClicked: {
        if (!travelled)
            tapped(mouse.x, mouse.y, mouse.modifiers)
    }
}
