import QtQuick 2.15
import Tooltips 1.0

// The row of indicators above the chart: the scale selector's place at the left with what it says
// of the chart in use, the AIS cells,
// the own-ship vector, the safety depth, the water level, the grounding-check group and, at the
// right edge, the sound button. `window` is the main window; `scaleSlot` takes its scale selector.
Rectangle {
    id: panel

    property alias source: indication
    property alias window: indication.window
    readonly property alias scaleSlot: scaleSlot
    // Whole pixels, so that the chart below starts on a pixel boundary. On a touch screen each of
    // the AIS cells' two rows is a finger high.
    readonly property real rowHeight: Math.ceil(Math.max(54 * sdkView.sf,
                                                         2 * styles.touchTarget + 2 * sdkView.sf + 4 * sdkView.sf))
    readonly property real cellHeight: rowHeight - 4 * sdkView.sf
    readonly property string imageFolder: "qrc:/common/images/Indication/" + styles.paletteString + "/"

    objectName: "topIndication"
    height: rowHeight
    color: "black"

    IndicationSource { id: indication }

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 2 * sdkView.sf
        spacing: 4 * sdkView.sf

        Item {
            id: scaleSlot
            objectName: "scaleSlot"
            // As wide as the shown one of what the window puts here (the scale selector, or the
            // radar range box in radar mode): its own width, not its place.
            width: {
                var widest = 0
                for (var i = 0; i < children.length; ++i)
                    if (children[i].visible)
                        widest = Math.max(widest, children[i].width)
                return widest > 0 ? widest + 2 * styles.spacing : 0
            }
            height: panel.cellHeight
        }
        Column {
            objectName: "scaleInfo"
            width: 120 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: ["cellInUse", "scaleNotes"]
                delegate: Text {
                    objectName: modelData
                    width: parent.width
                    text: index === 0 ? indication.cellInUseText() : indication.scaleNotesText()
                    elide: Text.ElideRight
                    font.family: fontBold.name
                    font.bold: true
                    font.pixelSize: 11 * sdkView.sf
                    // Light: the row is black in every palette.
                    color: styles.controls.colorTextHighlighted
                }
            }
        }
        AisCells {
            objectName: "aisCells"
            source: indication
            rows: 2
            columns: 3
            flow: Grid.TopToBottom
            cellWidth: Math.max(40 * sdkView.sf, styles.touchTarget)
            cellHeight: (panel.cellHeight - spacing) / 2
        }
        Separator { length: panel.cellHeight }
        VectorCell {
            source: indication
            cellWidth: 45 * sdkView.sf
            cellHeight: panel.cellHeight
        }
        Separator { length: panel.cellHeight }
        ValueCell {
            objectName: "safetyDepthCell"
            caption: "SAFE\nDPTH"
            value: indication.lengthText(indication.ukc ? indication.ukc.safetyDepth : undefined,
                                         indication.verticalUnit)
            tooltipId: TooltipController.SAFE_DEPTH
            cellHeight: panel.cellHeight
        }
        Separator { length: panel.cellHeight }
        ValueCell {
            objectName: "waterLevelCell"
            icon: panel.imageFolder + "Waterpost.png"
            value: indication.lengthText(indication.ukc ? indication.ukc.waterLevel : undefined, indication.depthUnit)
            tooltipId: TooltipController.WATER_LEVEL_ELEV
            cellHeight: panel.cellHeight
            onClicked: indication.openNode("ChartsPortrayal")
        }
        Separator {
            objectName: "ukcSeparator"
            visible: indication.ukcEnabled
            length: panel.cellHeight
        }
        GroundCheckCells {
            source: indication
            rows: 1
            cellHeight: panel.cellHeight
        }
    }

    SoundButton {
        source: indication
        side: panel.cellHeight
        anchors.right: parent.right
        anchors.rightMargin: 2 * sdkView.sf
        anchors.verticalCenter: parent.verticalCenter
    }
}
