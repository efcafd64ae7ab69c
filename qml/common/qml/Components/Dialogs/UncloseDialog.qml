import QtQuick 2.15
import "../Controls"

// A message without buttons; the page closes it itself.
DialogBlank {
    id: root

    property string title: ""

    DialogTitle {
        text: root.title
    }
}
