import QtQuick 2.15

// Digits and the common signs.
KbdSignPage {
    pageKey: "=/<"
    bottomLeft: ","
    bottomRight: "."
    signRows: [
        ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"],
        ["@", "#", "$", "_", "&", "-", "+", "(", ")", "/"],
        ["*", "\"", "'", ":", ";", "!", "?"]
    ]
}
