import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// A target page's frame: what the officer acts on and steers by stands in view at the page's top
// (`head`) and foot (`foot`), however little room the panel leaves; the rows between scroll where
// they do not fit, with the bar that says so.
Item {
    id: frame

    default property alias rows: column.data
    property alias head: top.data
    property alias foot: bottom.data
    property alias scrollerName: scroller.objectName
    property alias barName: bar.objectName
    readonly property alias scroller: scroller

    // Asked of the panel: the head and foot whole and room between for the tallest text of the
    // rows, which is scrolled into view whole then (a row wraps to more lines on a narrow panel).
    implicitHeight: top.height + bottom.height + Math.max(styles.fontSize * 1.5, tallestText(column, 3))
                    + 3 * styles.spacing

    function tallestText(item, depth) {
        var most = 0
        for (var i = 0; i < item.children.length; ++i) {
            var shown = item.children[i]
            if (!shown.visible)
                continue
            if (shown.wrapMode !== undefined && shown.text !== undefined)
                most = Math.max(most, shown.height)
            else if (depth > 1)
                most = Math.max(most, tallestText(shown, depth - 1))
        }
        return most
    }

    // Over the rows: a press on the head or the foot is theirs wherever the rows have scrolled.
    Column {
        id: top
        z: 1
        x: styles.spacing
        y: styles.spacing / 2
        width: frame.width - 2 * styles.spacing
        spacing: styles.spacing / 2
    }
    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: bottom.top
        anchors.topMargin: top.height > 0 ? styles.spacing / 2 : 0
        anchors.bottomMargin: styles.spacing / 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        contentWidth: width
        contentHeight: column.height
        ScrollBar.vertical: ScrollBarZintra { id: bar }

        // Clear of the bar while it shows.
        Column {
            id: column
            x: styles.spacing
            width: scroller.width - styles.spacing - Math.max(styles.spacing, bar.room)
            spacing: styles.spacing / 2
        }
    }
    Column {
        id: bottom
        z: 1
        x: styles.spacing
        anchors.bottom: parent.bottom
        anchors.bottomMargin: styles.spacing / 2
        width: frame.width - 2 * styles.spacing
        spacing: styles.spacing / 2
    }
}
