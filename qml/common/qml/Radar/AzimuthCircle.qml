import QtQuick 2.15

// The radar display's azimuth circle round own ship's place (the middle of the chart in radar
// mode), one range across, with bearing marks every 10° and labels every 30°, and the range
// rings (a quarter of the range apart) while they are switched on.
Canvas {
    id: circle
    objectName: "azimuthCircle"
    // Pixels per nautical mile on the main scene; 0 when unknown (nothing is drawn).
    property real pixelsPerNm: 0
    property real range: 0
    property bool ringsVisible: false
    // The scene's rotation: north is drawn where the chart shows it.
    property real rotation: 0
    property color colour: "#56ff49"
    readonly property real radius: range > 0 && pixelsPerNm > 0
                                   ? Math.min(range * pixelsPerNm, Math.min(width, height) / 2 - 20) : 0

    onRadiusChanged: requestPaint()
    onRingsVisibleChanged: requestPaint()
    onRotationChanged: requestPaint()
    onColourChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        if (radius <= 0)
            return
        var cx = width / 2
        var cy = height / 2
        ctx.strokeStyle = colour
        ctx.fillStyle = colour
        ctx.lineWidth = 1.5
        ctx.beginPath()
        ctx.arc(cx, cy, radius, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.font = "12px sans-serif"
        ctx.textAlign = "center"
        ctx.textBaseline = "middle"
        for (var bearing = 0; bearing < 360; bearing += 10) {
            var a = (bearing + rotation - 90) * Math.PI / 180
            var inner = radius - (bearing % 30 === 0 ? 12 : 6)
            ctx.beginPath()
            ctx.moveTo(cx + inner * Math.cos(a), cy + inner * Math.sin(a))
            ctx.lineTo(cx + radius * Math.cos(a), cy + radius * Math.sin(a))
            ctx.stroke()
            if (bearing % 30 === 0)
                ctx.fillText(("00" + bearing).slice(-3), cx + (radius + 12) * Math.cos(a),
                             cy + (radius + 12) * Math.sin(a))
        }
        if (!ringsVisible)
            return
        ctx.setLineDash([4, 4])
        for (var i = 1; i < 4; ++i) {
            ctx.beginPath()
            ctx.arc(cx, cy, radius * i / 4, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
