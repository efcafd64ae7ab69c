import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The connection to the water-level data source and the way to the water gauge posts page.
PageFrame {
    id: page
    objectName: "waterpostsSettingsPage"
    title: qsTr("Water levels")

    readonly property var posts: typeof WaterpostsModel !== "undefined" ? WaterpostsModel : null
    readonly property bool connected: posts ? posts.waterpostsConnect : false
    readonly property bool connecting: posts ? posts.isWaterPostConnectionRunning : false

    Connections {
        target: page.posts
        function onShowInfo(info) { notice.text = info }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: styles.spacing

        GridLayout {
            columns: 2
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing
            LabelZintra { text: qsTr("Address") + ":" }
            TextEditZintra {
                objectName: "waterpostsAddress"
                enabled: !page.connected && !page.connecting
                text: page.posts ? page.posts.address : ""
                onEditingFinished: if (page.posts) page.posts.address = text
            }
            LabelZintra { text: qsTr("Login") + ":" }
            TextEditZintra {
                objectName: "waterpostsLogin"
                enabled: !page.connected && !page.connecting
                text: page.posts ? page.posts.login : ""
                onEditingFinished: if (page.posts) page.posts.login = text
            }
            LabelZintra { text: qsTr("Password") + ":" }
            TextEditZintra {
                objectName: "waterpostsPassword"
                enabled: !page.connected && !page.connecting
                echoMode: TextInput.Password
                text: page.posts ? page.posts.password : ""
                onEditingFinished: if (page.posts) page.posts.password = text
            }
        }
        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "waterpostsConnect"
                text: page.connecting ? qsTr("Connecting...") : page.connected ? qsTr("Disconnect") : qsTr("Connect")
                enabled: page.posts !== null && !page.connecting && page.posts.isNetworkAvailable
                onClicked: page.connected ? page.posts.disconnectDataSource() : page.posts.connectDataSource()
            }
            ButtonZintra {
                objectName: "waterpostsOpen"
                text: qsTr("Water gauge posts")
                onClicked: sdkView.showBasementWidget("waterpostsWidget", true)
            }
        }
    }
    ShowInfoZintra {
        id: notice
        objectName: "waterpostsNotice"
        target: page
    }
}
