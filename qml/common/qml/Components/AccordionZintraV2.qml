import QtQuick 2.15

// Scrolling column of the AccordionPage children declared inside it.
Item {
    id: root

    default property alias pages: column.data

    implicitWidth: 300 * sdkView.sf
    implicitHeight: 200 * sdkView.sf

    Flickable {
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: root.width
        }
    }
}
