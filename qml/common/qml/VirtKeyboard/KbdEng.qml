import QtQuick 2.15

// Latin letters; holding q to p types 1 to 0.
KbdLetterPage {
    keyboardWidth: 400
    columns: 10
    spaceLabel: "english"
    letterRows: [
        [["q", Qt.Key_Q, "1"], ["w", Qt.Key_W, "2"], ["e", Qt.Key_E, "3"], ["r", Qt.Key_R, "4"],
         ["t", Qt.Key_T, "5"], ["y", Qt.Key_Y, "6"], ["u", Qt.Key_U, "7"], ["i", Qt.Key_I, "8"],
         ["o", Qt.Key_O, "9"], ["p", Qt.Key_P, "0"]],
        [["a", Qt.Key_A], ["s", Qt.Key_S], ["d", Qt.Key_D], ["f", Qt.Key_F], ["g", Qt.Key_G],
         ["h", Qt.Key_H], ["j", Qt.Key_J], ["k", Qt.Key_K], ["l", Qt.Key_L]],
        [["z", Qt.Key_Z], ["x", Qt.Key_X], ["c", Qt.Key_C], ["v", Qt.Key_V], ["b", Qt.Key_B],
         ["n", Qt.Key_N], ["m", Qt.Key_M]]
    ]
}
