import QtQuick 2.15
import "qrc:/common/qml/Components"

// The radar display's range in place of the scale box: "-" a larger range, "+" a smaller one,
// the list any range of the table. Shown in the chosen distance unit.
Row {
    id: box
    objectName: "comboboxScaleRadarMode"
    property var radar: null
    // 0 nautical miles, 1 kilometres.
    property int distanceUnit: 0
    spacing: styles.spacing / 2

    function rangeText(nm) {
        if (!(nm > 0))
            return "N/D"
        return distanceUnit === 1 ? (nm * 1.852).toFixed(2) + " " + qsTr("km") : nm.toFixed(2) + " " + qsTr("NM")
    }

    ButtonZintra {
        objectName: "rangeLarger"
        text: "-"
        width: height
        onClicked: box.radar.setRangeStep(false)
    }
    ComboBoxZintra {
        id: list
        objectName: "rangeList"
        model: {
            var entries = []
            var ranges = box.radar ? box.radar.ranges() : []
            for (var i = 0; i < ranges.length; ++i)
                entries.push(box.rangeText(ranges[i]))
            return entries
        }
        displayText: box.rangeText(box.radar ? box.radar.range : 0)
        onActivated: function (index) { box.radar.setRangeIndex(index) }
    }
    ButtonZintra {
        objectName: "rangeSmaller"
        text: "+"
        width: height
        onClicked: box.radar.setRangeStep(true)
    }
}
