import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"

// Drop-down list, 24 high (the box and each row of its list as high as a finger needs on a touch
// screen); its open list stays whole in the window. With `autoWidth` it takes the widest item
// text when created. Rows alternate their colours, the highlighted row is bold; model rows whose
// `enabled` is false are greyed and cannot be chosen. Editable boxes show "⋁", take
// `textValidator`, emit `accepted` when the text loses the focus and show the keyboard while
// editing.
ComboBox {
    id: control

    property bool autoWidth: true
    property var textValidator: null
    readonly property real arrowWidth: 20 * sdkView.sf
    readonly property real rowHeight: Math.max(24 * sdkView.sf, styles.touchTarget)

    function itemText(index) {
        if (index < 0)
            return ""
        return textAt(index)
    }
    function itemEnabled(index) {
        if (!model || index < 0)
            return true
        var row = null
        if (Array.isArray(model))
            row = model[index]
        else if (model.get)
            row = model.get(index)
        return !(row && typeof row === "object" && row.enabled === false)
    }
    function fitWidth() {
        if (!autoWidth || count === 0)
            return
        var widest = 0
        for (var i = 0; i < count; ++i) {
            metrics.text = itemText(i)
            widest = Math.max(widest, metrics.width)
        }
        implicitWidth = widest + 10 * sdkView.sf + arrowWidth + leftPadding + rightPadding
    }

    implicitHeight: rowHeight
    implicitWidth: 120 * sdkView.sf
    leftPadding: 4 * sdkView.sf
    rightPadding: arrowWidth
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5
    font.family: fontSemiBold.name
    font.weight: Font.DemiBold
    font.pixelSize: 12 * sdkView.sf
    validator: textValidator
    Component.onCompleted: fitWidth()
    onCountChanged: fitWidth()
    onActiveFocusChanged: if (!activeFocus) popup.close()

    TextMetrics {
        id: metrics
        font: control.font
    }
    Connections {
        target: control.editable ? control.contentItem : null
        ignoreUnknownSignals: true
        function onActiveFocusChanged() {
            if (!control.contentItem.activeFocus)
                control.accepted()
        }
    }

    // The style's own paddings would leave a 24-high row no height for its text, which then
    // draws nothing at all: the row's text takes the whole height.
    delegate: ItemDelegate {
        id: row
        width: control.popup.width - (rows.cut ? rows.barWidth : 0)
        height: control.rowHeight
        topPadding: 0
        bottomPadding: 0
        leftPadding: control.leftPadding
        rightPadding: control.leftPadding
        enabled: control.itemEnabled(index)
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: control.textAt(index)
            font.family: fontSemiBold.name
            font.weight: row.highlighted ? Font.Bold : Font.DemiBold
            font.pixelSize: 12 * sdkView.sf
            color: row.highlighted ? styles.tableWidget.colorTextHighlighted
                                   : row.enabled ? styles.controls.colorText : styles.controls.colorTextDisabled
            opacity: row.enabled ? 1 : 0.5
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: row.highlighted ? styles.controls.colorComboBoxRowHighlighted
                                   : index % 2 ? styles.controls.colorComboBoxRowFirst
                                               : styles.controls.colorComboBoxRowSecond
            SelectionFrame { visible: row.highlighted }
        }
    }
    indicator: Text {
        x: control.width - width - 4 * sdkView.sf
        y: (control.height - height) / 2
        text: control.editable ? "\u22c1" : "\u25be"
        font.pixelSize: 12 * sdkView.sf
        color: styles.controls.colorText
    }
    contentItem: TextField {
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        selectByMouse: control.selectTextByMouse
        font: control.font
        color: styles.controls.colorText
        selectionColor: "#21be2b"
        selectedTextColor: "white"
        verticalAlignment: Text.AlignVCenter
        background: Item {}
        Keys.onReturnPressed: focus = false
        Keys.onEscapePressed: focus = false
        KeyboardFollower {
            target: parent
            enabled: control.editable
        }
    }
    background: Rectangle {
        radius: 2 * sdkView.sf
        color: styles.controls.colorBackground
        border.width: control.hovered || control.activeFocus ? 1 : 0
        border.color: styles.controls.colorBorder
    }
    // Below the box, or above it where the window has no room below; at most 300 × sf high in whole
    // rows, so that no row shows cut, and kept inside the window. A list longer than that scrolls
    // and its bar says so.
    popup: Popup {
        y: control.height
        // A finger's bar beside the rows, not over them.
        width: control.width + (rows.cut && styles.touchTarget > 0 ? rows.barWidth : 0)
        implicitHeight: Math.min(contentItem.implicitHeight,
                                 Math.max(1, Math.floor(300 * sdkView.sf / control.rowHeight)) * control.rowHeight)
        padding: 0
        margins: 0
        contentItem: ListView {
            id: rows
            readonly property bool cut: contentHeight > height + 0.5
            // A finger's 9 mm on a touch screen, its handle never shorter.
            readonly property real barWidth: Math.max(8 * sdkView.sf, styles.touchTarget)
            clip: true
            // As the house's lists: a finger swipes the list from any row it shows.
            pressDelay: styles.touch ? 120 : 0
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollBar.vertical: ScrollBar {
                objectName: "dropDownScrollBar"
                width: rows.barWidth
                minimumSize: height > 0 ? Math.min(1, rows.barWidth / height) : 0
                padding: 0
                policy: rows.cut ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                visible: rows.cut
                contentItem: Rectangle {
                    implicitWidth: rows.barWidth
                    radius: width / 2
                    color: styles.controls.colorText
                }
                background: Item {}
            }
        }
        background: Rectangle {
            color: styles.controls.colorComboBoxRowSecond
            border.width: 1
            border.color: styles.controls.colorBorder
        }
    }
}
