import QtQuick 2.15
import "qrc:/common/qml/Components"

// Texts of a target page in columns as wide as the widest, as many as the page takes (one on a
// narrow panel): none runs into the next, and one wider than the page wraps, never cut. A text
// left empty takes no room.
Flow {
    id: values

    property var texts: []
    // The number of the first text among the page's rows ("uswRow<n>").
    property int first: 0
    readonly property real widest: {
        var w = 0
        for (var i = 0; i < rows.count; ++i)
            if (rows.itemAt(i))
                w = Math.max(w, rows.itemAt(i).implicitWidth)
        return w
    }

    spacing: styles.padding / 2
    Repeater {
        id: rows
        model: values.texts.length
        delegate: LabelZintra {
            objectName: "uswRow" + (values.first + index)
            visible: text !== ""
            width: Math.min(values.widest, values.width)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: values.texts[index]
        }
    }
}
