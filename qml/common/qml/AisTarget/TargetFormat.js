.pragma library
.import "qrc:/common/js/Methods.js" as Methods
.import "qrc:/common/qml/Voyage/VoyageFormat.js" as Voyage
// Texts of the target pages from the models' maps: a key the map does not hold, or a figure that
// is no number, reads as the caller's no-data text.

function has(map, key) {
    return map !== undefined && map !== null && map[key] !== undefined && map[key] !== null
}

function text(map, key, noData) {
    return has(map, key) && String(map[key]) !== "" ? String(map[key]) : noData
}

// "045.5°"
function course(map, key, noData) {
    return has(map, key) && Voyage.valid(map[key]) ? Methods.toCourseFormat(map[key]) : noData
}

// Nautical miles in the distance unit of the settings (0 NM, 1 km), two decimals.
function distance(map, key, unit, noData) {
    return has(map, key) ? Voyage.distance(map[key], unit, noData) : noData
}

// Knots in the vessel-speed unit of the settings, one decimal.
function speed(map, key, unit, noData) {
    return has(map, key) ? Voyage.speed(map[key], unit, noData) : noData
}

function fixed(map, key, decimals, suffix, noData) {
    return has(map, key) && Voyage.valid(map[key]) ? Number(map[key]).toFixed(decimals) + suffix : noData
}

// A moment in seconds since the epoch as the console's clock writes a time of day.
function time(seconds, noData) {
    return Voyage.valid(seconds) && Number(seconds) > 0
            ? Qt.formatDateTime(new Date(Number(seconds) * 1000), "hh:mm:ss") : noData
}

function latitude(value, noData) {
    return Voyage.valid(value) ? Methods.latString(value) : noData
}

function longitude(value, noData) {
    return Voyage.valid(value) ? Methods.lonString(value) : noData
}

// A detail entry "name;value;unit": the name up to the first ";", the unit after the last, the
// value (which may hold ";") between them. Null when the entry has fewer than three fields.
function splitEntry(entry) {
    var first = entry.indexOf(";")
    var last = entry.lastIndexOf(";")
    if (first < 0 || last === first)
        return null
    return { name: entry.substring(0, first), value: entry.substring(first + 1, last), unit: entry.substring(last + 1) }
}

// The value of a detail entry by its unit: 0 course, 1 speed, 2 rate of turn, 3 metres,
// 4 nautical miles, 5 a moment (seconds since the epoch); anything else as it is.
function entryValue(value, unit, distanceUnit, speedUnit, rotUnit, metres) {
    if (!Voyage.valid(value))
        return value
    switch (unit) {
    case "0": return Methods.toCourseFormat(value)
    case "1": return Voyage.speed(value, speedUnit, value)
    case "2": return Number(value).toFixed(1) + rotUnit
    case "3": return Number(value).toFixed(1) + " " + metres
    case "4": return Voyage.distance(value, distanceUnit, value)
    case "5": return time(value, value)
    default: return value
    }
}
