import QtQuick 2.15
import Charts 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// The depth diagram of the last 15 minutes, scrollable back in time, with the clearance line
// and the control line, which the officer drags to set the control depth. The range is the one
// chosen unless the bottom lies beyond it: then it follows the depth, and says so above the plot,
// never over it.
Rectangle {
    id: root

    readonly property var model: echo.model
    readonly property var echoSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
    readonly property real multiplier: 5  // pixels per second
    readonly property real contentWidth: 900 * multiplier
    readonly property real bottomIndent: Math.round(20 * sdkView.sf)
    property real chosenScale: {
        var stored = echoSettings ? Number(echoSettings.getSetting(EchoSettings.CURRENT_SCALE)) : NaN
        return stored > 0 ? stored : 20
    }
    readonly property real currentDepth: echo.depth
    readonly property real depthScale: echo.rangeFor(chosenScale, currentDepth)
    readonly property real plotHeight: Math.max(1, plot.height - bottomIndent)
    readonly property bool ready: plot.width > 0 && plot.height > bottomIndent
    // A depth label as the diagram draws it: its letters' box and 3 pixels about it.
    readonly property real labelHeight: Math.ceil(labelMetrics.tightBoundingRect.height) + 6
    // The least plot that reads: each of its five depth steps one and a half labels high, so that
    // no label touches the next and the bottom's line shows between them. The page scrolls rather
    // than give the plot less.
    readonly property real minimumPlotHeight: Math.ceil(5 * 1.5 * labelHeight)
    // What the diagram needs (its note, the least plot, the time strip below it), for the page to
    // make room for. Settled a moment after a change: the note's lines follow its width, which the
    // page's layout gives.
    property real neededHeight: 0
    function settleNeed() { neededHeight = (note.visible ? note.height : 0) + minimumPlotHeight + bottomIndent }
    onMinimumPlotHeightChanged: Qt.callLater(settleNeed)
    Component.onCompleted: settleNeed()

    // Depth (m) to y and back.
    function yOf(depth) { return depth * plotHeight / depthScale }
    function depthAt(y) { return y * depthScale / plotHeight }
    function initData() {
        if (model && ready)
            model.getInitData(contentWidth, plot.height, bottomIndent, depthScale, multiplier)
    }

    color: styles.echosounderWidget.colorPlotBackground

    TextMetrics {
        id: labelMetrics
        font: drawer.font
        text: root.depthScale + " m"
    }

    EchoSource {
        id: echo
        live: root.visible
    }

    // The range taken for the depth, said above the plot.
    Rectangle {
        id: note
        objectName: "rangeFollowsDepth"
        visible: root.depthScale > root.chosenScale
        anchors.top: parent.top
        width: parent.width
        height: rangeText.implicitHeight + styles.padding
        onVisibleChanged: Qt.callLater(root.settleNeed)
        onHeightChanged: Qt.callLater(root.settleNeed)
        color: styles.echosounderWidget.colorBackground
        LabelZintra {
            id: rangeText
            objectName: "rangeFollowsDepthText"
            anchors.centerIn: parent
            width: parent.width - 2 * styles.padding
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: styles.echosounderWidget.colorValueText
            text: qsTr("Range %1 m: the depth is beyond %2 m").arg(root.depthScale).arg(root.chosenScale)
        }
    }

    Item {
        id: plot
        objectName: "echoPlot"
        anchors.top: note.visible ? note.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Flickable {
            id: flick
            objectName: "diagramFlick"
            anchors.fill: parent
            contentWidth: root.contentWidth
            contentHeight: height
            contentX: Math.max(0, root.contentWidth - width)
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentXChanged: if (root.model) root.model.onContentXChanged(contentX + width)

            ChartDrawer {
                id: drawer
                objectName: "diagram"
                width: root.contentWidth
                height: flick.height
                // The bottom: its line in the palette's depth colour, the ground below it filled
                // down to the plot's foot.
                lineWidth: Math.max(1, Math.round(2 * sdkView.sf))
                lineColor: styles.echosounderWidget.colorDepthLine
                chartFillType: ChartDrawer.HORIZONTAL_DOWN
                chartFillColor: styles.echosounderWidget.colorDepthFill
                // Where the model puts them: the time axis in the strip below the plot, the depth
                // axis at the plot's visible right edge.
                axisX.position: ChartAxis.CUSTOM
                axisY.position: ChartAxis.CUSTOM
                axisX.color: styles.echosounderWidget.colorGrid
                axisX.labelsColor: styles.echosounderWidget.colorAxisText
                axisY.color: styles.echosounderWidget.colorGrid
                axisY.labelsColor: styles.echosounderWidget.colorAxisText
                grid.color: styles.echosounderWidget.colorGrid
                Component.onCompleted: {
                    model = root.model
                    root.initData()
                }
            }
        }

        Rectangle {
            objectName: "clearanceLine"
            readonly property real depth: root.model ? root.model.clearenceLineDepth : NaN
            visible: isFinite(depth) && depth >= 0 && depth <= root.depthScale
            y: visible ? root.yOf(depth) : 0
            width: root.width
            height: Math.max(1, Math.round(sdkView.sf))
            color: styles.echosounderWidget.colorAlarmDepth
        }
        Rectangle {
            id: controlLine
            objectName: "controlLine"
            readonly property real depth: root.model ? root.model.controlLineDepth : NaN
            visible: isFinite(depth) && depth >= 0 && depth <= root.depthScale
            y: visible ? root.yOf(depth) : 0
            width: root.width
            height: Math.max(2, Math.round(2 * sdkView.sf))
            color: styles.echosounderWidget.colorWarningDepth
            // Taller than the line, a finger's size on a touch screen, and kept within the plot.
            MouseArea {
                id: drag
                readonly property real reach: Math.max(controlLine.height + 2 * styles.padding, styles.touchTarget)
                width: parent.width
                height: reach
                y: -Math.min((reach - controlLine.height) / 2, controlLine.y)
                cursorShape: Qt.SizeVerCursor
                drag.target: controlLine
                drag.axis: Drag.YAxis
                drag.minimumY: 0
                drag.maximumY: root.plotHeight
                onReleased: {
                    root.storeControlDepth(root.depthAt(controlLine.y))
                    controlLine.y = Qt.binding(function () {
                        return controlLine.visible ? root.yOf(controlLine.depth) : 0
                    })
                }
            }
        }
        // The bottom below the diagram's largest range: said at its foot, so that an empty plot is
        // not read as no depth.
        Rectangle {
            objectName: "offScale"
            readonly property real depth: echo.depth
            visible: isFinite(depth) && depth > root.depthScale
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: root.bottomIndent
            width: offScaleText.implicitWidth + 2 * styles.padding
            height: offScaleText.implicitHeight + styles.padding
            radius: styles.radius
            color: styles.echosounderWidget.colorBackground
            border.color: styles.echosounderWidget.colorBorder
            LabelZintra {
                id: offScaleText
                anchors.centerIn: parent
                color: styles.echosounderWidget.colorValueText
                text: "\u25bc " + echo.depthText(parent.depth)
            }
        }
        onHeightChanged: if (root.model && root.ready) root.model.onHeightChanged(height)
    }

    // One decimal, within the diagram's range.
    function storeControlDepth(depth) {
        var value = Math.round(Math.max(0, Math.min(depthScale, depth)) * 10) / 10
        if (echoSettings)
            echoSettings.setSetting(EchoSettings.ALARMS_DEPTH_CONTROL_DEPTH, value)
    }

    // The model maps the diagram for the view it was last given. The diagram is made before its
    // page is laid out (a hidden page is not), so the whole view goes over once it has its size,
    // then each change.
    onReadyChanged: initData()
    onBottomIndentChanged: if (model && ready) model.onBottomIndChanged(bottomIndent)
    onDepthScaleChanged: if (model) model.onDepthScaleChanged(depthScale)
    Connections {
        target: root.echoSettings
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EchoSettings.CURRENT_SCALE && Number(value) > 0)
                root.chosenScale = Number(value)
        }
    }
    Connections {
        target: sdkView
        ignoreUnknownSignals: true
        function onPaletteChanged() { root.initData() }
    }
    // The diagram moves on by a second's width on the display's pace, each whole second.
    Connections {
        target: styles
        function onPaced() {
            if (root.visible && root.model !== null && styles.flashOn)
                root.model.onDataUpdate()
        }
    }
}
