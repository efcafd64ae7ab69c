import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A bond: name, interface, mode, link monitoring interval, automatic connection, priority and
// the member devices (the Ethernet devices of the console).
GroupFrame {
    id: group
    objectName: "connEditBond"
    title: qsTr("Bond")
    implicitHeight: grid.implicitHeight + 3 * styles.padding + styles.headerHeight

    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    readonly property var members: conn ? conn.editConnectionBondSlaveDevList : []
    // Read again as devices come and go.
    readonly property var devices: conn ? (conn.allInterfaces, conn.getInterfaces(true).filter(function(d) { return d !== "" })) : []

    function toggleMember(device) {
        var list = members.slice()
        var at = list.indexOf(device)
        if (at >= 0)
            list.splice(at, 1)
        else
            list.push(device)
        conn.setEditConnectionBondSlaveDevList(list)
    }

    GridLayout {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: styles.margin
        rowSpacing: styles.spacing / 2
        LabelZintra { text: qsTr("Name") }
        TextEditZintra {
            objectName: "bondName"
            Layout.fillWidth: true
            text: group.conn ? group.conn.editConnectionName : ""
            onTextEdited: group.conn.setEditConnectionName(text)
        }
        LabelZintra { text: qsTr("Interface") }
        TextEditZintra {
            objectName: "bondInterface"
            Layout.fillWidth: true
            text: group.conn ? group.conn.editConnectionInterface : ""
            onTextEdited: group.conn.setEditConnectionInterface(text)
        }
        LabelZintra { text: qsTr("Mode") }
        ComboBoxZintra {
            objectName: "bondMode"
            model: group.conn ? group.conn.getBondModes() : []
            currentIndex: group.conn ? group.conn.editConnectionBondMode : -1
            onActivated: group.conn.setEditConnectionBondMode(index)
        }
        LabelZintra { text: qsTr("Monitoring interval, ms") }
        SpinBoxZintra {
            objectName: "bondMonitor"
            decimals: 0
            from: 10
            to: 1000
            value: group.conn ? group.conn.editConnectionBondMonitor : 100
            onValueModified: group.conn.setEditConnectionBondMonitor(Math.round(value))
        }
        CheckBoxZintra {
            objectName: "bondAutoConnect"
            Layout.columnSpan: 2
            text: qsTr("Connect automatically")
            ignoreClick: true
            checked: group.conn ? group.conn.editConnectionAutoConnect : false
            onClicked: group.conn.setEditConnectionAutoConnect(!checked)
        }
        LabelZintra { text: qsTr("Priority") }
        SpinBoxZintra {
            objectName: "bondPriority"
            decimals: 0
            from: -100
            to: 9
            value: group.conn ? group.conn.editConnectionAutoConnectPriority : 0
            onValueModified: group.conn.setEditConnectionAutoConnectPriority(Math.round(value))
        }
        LabelZintra {
            Layout.alignment: Qt.AlignTop
            text: qsTr("Member devices")
        }
        Column {
            spacing: styles.spacing / 2
            Repeater {
                model: group.devices
                delegate: CheckBoxZintra {
                    objectName: "bondMember_" + modelData
                    text: modelData
                    ignoreClick: true
                    checked: group.members.indexOf(modelData) >= 0
                    onClicked: group.toggleMember(modelData)
                }
            }
        }
    }
}
