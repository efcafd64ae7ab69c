import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The water gauge posts the data source offers, with a refresh, a way to centre the chart on
// the selected one and the way to the data source's connection.
Item {
    id: page

    readonly property var posts: typeof WaterpostsModel !== "undefined" ? WaterpostsModel : null
    property int selectedIndex: -1
    // Wide enough for its buttons: the chart beside it never lies over them.
    implicitWidth: buttons.implicitWidth

    Connections {
        target: page.posts
        function onSelectedPostNameChanged(name) {
            if (name === "")
                page.selectedIndex = -1
        }
        function onPostsListChanged(list) { page.selectedIndex = -1 }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ListViewZintra {
            id: list
            objectName: "waterpostList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.posts ? page.posts.postsList : []
            delegate: WaterpostDelegate {
                width: list.width
                posts: page.posts
                postIndex: index
                name: modelData
                selected: page.selectedIndex === index
                onPicked: page.selectedIndex = index
            }
        }
        RowLayout {
            id: buttons
            spacing: styles.spacing
            ButtonZintra {
                objectName: "waterpostsRefresh"
                text: qsTr("Refresh")
                onClicked: if (page.posts) page.posts.sendRefreshPosts()
            }
            ButtonZintra {
                objectName: "waterpostsCentre"
                text: qsTr("Show on chart")
                enabled: page.selectedIndex >= 0
                onClicked: page.posts.centerOnPost(page.selectedIndex)
            }
            // The data source's connection lives on its settings page.
            ButtonZintra {
                objectName: "waterpostsConnection"
                text: qsTr("Connection")
                onClicked: {
                    if (typeof sdkView !== "undefined" && sdkView && typeof sdkView.showBasementWidget === "function")
                        sdkView.showBasementWidget("Settings", true)
                    if (typeof SettingsModel !== "undefined" && SettingsModel)
                        SettingsModel.changeNode("Waterposts")
                }
            }
        }
    }
}
