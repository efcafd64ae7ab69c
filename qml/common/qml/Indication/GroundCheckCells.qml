import QtQuick 2.15
import Tooltips 1.0

// The grounding-check group: the sector switch, the prohibited and restricted areas, the safety
// contour and the navigational hazards (the last three open the grounding-check filter page).
Grid {
    id: grid

    property IndicationSource source
    property real cellWidth: 40 * sdkView.sf
    property real cellHeight: 50 * sdkView.sf
    readonly property string imageFolder: "qrc:/common/images/Indication/" + styles.paletteString + "/"

    spacing: 2 * sdkView.sf

    IndicationCell {
        objectName: "sectorCell"
        icon: grid.imageFolder + "GroundCheck.png"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.drawSector
        tooltipId: TooltipController.GC_LIGHTING
        onClicked: grid.source.switchSector()
    }
    IndicationCell {
        objectName: "areasCell"
        icon: grid.imageFolder + "Anchor.png"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.areasFullCheck
        tooltipId: TooltipController.PROH_AND_RAREAS_MONITORING
        onClicked: grid.source.openNode("GcFilter")
    }
    IndicationCell {
        objectName: "safetyContourCell"
        text: "SAFE\nCNT"
        fontSize: 10 * sdkView.sf
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.filterSafetyContour
        tooltipId: TooltipController.SAFETY_COUNTUR
        onClicked: grid.source.openNode("GcFilter")
    }
    IndicationCell {
        objectName: "navHazardsCell"
        text: "NAV\nHAZ"
        fontSize: 10 * sdkView.sf
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.filterNavHazards
        tooltipId: TooltipController.NAV_HAZARD
        onClicked: grid.source.openNode("GcFilter")
    }
}
