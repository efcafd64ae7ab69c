import QtQuick 2.15

// The radar display's azimuth circle round own ship's place on the chart, one range across, with
// true bearings (000 at north, turned with the chart) marked every 10° and labelled every 30°,
// and the range rings (a quarter of the range apart) while they are switched on. Radius and
// rings are true distances, so a range read off them is right; what lies beyond the chart's
// edge is not drawn.
Canvas {
    id: circle
    objectName: "azimuthCircle"
    // Pixels per nautical mile on the main scene; 0 when unknown (nothing is drawn).
    property real pixelsPerNm: 0
    property real range: 0
    property bool ringsVisible: false
    // Own ship's place in this item's pixels; nothing is drawn without it.
    property point centre: Qt.point(NaN, NaN)
    // The chart's rotation: north is drawn this many degrees clockwise of up.
    property real chartRotation: 0
    property color colour: "#56ff49"
    readonly property bool placed: isFinite(centre.x) && isFinite(centre.y)
    readonly property real radius: placed && range > 0 && pixelsPerNm > 0 ? range * pixelsPerNm : 0
    // Where the "000" mark meets the circle.
    readonly property point northMark: markAt(0, radius)

    // The point at `distance` pixels from own ship on that true bearing.
    function markAt(bearing, distance) {
        var a = (bearing + chartRotation - 90) * Math.PI / 180
        return Qt.point(centre.x + distance * Math.cos(a), centre.y + distance * Math.sin(a))
    }

    onRadiusChanged: requestPaint()
    onCentreChanged: requestPaint()
    onRingsVisibleChanged: requestPaint()
    onChartRotationChanged: requestPaint()
    onColourChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        if (radius <= 0)
            return
        ctx.strokeStyle = colour
        ctx.fillStyle = colour
        ctx.lineWidth = 1.5
        ctx.beginPath()
        ctx.arc(centre.x, centre.y, radius, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.font = "12px sans-serif"
        ctx.textAlign = "center"
        ctx.textBaseline = "middle"
        for (var bearing = 0; bearing < 360; bearing += 10) {
            var inner = markAt(bearing, radius - (bearing % 30 === 0 ? 12 : 6))
            var outer = markAt(bearing, radius)
            ctx.beginPath()
            ctx.moveTo(inner.x, inner.y)
            ctx.lineTo(outer.x, outer.y)
            ctx.stroke()
            if (bearing % 30 === 0) {
                var label = markAt(bearing, radius + 12)
                ctx.fillText(("00" + bearing).slice(-3), label.x, label.y)
            }
        }
        if (!ringsVisible)
            return
        ctx.setLineDash([4, 4])
        for (var i = 1; i < 4; ++i) {
            ctx.beginPath()
            ctx.arc(centre.x, centre.y, radius * i / 4, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
