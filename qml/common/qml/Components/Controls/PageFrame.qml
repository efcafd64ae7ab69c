import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import ".."

// A page of the lower panel or of a settings group: the panel's face with its title as a bar
// caption above the content.
Q.Page {
    id: page

    padding: styles.margin
    header: Rectangle {
        visible: page.title !== ""
        implicitHeight: visible ? styles.headerHeight : 0
        color: styles.bottomWidget.colorHeader
        BarLabelZintra {
            anchors.fill: parent
            anchors.leftMargin: styles.margin
            text: page.title
        }
    }
    background: Rectangle { color: styles.bottomWidget.colorBackground }
}
