.pragma library

// A dataset name the page takes: up to 40 of 0-9 А-Я а-я A-Z a-z _ - ё Ё (the "-" is a
// character of its own, not a range).
var namePattern = /^[0-9А-Яа-яA-Za-z_\-ёЁ]{0,40}$/

// What a typed name becomes: "" when the page ignores it (empty, malformed or locked).
function acceptedName(text, isLocked) {
    var name = text === undefined || text === null ? "" : String(text)
    if (name.length === 0 || !namePattern.test(name))
        return ""
    if (isLocked && isLocked(name))
        return ""
    return name
}

// A found item "path,kind,encryption": split at the last two commas, since a path may hold
// commas and the two texts hold none. Null for an item without them.
function parseFound(info) {
    var text = String(info)
    var last = text.lastIndexOf(",")
    if (last <= 0)
        return null
    var middle = text.lastIndexOf(",", last - 1)
    if (middle <= 0)
        return null
    return { path: text.substring(0, middle), kind: text.substring(middle + 1, last),
             encryption: text.substring(last + 1) }
}
