import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The removable media the platform sees, with a Mount or Unmount button each; the list follows
// the platform's service and is read again when the page opens or on "Refresh". Until the
// service answers, the page says it is not available.
PageFrame {
    id: page
    objectName: "mediaDevicesPage"
    title: qsTr("Removable media")

    readonly property var devices: typeof MediaDevicesModel !== "undefined" ? MediaDevicesModel : null

    Component.onCompleted: if (devices) devices.refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ButtonZintra {
            objectName: "refresh"
            text: qsTr("Refresh")
            enabled: page.devices !== null
            onClicked: page.devices.refresh()
        }
        LabelZintra {
            objectName: "serviceUnavailable"
            visible: !page.devices || !page.devices.available
            text: qsTr("The removable-media service is not available")
        }
        LabelZintra {
            objectName: "empty"
            visible: page.devices !== null && page.devices.available && list.count === 0
            text: qsTr("No removable media")
        }
        ListViewZintra {
            id: list
            objectName: "media"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: styles.spacing
            model: page.devices
            delegate: RowLayout {
                width: list.width
                spacing: styles.spacing
                LabelZintra { text: model.NameRole; Layout.preferredWidth: styles.fieldWidth / 2; font.bold: true }
                LabelZintra {
                    text: [model.ManufacturerRole, model.ProductRole].filter(function (s) { return s !== "" }).join(" ")
                    Layout.preferredWidth: styles.fieldWidth
                    elide: Text.ElideRight
                }
                LabelZintra { text: model.CapacityRole; Layout.preferredWidth: styles.fieldWidth / 2 }
                LabelZintra {
                    text: model.MountedRole ? model.PointRole : qsTr("Not mounted")
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                }
                ButtonZintra {
                    objectName: "mount" + index
                    text: model.MountedRole ? qsTr("Unmount") : qsTr("Mount")
                    onClicked: page.devices.switchMountDevice(index)
                }
            }
        }
    }
}
