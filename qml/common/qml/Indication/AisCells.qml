import QtQuick 2.15
import Tooltips 1.0

// The AIS cells: application-specific messages, AtoN and SAR stations, class A, class B, then the
// auto-activation and sleeping-target icons. The filters open the AIS filter page; the icons switch
// their setting, and show it back through the status model.
Grid {
    id: grid

    property IndicationSource source
    property real cellWidth: 40 * sdkView.sf
    property real cellHeight: 24 * sdkView.sf

    spacing: 2 * sdkView.sf

    IndicationCell {
        objectName: "asmCell"
        text: "ASM"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("isAisASMFullShow")
        tooltipId: TooltipController.AIS_ASM
        onClicked: grid.source.openNode("AisFilter")
    }
    IndicationCell {
        objectName: "atonsCell"
        text: "\u25c7"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("filterAtons")
        tooltipId: TooltipController.AIS_FILTER
        onClicked: grid.source.openNode("AisFilter")
    }
    IndicationCell {
        objectName: "classACell"
        text: "A"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("filterAisClassA")
        tooltipId: TooltipController.AIS_FILTER_CLASS_A
        onClicked: grid.source.openNode("AisFilter")
    }
    IndicationCell {
        objectName: "classBCell"
        text: "B"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("filterAisClassB")
        tooltipId: TooltipController.AIS_FILTER_CLASS_B
        onClicked: grid.source.openNode("AisFilter")
    }
    IndicationCell {
        objectName: "autoActivationCell"
        icon: "qrc:/common/icons/active_ais_target.svg"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("isAisAutoActivationEnabled")
        tooltipId: TooltipController.AIS_AUTOACTIVATION
        onClicked: grid.source.switchAutoActivation()
    }
    IndicationCell {
        objectName: "sleepingTargetsCell"
        icon: "qrc:/common/icons/ais_target.svg"
        cellWidth: grid.cellWidth; cellHeight: grid.cellHeight
        active: grid.source.flag("isAisShowSleepingTargetsEnabled")
        tooltipId: TooltipController.AIS_SLEEPENG_TARGETS
        onClicked: grid.source.switchSleepingTargets()
    }
}
