import QtQuick 2.15
import "qrc:/common/qml/Components"

// A tidal stream panel: the station, its reference and the stream for each hour from 6 h
// before to 6 h after; blank unless the panel holds exactly 29 values.
Flickable {
    id: root
    objectName: "objectInfoPanel"

    readonly property var values: typeof ObjectTableModel !== "undefined" ? ObjectTableModel.panelValues.split(",") : []
    readonly property bool complete: values.length === 29

    function tr(text) { return qsTranslate("korvel::ecs::gui::ObjInfoTableModel", text) }
    function hourText(hour) { return hour > 0 ? "+" + hour : String(hour) }

    clip: true
    contentHeight: column.implicitHeight
    Column {
        id: column
        visible: root.complete
        width: root.width
        spacing: 2 * sdkView.sf
        LabelZintra { objectName: "panelStation"; text: root.complete ? root.tr("Station Identifier: ") + root.values[0] : "" }
        LabelZintra { text: root.complete ? root.tr("Tidal Station: ") + root.values[1] : "" }
        LabelZintra { text: root.complete ? root.values[2] : "" }
        Repeater {
            objectName: "panelHours"
            model: root.complete ? 13 : 0
            delegate: Row {
                spacing: 12 * sdkView.sf
                LabelZintra { width: 40 * sdkView.sf; text: root.hourText(index - 6) }
                LabelZintra { width: 60 * sdkView.sf; text: root.values[3 + 2 * index] + "\u00b0" }
                LabelZintra { text: root.values[4 + 2 * index] + root.tr("kn") }
            }
        }
    }
}
