import QtQuick 2.15
import QtQuick.Layouts 1.15
import WindPaintedItem 1.0
import WindQmlModel 1.0
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// The wind page: the rose with own ship bow up and north turned to the heading, the arrow of
// the shown wind laid over it, speed, direction and Beaufort force, and the choice of the wind
// reference among those that arrive.
Rectangle {
    id: page
    objectName: "windWidget"

    readonly property var wind: typeof windModel !== "undefined" ? windModel : null
    // [speed, angle, paint angle, Beaufort force, type]; empty: nothing to show. The wind and the
    // heading come with the sensors: the newest is shown on the display's pace, and only while
    // the page is shown, so that a hidden page costs the window no frame.
    property var info: []
    property real nordAngle: 361
    property bool pending: false
    function showPending() {
        pending = false
        info = wind ? wind.windInfo() : []
        nordAngle = wind ? wind.nordAngle : 361
    }
    onVisibleChanged: if (visible && pending) showPending()
    property var offered: []
    readonly property bool shown: info.length === 5 && info[0] !== 9999 && info[1] !== 361
    readonly property real paintAngle: shown ? info[2] : 361
    readonly property var typeNames: [qsTr("True"), qsTr("Magnetic"), qsTr("Relative"), qsTr("Theoretical")]

    HelpMethods { id: units }

    function rebuildChoice() {
        var list = []
        if (wind)
            for (var t = WindQmlModel.WIND_TRUE; t <= WindQmlModel.WIND_THEORETICAL; ++t)
                if (wind.isWindTypeAvailable(t))
                    list.push(t)
        offered = list
    }

    color: styles.windWidget.colorBackground
    Component.onCompleted: {
        rebuildChoice()
        showPending()
    }

    Connections {
        target: page.wind
        function onWindInfoChanged() { page.pending = true }
        function onNordAngleChanged() { page.pending = true }
        function onAvailableWindTypesChanged() { page.rebuildChoice() }
        function onWindAvailableChanged() { page.rebuildChoice() }
    }
    Connections {
        target: styles
        function onPaced() {
            if (page.pending && page.visible)
                page.showPending()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            WindPaintedItem {
                id: rose
                objectName: "windRose"
                readonly property real side: Math.min(parent.width, parent.height)
                width: side
                height: side
                anchors.centerIn: parent
                nordAngle: page.nordAngle
                windAvailable: page.wind ? page.wind.windAvailable : false
                windAngle: page.paintAngle
                windSpeed: page.shown ? page.info[0] : 9999
                circleInnerColor: styles.windWidget.colorDial
                circleBorderColor: styles.naviWidget.colorBorder
                vesselBorderColor: styles.windWidget.colorText
                vesselBackgroundColor: styles.windWidget.colorBackground
            }
            // The arrow points from where the wind comes towards own ship.
            Item {
                id: arrow
                objectName: "windArrow"
                anchors.fill: rose
                visible: page.shown && page.paintAngle !== 361
                rotation: page.paintAngle
                readonly property color tint: page.shown && page.info[4] === WindQmlModel.WIND_RELATIVE
                                              ? styles.windWidget.colorArrowRelative : styles.windWidget.colorArrowTrue
                Rectangle {
                    width: Math.max(3, rose.side * 0.02)
                    height: rose.side * 0.28
                    x: (parent.width - width) / 2
                    y: rose.side * 0.04
                    color: arrow.tint
                }
                Canvas {
                    id: head
                    width: rose.side * 0.1
                    height: width
                    x: (parent.width - width) / 2
                    y: rose.side * 0.3
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.reset()
                        ctx.fillStyle = arrow.tint
                        ctx.beginPath()
                        ctx.moveTo(0, 0)
                        ctx.lineTo(width, 0)
                        ctx.lineTo(width / 2, height)
                        ctx.closePath()
                        ctx.fill()
                    }
                    Connections {
                        target: arrow
                        function onTintChanged() { head.requestPaint() }
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: 0
            LabelZintra { color: styles.windWidget.colorText; text: qsTr("Speed") }
            LabelZintra {
                objectName: "windSpeed"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                color: styles.windWidget.colorText
                text: page.shown ? units.checkWindSpeedRead(page.info[0]).toFixed(1) + " " + units.unitWindSpeedLabel()
                                 : qsTr("N/D")
            }
            LabelZintra { color: styles.windWidget.colorText; text: qsTr("Direction") }
            LabelZintra {
                objectName: "windDirection"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                color: styles.windWidget.colorText
                text: page.shown ? Methods.toCourseFormat(page.info[1]) : qsTr("N/D")
            }
            LabelZintra { color: styles.windWidget.colorText; text: qsTr("Beaufort") }
            LabelZintra {
                objectName: "windForce"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                color: styles.windWidget.colorText
                text: page.shown && page.info[3] >= 0 ? String(page.info[3]) : qsTr("N/D")
            }
        }

        // One row while the names fit, else two columns or one: a name is never cut short.
        GridLayout {
            readonly property real tabWidth: 120 * sdkView.sf
            Layout.fillWidth: true
            columnSpacing: 0
            rowSpacing: 0
            columns: page.width >= page.offered.length * tabWidth ? Math.max(1, page.offered.length)
                                                                   : page.width >= 2 * tabWidth ? 2 : 1
            visible: page.offered.length > 0
            Repeater {
                model: page.offered
                delegate: TabButtonZintra {
                    objectName: "windType" + modelData
                    Layout.fillWidth: true
                    text: page.typeNames[modelData]
                    isCurrentTab: page.info.length === 5 && page.info[4] === modelData
                    // The officer's choice is shown at once.
                    onClicked: {
                        if (!page.wind)
                            return
                        page.wind.displayWindTypeChanged(modelData)
                        page.showPending()
                    }
                }
            }
        }
        LabelZintra {
            Layout.alignment: Qt.AlignHCenter
            visible: !page.wind || !page.wind.windAvailable
            color: styles.windWidget.colorText
            font.pixelSize: styles.smallFontSize
            text: qsTr("No wind data")
        }
    }
}
