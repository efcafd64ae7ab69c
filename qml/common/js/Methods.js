.pragma library

// Unit conversions and coordinate texts shared by the views. Every argument is read with
// parseFloat first, so numbers and numeric texts are both taken.

function convertMeterToFoot(meters) { return parseFloat(meters) * 3.2808 }
function convertFootToMeter(foots) { return parseFloat(foots) * 0.3048 }
function convertKnToKmH(knots) { return parseFloat(knots) * 1.852 }
function convertKmHToKn(kmh) { return parseFloat(kmh) / 1.852 }
function convertNMToKm(miles) { return parseFloat(miles) * 1.852 }
function convertKmToNM(kilometers) { return parseFloat(kilometers) / 1.852 }
function convertKnToMetersSec(knots) { return parseFloat(knots) * 0.514 }
function convertMetersSecToKn(knots) { return parseFloat(knots) * 1.9438 }
function convertMilesToMeters(miles) { return parseFloat(miles) * 1852 }
function convertMetersToMiles(meters) { return parseFloat(meters) * 0.00054 }
function convertKabToMeters(kab) { return parseFloat(kab) / 0.00539956803 }
function convertMetersToKab(meters) { return parseFloat(meters) * 0.00539956803 }
function convertMilesToKab(miles) { return parseFloat(miles) * 10 }
function convertKabToMiles(kab) { return parseFloat(kab) / 10 }

function pad(text, width) {
    while (text.length < width)
        text = "0" + text
    return text
}

// Degrees and decimal minutes. Minutes that round to 60.000 are carried into the degrees, so
// that no text reads "05°60.000'".
function degreesMinutes(value, degreeDigits, positive, negative) {
    var v = parseFloat(value)
    if (isNaN(v))
        return NaN
    var a = Math.abs(v)
    var degrees = Math.floor(a)
    var minutes = Math.round((a - degrees) * 60 * 100000) / 100000
    var minutesText = minutes.toFixed(3)
    if (parseFloat(minutesText) >= 60) {
        degrees += 1
        minutesText = (0).toFixed(3)
    }
    if (minutesText.indexOf(".") < 2)
        minutesText = "0" + minutesText
    return pad(String(degrees), degreeDigits) + "\u00b0" + minutesText + "'" + (v >= 0 ? positive : negative)
}

function latString(latitude) { return degreesMinutes(latitude, 2, "N", "S") }
function lonString(longitude) { return degreesMinutes(longitude, 3, "E", "W") }

// A direction rounded to `decimals` stays below 360: just short of north reads "0.0", not "360.0".
function directionText(value, decimals) {
    var v = parseFloat(value)
    if (isNaN(v))
        return NaN
    var text = v.toFixed(decimals)
    if (v >= 0 && v < 360 && parseFloat(text) >= 360)
        text = (0).toFixed(decimals)
    return text
}

function toCourseFormat(value) {
    var v = parseFloat(value)
    if (isNaN(v))
        return NaN
    var text = directionText(v, 1)
    var negative = text.charAt(0) === "-"
    if (negative)
        text = text.substring(1)
    var point = text.indexOf(".")
    text = pad(text.substring(0, point), 3) + text.substring(point)
    return (negative ? "-" : "") + text + "\u00b0"
}
