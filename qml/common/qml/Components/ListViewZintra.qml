import QtQuick 2.15

// The list of the house. On a touch screen a press reaches a row a moment late: a finger that
// moves at once swipes the list, also from a row it shows only in part (Qt Quick hands such a
// press to the row for good), and a tap still reaches the row. Rows take the officer's choice in
// a `TapArea`, so that a swipe chooses nothing.
ListView {
    pressDelay: styles.touch ? 120 : 0
}
