import QtQuick 2.15
import QtQuick.Controls 2.15
import Tooltips 1.0
import "qrc:/common/qml/Components/Controls"

// The own-ship vector: "T" (over ground) and "R" (through water) lit by their settings, the
// vector's length and its time-mark step. A tap opens the targets portrayal page.
IndicationBackGround {
    id: cell

    property IndicationSource source
    property real cellWidth: 45 * sdkView.sf
    property real cellHeight: 50 * sdkView.sf
    readonly property string lengthText: source.durationText(source.vectorLength)
    readonly property string stepText: source.durationText(source.vectorStep)

    objectName: "vectorCell"
    target: face
    onClicked: source.openNode("TargetsPortrayal")

    Column {
        id: face
        width: cell.cellWidth
        height: cell.cellHeight
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4 * sdkView.sf
            Repeater {
                model: [{ text: "T", on: cell.source.vectorOverGround },
                        { text: "R", on: cell.source.vectorThroughWater }]
                delegate: Text {
                    objectName: "vector" + modelData.text
                    text: modelData.text
                    opacity: modelData.on ? 1 : 0.5
                    font.family: fontBold.name
                    font.bold: true
                    font.pixelSize: 12 * sdkView.sf
                    color: styles.indicationWidget.colorText
                }
            }
        }
        Repeater {
            model: [cell.lengthText, cell.stepText]
            delegate: Text {
                objectName: index === 0 ? "vectorLength" : "vectorStep"
                anchors.horizontalCenter: parent.horizontalCenter
                text: modelData
                font.family: fontRegular.name
                font.pixelSize: 10 * sdkView.sf
                color: styles.indicationWidget.colorText
            }
        }
    }

    AbbreviationText { id: abbreviation; tooltipId: TooltipController.VECTOR_LENGTH }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}
