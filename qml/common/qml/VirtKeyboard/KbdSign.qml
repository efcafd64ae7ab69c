import QtQuick 2.15

// Further signs; enter sends at press and repeats here.
KbdSignPage {
    pageKey: "?123"
    bottomLeft: "<"
    bottomRight: ">"
    enterRepeats: true
    signRows: [
        ["~", "`", "|", "\u221a", "\u03c0", "\u00f7", "\u00d7", "\u00b6", "\u0394", "/"],
        ["\u00a3", "\u00a2", "\u20ac", "\u00a5", "^", "\u00b0", "=", "{", "}", "\\"],
        ["%", "\u00a9", "\u00ae", "\u2122", "\u2713", "[", "]"]
    ]
}
