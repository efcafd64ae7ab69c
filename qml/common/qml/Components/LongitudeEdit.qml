import QtQuick 2.15
import "Controls"

// Longitude entry, 110 by 24: "000°00.000'E" and its two other formats.
CoordinateEdit {
    id: root

    property alias longitude: root.coordinate

    function getLonDouble() { return getDouble() }

    isLongitude: true
}
