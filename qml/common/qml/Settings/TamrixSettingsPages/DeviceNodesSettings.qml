import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Controls"

// The workstations of the bridge: who is online, who holds the master role, the hand-over of
// the role and the synchronisation with the master.
Page {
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
        spacing: Theme.spacing
        enabled: !page.syncing

        ListView {
            id: list
            objectName: "deviceNodes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing / 2
            model: page.nodes
            delegate: Rectangle {
                width: list.width
                height: rowLayout.implicitHeight + 2 * Theme.padding
                color: Theme.panelAlt
                radius: Theme.radius
                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: Theme.margin
                    anchors.rightMargin: Theme.padding
                    spacing: Theme.spacing
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: Theme.spacing
                        rowSpacing: 0
                        Label { text: qsTr("Name:") }
                        Label {
                            objectName: "nodeName"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: nameRole + (masterRole ? " - " + qsTr("Master") : "")
                        }
                        Label { text: qsTr("Placement:") }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: placementRole
                        }
                        Label { text: qsTr("SFI:") }
                        Label {
                            objectName: "nodeSfi"
                            textFormat: Text.PlainText
                            text: sfiRole
                        }
                        Label {
                            visible: ipsRole !== ""
                            text: qsTr("IP addresses:")
                        }
                        Label {
                            objectName: "nodeIps"
                            visible: ipsRole !== ""
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: ipsRole
                        }
                    }
                    Button {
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
            spacing: Theme.spacing
            Button {
                objectName: "masterRequestButton"
                text: qsTr("Master request")
                enabled: !page.isMaster && !page.waiting
                onClicked: page.handler.requestForMaster()
            }
            Button {
                objectName: "acceptMasterButton"
                text: qsTr("Accept Master")
                enabled: page.waiting
                onClicked: page.handler.takeMaster()
            }
            Button {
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

    Dialog {
        id: syncDialog
        objectName: "syncDialog"
        width: Theme.fieldWidth * 2.5
        title: qsTr("Synchronize with workstation:")
        // The row is the kind of synchronisation.
        property int kind: 0
        onAboutToShow: kind = 0
        function apply() {
            if (!page.sync || !page.sync.masterSyncAvailable(kind)) {
                unavailableDialog.open()
                return
            }
            page.sync.synchronize(kind)
            close()
        }
        footer: Row {
            spacing: Theme.spacing
            padding: Theme.margin
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "syncCancel"
                text: qsTr("Cancel")
                onClicked: syncDialog.close()
            }
            Button {
                objectName: "syncApply"
                accent: true
                text: qsTr("Sync")
                onClicked: syncDialog.apply()
            }
        }
        Column {
            spacing: Theme.spacing / 2
            Repeater {
                model: [qsTr("Chart"), qsTr("Settings sets"), qsTr("Sensors"), qsTr("All")]
                delegate: Button {
                    objectName: "syncKind" + index
                    width: Theme.fieldWidth * 1.5
                    text: modelData
                    checked: syncDialog.kind === index
                    onClicked: syncDialog.kind = index
                }
            }
        }
    }

    Dialog {
        id: unavailableDialog
        objectName: "syncUnavailableDialog"
        footer: Row {
            padding: Theme.margin
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "syncUnavailableOk"
                accent: true
                text: qsTr("Ok")
                onClicked: unavailableDialog.close()
            }
        }
        Label {
            objectName: "syncUnavailableText"
            text: qsTr("Synchronization with the master is currently unavailable\nTry again later")
        }
    }
}
