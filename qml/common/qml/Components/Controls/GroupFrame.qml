import QtQuick 2.15
import ".."

// A framed group inside a page with an optional title; children go into the body.
Rectangle {
    id: group

    property string title: ""
    default property alias content: body.data
    readonly property alias body: body

    color: styles.bottomWidget.colorBackgroundSecond
    radius: styles.radius
    border.width: styles.borderWidth
    border.color: styles.controls.colorBorder
    implicitWidth: body.childrenRect.width + 2 * styles.padding
    implicitHeight: (caption.visible ? caption.height : 0) + body.childrenRect.height + 2 * styles.padding

    LabelZintra {
        id: caption
        visible: group.title !== ""
        x: styles.padding
        y: styles.padding / 2
        width: group.width - 2 * styles.padding
        height: visible ? styles.headerHeight * 0.75 : 0
        text: group.title
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    Item {
        id: body
        x: styles.padding
        y: (caption.visible ? caption.height : 0) + styles.padding
        width: group.width - 2 * styles.padding
        height: group.height - y - styles.padding
    }
}
