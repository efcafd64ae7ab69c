import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The Wi-Fi part of a profile: hidden network, SSID, security and its password.
GroupFrame {
    id: group
    objectName: "connEditWifi"
    title: qsTr("Wi-Fi")
    implicitHeight: grid.implicitHeight + 3 * styles.padding + styles.headerHeight

    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null

    GridLayout {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: styles.margin
        rowSpacing: styles.spacing / 2
        CheckBoxZintra {
            objectName: "wifiHidden"
            Layout.columnSpan: 2
            text: qsTr("Hidden network")
            ignoreClick: true
            checked: group.conn ? group.conn.editConnectionHidden : false
            onClicked: group.conn.setEditConnectionHidden(!checked)
        }
        LabelZintra { text: qsTr("SSID") }
        TextEditZintra {
            objectName: "wifiSsid"
            Layout.fillWidth: true
            text: group.conn ? group.conn.editConnectionSsid : ""
            onTextEdited: group.conn.setEditConnectionSsid(text)
        }
        LabelZintra { text: qsTr("Security") }
        ComboBoxZintra {
            objectName: "wifiSecurity"
            model: [qsTr("No"), qsTr("WPA/WPA2 Personal")]
            currentIndex: group.conn ? group.conn.editConnectionSecurityIndex : 0
            onActivated: group.conn.setEditConnectionSecurityIndex(index)
        }
        LabelZintra {
            visible: password.visible
            text: qsTr("Password")
        }
        TextEditZintra {
            id: password
            objectName: "wifiPassword"
            Layout.fillWidth: true
            visible: group.conn ? group.conn.editConnectionSecurityIndex === 1 : false
            echoMode: TextInput.Password
            text: group.conn ? group.conn.editConnectionPassword : ""
            onTextEdited: group.conn.setEditConnectionPassword(text)
        }
    }
}
