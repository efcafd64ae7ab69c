import QtQuick 2.15
import "Controls"

// Latitude entry, 110 by 24: "00°00.000'N" and its two other formats.
CoordinateEdit {
    id: root

    property alias latitude: root.coordinate

    function getLatDouble() { return getDouble() }

    isLongitude: false
}
