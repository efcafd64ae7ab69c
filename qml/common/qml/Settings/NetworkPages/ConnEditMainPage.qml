import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The connection part of a wired or Wi-Fi profile: name, device, automatic connection, priority.
GroupFrame {
    id: group
    objectName: "connEditMain"
    title: qsTr("Connection")
    implicitHeight: grid.implicitHeight + 3 * styles.padding + styles.headerHeight

    // Ethernet devices (true) or Wi-Fi devices (false) are offered.
    property bool wired: true
    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    // Read again as devices come and go.
    readonly property var interfaces: conn ? (conn.allInterfaces, conn.getInterfaces(wired)) : [""]

    GridLayout {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: styles.margin
        rowSpacing: styles.spacing / 2
        LabelZintra { text: qsTr("Name") }
        TextEditZintra {
            objectName: "connName"
            Layout.fillWidth: true
            text: group.conn ? group.conn.editConnectionName : ""
            onTextEdited: group.conn.setEditConnectionName(text)
        }
        LabelZintra { text: qsTr("Device") }
        ComboBoxZintra {
            objectName: "connInterface"
            model: group.interfaces
            currentIndex: group.conn ? Math.max(0, group.interfaces.indexOf(group.conn.editConnectionInterface)) : 0
            onActivated: group.conn.setEditConnectionInterface(group.interfaces[index])
        }
        CheckBoxZintra {
            objectName: "connAutoConnect"
            Layout.columnSpan: 2
            text: qsTr("Connect automatically")
            ignoreClick: true
            checked: group.conn ? group.conn.editConnectionAutoConnect : false
            onClicked: group.conn.setEditConnectionAutoConnect(!checked)
        }
        LabelZintra { text: qsTr("Priority") }
        SpinBoxZintra {
            objectName: "connPriority"
            decimals: 0
            from: -100
            to: 9
            value: group.conn ? group.conn.editConnectionAutoConnectPriority : 0
            onValueModified: group.conn.setEditConnectionAutoConnectPriority(Math.round(value))
        }
    }
}
