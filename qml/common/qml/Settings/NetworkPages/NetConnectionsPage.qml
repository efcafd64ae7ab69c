import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// NetworkManager's profiles by kind: bonds and VPNs are connected and disconnected here; any
// profile is deleted (a bond with its members) or opened in its edit page; new profiles are made
// from the Add menu. Actions need the service privileges. Until NetworkManager answers, the page
// says it is not available.
PageFrame {
    id: page
    objectName: "netConnectionsPage"
    title: qsTr("Network connections")

    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    readonly property string editRoot: "qrc:/common/qml/Settings/NetworkPages/"
    property int selected: -1

    // Opens the edit page of a kind ("" opens nothing).
    function openEditor(type) {
        var pages = { "802-3-ethernet": "EthernetEditPage.qml", "802-11-wireless": "WifiEditPage.qml",
                      "bond": "BondEditPage.qml" }
        if (pages[type] === undefined)
            return false
        editor.source = editRoot + pages[type]
        return true
    }
    function edit(row) {
        if (page.conn && row >= 0)
            openEditor(page.conn.fillEditConnectionParams(row))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing
        visible: editor.status !== Loader.Ready

        LabelZintra {
            objectName: "serviceUnavailable"
            visible: !page.conn || !page.conn.available
            text: qsTr("The network service is not available")
        }
        RowLayout {
            spacing: styles.spacing
            enabled: page.privileged
            ButtonZintra {
                objectName: "addButton"
                text: qsTr("Add")
                onClicked: {
                    addDialog.listModel = page.conn ? page.conn.getCreatedConnectionTypes() : []
                    addDialog.clearSelection()
                    addDialog.open()
                }
            }
            ButtonZintra {
                objectName: "settingsButton"
                text: qsTr("Settings")
                enabled: page.selected >= 0
                onClicked: page.edit(page.selected)
            }
            ButtonZintra {
                objectName: "deleteButton"
                text: qsTr("Delete")
                enabled: page.selected >= 0
                onClicked: deleteDialog.open()
            }
        }

        ListViewZintra {
            id: list
            objectName: "connectionsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.conn
            section.property: "TypeRole"
            section.delegate: LabelZintra {
                width: list.width
                text: section
                font.bold: true
            }
            delegate: Rectangle {
                objectName: "connectionRow_" + NameRole
                width: list.width
                height: styles.headerHeight
                color: index === page.selected ? styles.controls.colorBackgroundHighlighted : "transparent"
                TapArea {
                    anchors.fill: parent
                    onTapped: page.selected = index
                    onDoubleClicked: if (page.privileged) page.edit(index)
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: styles.spacing
                    LabelZintra {
                        Layout.fillWidth: true
                        text: NameRole
                        elide: Text.ElideRight
                    }
                    ButtonZintra {
                        objectName: "toggleButton"
                        visible: NeedForActivationRole
                        enabled: page.privileged
                        text: ActiveStateRole ? qsTr("Disconnect") : qsTr("Connect")
                        onClicked: page.conn.toggleConnection(index)
                    }
                }
                SelectionFrame { visible: index === page.selected }
            }
        }
    }

    Loader {
        id: editor
        objectName: "editLoader"
        anchors.fill: parent
        onLoaded: item.privileged = Qt.binding(function() { return page.privileged })
        Connections {
            target: editor.item
            ignoreUnknownSignals: true
            function onClosed() { editor.source = "" }
        }
    }

    ListDialog {
        id: addDialog
        objectName: "addDialog"
        title: qsTr("New connection")
        applyText: qsTr("Add")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            page.openEditor(page.conn.prepareConnectionParams(selectedItems[0]))
        }
        onCancel: close()
    }

    SimpleDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: page.conn && page.selected >= 0
               ? qsTr("Delete the profile %1?").arg(page.conn.getConnectionName(page.selected)) : ""
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.conn.deleteConnection(page.selected)
            page.selected = -1
        }
        onCancel: close()
    }
}
