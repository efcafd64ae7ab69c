import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A wired profile: connection part and IPv4.
PageFrame {
    id: page
    objectName: "ethernetEditPage"
    title: qsTr("Wired connection")

    property bool privileged: false
    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    signal closed()

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing
            enabled: page.privileged
            ConnEditMainPage { Layout.fillWidth: true; wired: true }
            ConnEditIp4Page { Layout.fillWidth: true }
        }
    }
    footer: ConnEditSaveBar {
        privileged: page.privileged
        onSave: page.conn.editWiredConnection()
        onBack: page.closed()
    }
}
