import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A bond profile with its member devices, and IPv4. Saving rebuilds the member profiles.
PageFrame {
    id: page
    objectName: "bondEditPage"
    title: qsTr("Bond connection")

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
            ConnEditBondPage { Layout.fillWidth: true }
            ConnEditIp4Page { Layout.fillWidth: true }
        }
    }
    footer: ConnEditSaveBar {
        privileged: page.privileged
        onSave: page.conn.editBondConnection()
        onBack: page.closed()
    }
}
