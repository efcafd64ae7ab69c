import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Controls"

// The odometer: trip and total distance, the threshold from which a step counts, and the resets
// (the total only with service privileges).
Page {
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
        spacing: Theme.spacing

        GridLayout {
            columns: 2
            columnSpacing: Theme.spacing
            rowSpacing: Theme.spacing
            Label { text: qsTr("Trip distance") + ":" }
            Label { objectName: "tripDistance"; text: page.distanceText(page.trip) }
            Label { text: qsTr("Total distance") + ":" }
            Label { objectName: "totalDistance"; text: page.distanceText(page.total) }
        }

        RowLayout {
            spacing: Theme.spacing
            Label { text: qsTr("Threshold distance") + ":" }
            SpinBox {
                id: threshold
                objectName: "threshold"
                // The value counts hundredths of the shown unit.
                readonly property int factor: 100
                // In the distance unit; follows the stored value and the unit.
                readonly property real shown: help.checkDistanceRead(page.thresholdNm)
                onShownChanged: value = Math.round(shown * factor)
                from: 0
                to: 999 * factor
                stepSize: 10
                textFromValue: function (v) { return (v / factor).toFixed(2) }
                valueFromText: function (text) {
                    var v = Number(String(text).trim().replace(",", "."))
                    return isNaN(v) ? value : Math.round(v * factor)
                }
                validator: RegularExpressionValidator { regularExpression: /\d{0,3}([.,]\d{0,2})?/ }
                onValueModified: page.storeThreshold(value / factor)
                // Ctrl with the arrow keys steps by a hundredth.
                Keys.onPressed: function (event) {
                    if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                            && (event.modifiers & Qt.ControlModifier)) {
                        value += event.key === Qt.Key_Up ? 1 : -1
                        page.storeThreshold(value / factor)
                        event.accepted = true
                    }
                }
                Component.onCompleted: value = Math.round(shown * factor)
            }
            Label { text: help.unitDistanceLabel(); dim: true }
        }

        RowLayout {
            spacing: Theme.spacing
            Button {
                objectName: "resetTrip"
                text: qsTr("Reset Trip")
                onClicked: page.askReset(false)
            }
            Button {
                objectName: "resetTotal"
                text: qsTr("Reset Total")
                enabled: page.privileged
                onClicked: page.askReset(true)
            }
            Button {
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

    Dialog {
        id: resetDialog
        objectName: "resetDialog"
        property bool total: false
        title: total ? qsTr("Reset total distance?") : qsTr("Reset trip distance?")
        footer: Row {
            spacing: Theme.spacing
            padding: Theme.margin
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "resetCancel"
                text: qsTr("Cancel")
                onClicked: resetDialog.reject()
            }
            Button {
                objectName: "resetConfirm"
                accent: true
                text: qsTr("Reset")
                onClicked: resetDialog.accept()
            }
        }
        onAccepted: page.reset(total)
    }
}
