import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The workstations of the bridge: who is online, who holds the master role, the hand-over of
// the role and the synchronisation with the master.
PageFrame {
    id: page
    objectName: "deviceNodesPage"
    title: qsTr("Workstations")

    readonly property var nodes: typeof DeviceNodeSettingsModel !== "undefined" ? DeviceNodeSettingsModel : null
    readonly property var handler: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    readonly property var sync: typeof SyncModel !== "undefined" ? SyncModel : null
    readonly property bool isMaster: handler ? handler.isMaster : false
    readonly property bool waiting: handler ? handler.isWaitingForMaster : false
    readonly property bool syncing: sync ? sync.syncInProgress : false

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing
        enabled: !page.syncing

        ListViewZintra {
            id: list
            objectName: "deviceNodes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: styles.spacing / 2
            model: page.nodes
            delegate: Rectangle {
                width: list.width
                height: rowLayout.implicitHeight + 2 * styles.padding
                color: styles.bottomWidget.colorBackgroundSecond
                radius: styles.radius
                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: styles.margin
                    anchors.rightMargin: styles.padding
                    spacing: styles.spacing
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: styles.spacing
                        rowSpacing: 0
                        LabelZintra { text: qsTr("Name:") }
                        LabelZintra {
                            objectName: "nodeName"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: nameRole + (masterRole ? " - " + qsTr("Master") : "")
                        }
                        LabelZintra { text: qsTr("Placement:") }
                        LabelZintra {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: placementRole
                        }
                        LabelZintra { text: qsTr("SFI:") }
                        LabelZintra {
                            objectName: "nodeSfi"
                            textFormat: Text.PlainText
                            text: sfiRole
                        }
                        LabelZintra {
                            visible: ipsRole !== ""
                            text: qsTr("IP addresses:")
                        }
                        LabelZintra {
                            objectName: "nodeIps"
                            visible: ipsRole !== ""
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: ipsRole
                        }
                    }
                    ButtonZintra {
                        objectName: "transferButton"
                        text: qsTr("Transfer")
                        visible: page.isMaster && idRole !== ""
                        onClicked: page.nodes.giveMaster(index)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: styles.spacing
            ButtonZintra {
                objectName: "masterRequestButton"
                text: qsTr("Master request")
                enabled: !page.isMaster && !page.waiting
                onClicked: page.handler.requestForMaster()
            }
            ButtonZintra {
                objectName: "acceptMasterButton"
                text: qsTr("Accept Master")
                enabled: page.waiting
                onClicked: page.handler.takeMaster()
            }
            ButtonZintra {
                objectName: "synchronizeButton"
                text: qsTr("Synchronize with the master")
                enabled: !page.isMaster && !page.waiting
                onClicked: syncDialog.open()
            }
            Item { Layout.fillWidth: true }
        }
    }

    Q.BusyIndicator {
        objectName: "syncBusy"
        anchors.centerIn: parent
        running: page.syncing
        visible: running
    }

    SimpleDialog {
        id: syncDialog
        objectName: "syncDialog"
        width: styles.fieldWidth * 2.5
        title: qsTr("Synchronize with workstation:")
        applyText: qsTr("Sync")
        // The row is the kind of synchronisation.
        property int kind: 0
        onVisibleChanged: if (visible) kind = 0
        onApply: {
            if (!page.sync || !page.sync.masterSyncAvailable(kind)) {
                unavailableDialog.open()
                return
            }
            page.sync.synchronize(kind)
            close()
        }
        onCancel: close()
        Repeater {
            model: [qsTr("Chart"), qsTr("Settings sets"), qsTr("Sensors"), qsTr("All")]
            delegate: SmartButtonZintra {
                objectName: "syncKind" + index
                anchors.horizontalCenter: parent.horizontalCenter
                width: styles.fieldWidth * 1.5
                text: modelData
                buttonHighlighted: syncDialog.kind === index
                onClicked: syncDialog.kind = index
            }
        }
    }

    InfoDialog {
        id: unavailableDialog
        objectName: "syncUnavailableDialog"
        title: qsTr("Synchronization with the master is currently unavailable\nTry again later")
        onApply: close()
    }
}
