import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Interface settings: the audio volume, read from and set through the platform's volume tool.
PageFrame {
    id: page
    objectName: "interfacePage"
    title: qsTr("Interface")

    readonly property var info: typeof SystemInfoModel !== "undefined" ? SystemInfoModel : null

    Component.onCompleted: if (info) volume.value = info.getVolumeLevel()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: styles.spacing

        SliderZintra {
            id: volume
            objectName: "volume"
            Layout.fillWidth: true
            text: qsTr("Volume")
            units: "%"
            from: 0
            to: 100
            stepSize: 5
            onValueModified: if (page.info) page.info.setVolumeLevel(Math.round(value))
        }
    }
}
