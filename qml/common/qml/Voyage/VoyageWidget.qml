import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "VoyageFormat.js" as Format

// The voyage strip below the chart: the route as a line scaled by its length with a dot per
// waypoint, the part already sailed dashed and own ship where it is along the route. Expanded,
// a bar chart of depth and planned speed per leg. A click on a dot shows that waypoint.
Rectangle {
    id: root

    property alias model: source.model
    property alias processor: source.processor
    property bool expanded: false
    // The row whose detail is shown; -1 for none.
    property int selectedRow: -1

    readonly property bool active: source.active
    readonly property real total: { source.rowsRevision; return source.value("voyageDistance", 0) }
    readonly property real speedScale: { source.rowsRevision; return source.value("maxSpeed", 0) }
    readonly property real depthScale: { source.revision; return source.value("maxDepth", 0) }
    readonly property real toEnd: { source.revision; return source.value("distanceToEnd", NaN) }
    readonly property int nextIndex: { source.revision; return source.value("nextWpIndex", 0) }
    readonly property real secsToEnd: { source.revision; return source.active ? source.value("secsToEnd", NaN) : NaN }
    // Own ship along the route; a distance to the end beyond the route's length hides it.
    readonly property real shipNm: total - toEnd
    readonly property bool shipShown: active && total > 0 && isFinite(shipNm) && shipNm >= 0
    readonly property real lineLeft: styles.margin
    readonly property real lineWidth: Math.max(1, width - 2 * styles.margin)

    // A waypoint as the dots' detail names it: its name, or "WP " and its number.
    function waypointName(row) {
        var names = source.value("getWpList", [])
        if (row < 0 || row >= names.length)
            return source.noData
        return names[row] !== String(row + 1) ? names[row] : "WP " + (row + 1)
    }
    function xAt(nm) {
        if (!(total > 0) || !isFinite(nm))
            return lineLeft
        return lineLeft + Math.max(0, Math.min(nm, total)) / total * lineWidth
    }

    implicitHeight: header.height + track.height + (expanded ? styles.controlHeight * 4 : 0) + styles.padding
    color: styles.voyageWidget.colorBackground
    border.color: styles.voyageWidget.colorBorder
    radius: styles.radius
    onActiveChanged: selectedRow = -1

    VoyageSource { id: source }

    RowLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: styles.margin
        anchors.rightMargin: styles.padding
        // As tall as its button, which would otherwise reach down over the track's dots.
        height: Math.max(styles.controlHeight, implicitHeight)
        spacing: styles.spacing
        LabelZintra {
            objectName: "voyageTitle"
            Layout.fillWidth: true
            elide: Text.ElideRight
            color: styles.voyageWidget.colorValueText
            // The waypoint steered to, not the route's last one.
            text: { source.revision; return source.value("voyageName", "") + "  \u2192  " + root.waypointName(root.nextIndex) }
        }
        LabelZintra {
            objectName: "voyageRemaining"
            color: styles.voyageWidget.colorValueText
            text: qsTr("To end") + " " + Format.distance(root.toEnd, source.distanceUnit, source.noData) + "   "
                  + Format.duration(root.secsToEnd, source.noData)
        }
        BarButtonZintra {
            objectName: "expandButton"
            text: root.expanded ? "\u25be" : "\u25b4"
            onClicked: root.expanded = !root.expanded
        }
    }

    // The route line with its waypoints and own ship.
    Item {
        id: track
        objectName: "voyageTrack"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        // Room for a dot's reach on a touch screen.
        height: Math.max(styles.controlHeight, styles.touchTarget)
        readonly property real lineY: height / 2
        readonly property real dash: 6 * sdkView.sf
        readonly property real pastEnd: root.shipShown ? root.xAt(root.shipNm) : root.lineLeft

        Rectangle {
            objectName: "aheadLine"
            x: track.pastEnd
            y: track.lineY - height / 2
            width: Math.max(0, root.xAt(root.total) - x)
            height: 2 * sdkView.sf
            color: styles.voyageWidget.colorLine
        }
        Repeater {
            objectName: "pastDashes"
            model: Math.floor((track.pastEnd - root.lineLeft) / (2 * track.dash))
            Rectangle {
                x: root.lineLeft + index * 2 * track.dash
                y: track.lineY - height / 2
                width: track.dash
                height: 2 * sdkView.sf
                color: styles.voyageWidget.colorLine
            }
        }
        Repeater {
            id: dots
            model: root.model
            delegate: Item {
                id: dot
                objectName: "waypointDot"
                readonly property bool selected: root.selectedRow === index
                x: root.xAt(StartDistanceRole) - width / 2
                y: track.lineY - height / 2
                z: selected ? 2 : 1
                width: 12 * sdkView.sf
                height: width
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: index === root.nextIndex ? styles.voyageWidget.colorWaypointActive
                                                    : styles.voyageWidget.colorWaypoint
                    border.color: styles.voyageWidget.colorBorder
                }
                // Wider than the dot, a finger's size on a touch screen.
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -Math.max(4 * sdkView.sf, (styles.touchTarget - dot.width) / 2)
                    onClicked: root.selectedRow = dot.selected ? -1 : index
                }
                // The waypoint's detail, above the strip.
                Rectangle {
                    objectName: "waypointDetail"
                    visible: dot.selected
                    x: Math.max(-dot.x, Math.min(0, root.width - dot.x - width))
                    y: -height - styles.padding
                    width: detail.implicitWidth + 2 * styles.padding
                    height: detail.implicitHeight + 2 * styles.padding
                    color: styles.voyageWidget.colorPointInfoBackground
                    border.color: styles.voyageWidget.colorBorder
                    radius: styles.radius
                    Column {
                        id: detail
                        x: styles.padding
                        y: styles.padding
                        LabelZintra {
                            color: styles.voyageWidget.colorPointInfoText
                            text: NameRole !== "" ? NameRole : "WP " + (index + 1)
                        }
                        Repeater {
                            model: dot.selected ? [
                                [qsTr("SPD"), Format.speed(SpeedRole, source.speedUnit, source.noData)],
                                [qsTr("DPT"), Format.depth(DepthRole, source.depthUnit, source.noData)],
                                [qsTr("DIST"), Format.distance(DistanceRole, source.distanceUnit, source.noData)],
                                [qsTr("CRS"), Format.course(CourseRole, source.noData)],
                                [qsTr("Course change"), Format.course(DiffCourseRole, source.noData)],
                                [qsTr("ETA"), EtaRole],
                                [qsTr("ETD"), EtdRole],
                                [qsTr("Stay time"), Format.stay(StayTimeRole, source.noData)]
                            ] : []
                            LabelZintra {
                                font.pixelSize: styles.smallFontSize
                                color: styles.voyageWidget.colorPointInfoText
                                text: modelData[0] + ": " + modelData[1]
                            }
                        }
                    }
                }
            }
        }
        // Own ship: a triangle pointing along the route.
        Canvas {
            objectName: "voyageShip"
            visible: root.shipShown
            x: root.xAt(root.shipNm) - width / 2
            y: track.lineY - height / 2
            z: 3
            width: 14 * sdkView.sf
            height: width
            readonly property color fill: styles.voyageWidget.colorOwnShip
            onFillChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = fill
                ctx.beginPath()
                ctx.moveTo(width, height / 2)
                ctx.lineTo(0, 0)
                ctx.lineTo(0, height)
                ctx.closePath()
                ctx.fill()
            }
        }
    }

    // Expanded: depth and planned speed of each leg, under the leg.
    Item {
        id: legs
        objectName: "voyageLegs"
        visible: root.expanded
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: track.bottom
        height: root.expanded ? styles.controlHeight * 4 : 0
        Repeater {
            model: root.expanded ? root.model : null
            delegate: ChartDelegate {
                objectName: "legChart"
                visible: DistanceRole !== undefined
                x: root.xAt(StartDistanceRole)
                width: DistanceRole !== undefined ? Math.max(0, root.xAt(StartDistanceRole + DistanceRole) - x) : 0
                height: legs.height
                depth: DepthRole
                speed: SpeedRole
                depthScale: root.depthScale
                speedScale: root.speedScale
                depthText: Format.depth(DepthRole, source.depthUnit, source.noData)
                speedText: Format.speed(SpeedRole, source.speedUnit, source.noData)
            }
        }
    }
}
