import QtQuick 2.15

// Scrolling column of sections made from a model of {title, component} entries.
Flickable {
    id: root

    property var model: []

    clip: true
    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: root.width
        Repeater {
            model: root.model
            AccordionPage {
                width: column.width
                title: modelData.title
                delegate: modelData.component
            }
        }
    }
}
