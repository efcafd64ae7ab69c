import QtQuick 2.15

// The longitude of a marker row, as the latitude's editor with three-digit degrees.
MarkersLatEdit {
    mask: "000°00.000;0"
    positive: "'E"
    negative: "'W"
}
