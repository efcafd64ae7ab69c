.pragma library
.import "qrc:/common/js/Methods.js" as Methods
// Texts of the voyage displays. A figure the engine does not give (NaN, undefined) reads as the
// caller's no-data text, never as "nan".

function valid(value) {
    return value !== undefined && value !== null && value !== "" && isFinite(Number(value))
}

function number(value, decimals, noData) {
    return valid(value) ? Number(value).toFixed(decimals) : noData
}

// Nautical miles in the distance unit: 0 NM, 1 km (below one kilometre in metres).
function distance(nm, unit, noData) {
    if (!valid(nm))
        return noData
    var miles = Number(nm)
    if (unit === 1) {
        var km = Methods.convertNMToKm(miles)
        return Math.abs(km) < 1 ? (km * 1000).toFixed(0) + " m" : km.toFixed(2) + " km"
    }
    return miles.toFixed(2) + " NM"
}

// Metres in the depth unit: 0 m, 1 ft.
function depth(metres, unit, noData) {
    if (!valid(metres))
        return noData
    return unit === 1 ? Methods.convertMeterToFoot(metres).toFixed(1) + " ft" : Number(metres).toFixed(1) + " m"
}

// Knots in the vessel-speed unit: 0 km/h, 1 kn.
function speed(knots, unit, noData) {
    if (!valid(knots))
        return noData
    return unit === 0 ? Methods.convertKnToKmH(knots).toFixed(1) + " km/h" : Number(knots).toFixed(1) + " kn"
}

function course(degrees, noData) {
    return valid(degrees) ? Methods.directionText(degrees, 1) + "\u00b0" : noData
}

function pad2(value) {
    return value < 10 ? "0" + value : String(value)
}

// Seconds as "h:mm:ss", with the days in front from one day on.
function duration(seconds, noData) {
    if (!valid(seconds) || Number(seconds) < 0)
        return noData
    var s = Math.floor(Number(seconds))
    var days = Math.floor(s / 86400)
    var hours = Math.floor((s % 86400) / 3600)
    var text = hours + ":" + pad2(Math.floor((s % 3600) / 60)) + ":" + pad2(s % 60)
    return days > 0 ? days + " d " + text : text
}

// A stay time: days, hours and minutes; -1 (no stay on the first and last waypoint) is no data.
function stay(seconds, noData) {
    if (!valid(seconds) || Number(seconds) < 0)
        return noData
    var minutes = Math.floor(Number(seconds) / 60)
    return Math.floor(minutes / 1440) + " d " + pad2(Math.floor((minutes % 1440) / 60)) + " h "
            + pad2(minutes % 60) + " min"
}

// The part of `scale` that `value` fills, within [0, 1].
function fraction(value, scale) {
    if (!valid(value) || !valid(scale) || Number(scale) <= 0 || Number(value) <= 0)
        return 0
    return Math.min(1, Number(value) / Number(scale))
}
