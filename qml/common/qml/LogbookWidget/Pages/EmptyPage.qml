import QtQuick 2.15

// The page of a logbook table that is not built yet.
Item {
    property string title: ""
}
