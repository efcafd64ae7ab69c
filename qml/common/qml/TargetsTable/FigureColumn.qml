import QtQuick 2.15
import QtQuick.Controls 1.4

// A column of figures: as wide as its widest figure, and never narrower, however the officer
// drags its edge or a stored width asks; a figure cut short is misread.
TableViewColumn {
    // The width its figures need.
    property real figureWidth: 0

    width: figureWidth
    // At once, so that a drag stops at the figures and no frame shows them cut.
    function keepWhole() {
        if (width < figureWidth)
            width = figureWidth
    }
    onWidthChanged: keepWhole()
    onFigureWidthChanged: keepWhole()
}
