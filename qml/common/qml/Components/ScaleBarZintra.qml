import QtQuick 2.15
import tolvek.settings 1.0

// Vertical distance scale of a chart scene: above 1:80 000 ten units in five bands, otherwise one
// unit in ten bands; the unit is one nautical mile, or one kilometre when the distance unit is
// km. The length is recomputed 100 ms after a scale change, 1000 ms after creation on the
// overview, and at once when the distance unit changes.
Item {
    id: root

    property string sceneName: "main"
    property real scale: 0
    property real unitPixels: 0
    readonly property var ecs: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
    // Where the length of a mile comes from; tests give their own.
    property var common: typeof CommonModel !== "undefined" ? CommonModel : null
    property int distanceUnit: 0
    property int depthUnit: 0
    readonly property bool huge: scale > 80000
    readonly property int bands: huge ? 5 : 10
    readonly property real barLength: unitPixels * (huge ? 10 : 1)
    readonly property string unitText: (distanceUnit === 1 ? "km" : "nm") + ", " + (depthUnit === 1 ? "ft" : "m")

    function readUnits() {
        if (!ecs)
            return
        distanceUnit = Number(ecs.getSetting(EcsSettings.UNITS_DISTANCE)) || 0
        depthUnit = Number(ecs.getSetting(EcsSettings.UNITS_DEPTH)) || 0
    }
    function recompute() {
        var nm = common && common.getOneNmInPixels ? common.getOneNmInPixels(sceneName) : 0
        unitPixels = distanceUnit === 1 ? nm / 1.852 : nm
    }

    property bool created: false
    // The scale a view gives at creation is no change.
    onScaleChanged: if (created) delay.restart()
    onDistanceUnitChanged: recompute()
    Component.onCompleted: {
        created = true
        readUnits()
        if (sceneName === "overview")
            startDelay.start()
        else
            recompute()
    }

    implicitWidth: 8
    implicitHeight: barLength

    Timer {
        id: delay
        interval: 100
        onTriggered: root.recompute()
    }
    Timer {
        id: startDelay
        interval: 1000
        onTriggered: root.recompute()
    }
    Connections {
        target: root.ecs
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EcsSettings.UNITS_DISTANCE || key === EcsSettings.UNITS_DEPTH)
                root.readUnits()
        }
    }
    Column {
        id: bar
        objectName: "scaleBar"
        width: 8
        Repeater {
            model: root.bands
            Rectangle {
                width: 8
                height: root.barLength / root.bands
                color: root.huge ? (index % 2 ? styles.mapWidget.colorHugeScaleSecond : styles.mapWidget.colorHugeScaleFirst)
                                 : (index % 2 ? styles.mapWidget.colorSmallScaleSecond : styles.mapWidget.colorSmallScaleFirst)
            }
        }
    }
    Text {
        objectName: "scaleBarLabel"
        visible: root.sceneName === "main"
        anchors.left: bar.right
        anchors.leftMargin: 4
        anchors.bottom: bar.bottom
        text: root.unitText
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 12 * sdkView.sf
        color: styles.labelOverviewScale.colorText
        style: Text.Outline
        styleColor: styles.palette === 0 ? "white" : "black"
    }
}
