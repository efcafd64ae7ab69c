import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The odometer: trip and total distance, the threshold from which a step counts, and the resets
// (the total only with service privileges).
PageFrame {
    id: page
    objectName: "odometerPage"
    title: qsTr("Odometer")

    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var navigation: typeof NavigationWidgetModel !== "undefined" ? NavigationWidgetModel : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    readonly property var gui: typeof Gui !== "undefined" ? Gui : null
    readonly property bool privileged: gui ? gui.isAdminPrivilegesEnabled : false
    readonly property bool tour: gui ? gui.getApplicationType() === 0 : true
    // Nautical miles; negative while unknown.
    property real trip: -1
    property real total: -1

    HelpMethods { id: help }

    function distanceText(nm) {
        if (typeof nm !== "number" || isNaN(nm) || nm < 0)
            return qsTr("N/D")
        return help.checkDistanceRead(nm).toFixed(1) + " " + help.unitDistanceLabel()
    }
    function refresh() {
        trip = navigation ? navigation.getTripDistance() : -1
        total = navigation ? navigation.getTotalDistance() : -1
    }
    // The stored threshold, nautical miles.
    property real thresholdNm: storedThresholdNm()
    function storedThresholdNm() {
        var nm = ecs ? Number(ecs.getSetting(EcsSettings.ODOMETER_TRASHHOLD)) : 0
        return isNaN(nm) ? 0 : nm
    }
    function storeThreshold(shown) {
        if (ecs)
            ecs.setSetting(EcsSettings.ODOMETER_TRASHHOLD, help.checkDistanceWrite(shown), true)
    }
    function askReset(totalToo) {
        resetDialog.total = totalToo
        resetDialog.open()
    }
    function reset(totalToo) {
        if (!ownShip)
            return false
        return totalToo ? ownShip.resetTotalDistance() : ownShip.resetTripDistance()
    }

    Component.onCompleted: refresh()

    Connections {
        target: page.navigation
        function onOdometerDistanceChanged(tripDistance, totalDistance) {
            page.trip = tripDistance
            page.total = totalDistance
        }
    }
    Connections {
        target: page.ecs
        function onSettingChanged(key, value) {
            if (key === EcsSettings.ODOMETER_TRASHHOLD)
                page.thresholdNm = page.storedThresholdNm()
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: styles.spacing

        GridLayout {
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing
            LabelZintra { text: qsTr("Trip distance") + ":" }
            LabelZintra { objectName: "tripDistance"; text: page.distanceText(page.trip) }
            LabelZintra { text: qsTr("Total distance") + ":" }
            LabelZintra { objectName: "totalDistance"; text: page.distanceText(page.total) }
        }

        RowLayout {
            spacing: styles.spacing
            LabelZintra { text: qsTr("Threshold distance") + ":" }
            // In the distance unit; follows the stored value and the unit. Ctrl steps by a
            // hundredth.
            SpinBoxZintra {
                id: threshold
                objectName: "threshold"
                readonly property real shown: help.checkDistanceRead(page.thresholdNm)
                onShownChanged: value = Math.round(shown * 100) / 100
                // The loader's rule for the stored threshold, in the distance unit.
                readonly property var limits: page.ecs ? page.ecs.limits(EcsSettings.ODOMETER_TRASHHOLD) : null
                decimals: limits ? limits.decimals : 2
                from: limits ? help.checkDistanceRead(limits.from) : 0
                to: limits ? help.checkDistanceRead(limits.to) : 999
                step: 0.1
                controlStep: 0.01
                onValueModified: page.storeThreshold(value)
                Component.onCompleted: value = Math.round(shown * 100) / 100
            }
            LabelZintra { text: help.unitDistanceLabel(); color: styles.bottomWidget.colorTextDisabled }
        }

        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "resetTrip"
                text: qsTr("Reset Trip")
                onClicked: page.askReset(false)
            }
            ButtonZintra {
                objectName: "resetTotal"
                text: qsTr("Reset Total")
                enabled: page.privileged
                onClicked: page.askReset(true)
            }
            ButtonZintra {
                objectName: "privileges"
                visible: !page.tour
                text: page.privileged ? qsTr("Cancel privileges") : qsTr("Service privileges")
                onClicked: {
                    if (page.privileged)
                        page.gui.setIsAdminPrivilegesEnabled(false)
                    else
                        page.gui.openWidget("adminPassDialog")
                }
            }
        }
    }

    SimpleDialog {
        id: resetDialog
        objectName: "resetDialog"
        property bool total: false
        title: total ? qsTr("Reset total distance?") : qsTr("Reset trip distance?")
        applyText: qsTr("Reset")
        onApply: {
            close()
            page.reset(total)
        }
        onCancel: close()
    }
}
