import QtQuick 2.15

// Cyrillic letters with the key codes of their places on a US keyboard; holding ё types "~",
// holding й to з types 1 to 0.
KbdLetterPage {
    keyboardWidth: 470
    columns: 12
    spaceLabel: "русский"
    letterRows: [
        [["ё", Qt.Key_Atilde, "~"], ["й", Qt.Key_Q, "1"], ["ц", Qt.Key_W, "2"], ["у", Qt.Key_E, "3"],
         ["к", Qt.Key_R, "4"], ["е", Qt.Key_T, "5"], ["н", Qt.Key_Y, "6"], ["г", Qt.Key_U, "7"],
         ["ш", Qt.Key_I, "8"], ["щ", Qt.Key_O, "9"], ["з", Qt.Key_P, "0"], ["х", Qt.Key_BraceLeft]],
        [["ф", Qt.Key_A], ["ы", Qt.Key_S], ["в", Qt.Key_D], ["а", Qt.Key_F], ["п", Qt.Key_G],
         ["р", Qt.Key_H], ["о", Qt.Key_J], ["л", Qt.Key_K], ["д", Qt.Key_L], ["ж", Qt.Key_Semicolon],
         ["э", Qt.Key_Apostrophe], ["ъ", Qt.Key_BraceRight]],
        [["я", Qt.Key_Z], ["ч", Qt.Key_X], ["с", Qt.Key_C], ["м", Qt.Key_V], ["и", Qt.Key_B],
         ["т", Qt.Key_N], ["ь", Qt.Key_M], ["б", Qt.Key_Comma], ["ю", Qt.Key_Period]]
    ]
}
