import QtQuick 2.15

// The explanation of an abbreviation, while tooltips are switched on; "" for -1 or when the
// tooltip controller is not there.
QtObject {
    property int tooltipId: -1
    readonly property var controller: typeof TooltipControllerObj !== "undefined" ? TooltipControllerObj : null
    readonly property string text: tooltipId >= 0 && controller && controller.enabled
                                   ? controller.getAbbrevStr(tooltipId) : ""
}
