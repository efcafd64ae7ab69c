import QtQuick 2.15
import "qrc:/common/qml/Components"

// The radar display's switches: transmission, the chart under the picture, the range rings.
Row {
    id: controls
    objectName: "radarModeControls"
    property var radar: null
    spacing: styles.spacing / 2

    SmartButtonZintra {
        objectName: "radarTransmit"
        text: qsTr("TX")
        buttonHighlighted: controls.radar ? controls.radar.isTransmitEnabled : false
        onClicked: controls.radar.isTransmitEnabled = !controls.radar.isTransmitEnabled
    }
    SmartButtonZintra {
        objectName: "radarChart"
        text: qsTr("Chart")
        buttonHighlighted: controls.radar ? controls.radar.isChartVisible : false
        onClicked: controls.radar.isChartVisible = !controls.radar.isChartVisible
    }
    SmartButtonZintra {
        objectName: "radarRings"
        text: qsTr("RR")
        buttonHighlighted: controls.radar ? controls.radar.isRRVisible : false
        onClicked: controls.radar.isRRVisible = !controls.radar.isRRVisible
    }
}
