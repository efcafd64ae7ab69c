import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Controls"

// Remote assistance: the VNC and SSH tunnels of the remote-desktop service to the assistance
// host, its firewall status and its messages. Changes need the service privileges.
Page {
    id: page
    objectName: "vncPage"
    title: qsTr("Remote assistance")

    readonly property var model: typeof VncModel !== "undefined" ? VncModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    property bool vncClosed: true
    property bool sshClosed: true
    property var messages: []

    // The model's values, read again on each change (the fields keep what the operator types
    // until then).
    function read() {
        if (!model)
            return
        fwStatus.text = model.getFwStatus()
        vncStatus.text = model.getVcnTunnelStatus()
        sshStatus.text = model.getSshTunnelStatus()
        vncClosed = model.getVncCloseState()
        sshClosed = model.getSshCloseState()
        if (!host.activeFocus) host.text = model.getHost()
        if (!port.activeFocus) port.text = model.getPort()
        if (!login.activeFocus) login.text = model.getLogin()
        if (!sshPort.activeFocus) sshPort.text = model.getSshPort()
        messages = model.getMessages()
    }

    Component.onCompleted: {
        if (model)
            model.refresh()
        read()
    }
    Connections {
        target: page.model
        function onChanged() { page.read() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        GridLayout {
            columns: 2
            columnSpacing: Theme.margin
            rowSpacing: Theme.spacing / 2
            enabled: page.privileged

            Label { text: qsTr("FW status") }
            Label { id: fwStatus; objectName: "fwStatus" }
            Label { text: qsTr("VNC tunnel status") }
            Label { id: vncStatus; objectName: "vncStatus" }
            Label { text: qsTr("SSH tunnel status") }
            Label { id: sshStatus; objectName: "sshStatus" }
            Label { text: qsTr("Host") }
            TextField {
                id: host
                objectName: "host"
                onEditingFinished: if (page.model) page.model.setHost(text.trim())
            }
            Label { text: qsTr("Port") }
            TextField {
                id: port
                objectName: "port"
                validator: IntValidator { bottom: 1; top: 65535 }
                onEditingFinished: if (page.model) page.model.setPort(parseInt(text))
            }
            Label { text: qsTr("Login") }
            TextField {
                id: login
                objectName: "login"
                onEditingFinished: if (page.model) page.model.setLogin(text.trim())
            }
            Label { text: qsTr("SSH local port") }
            TextField {
                id: sshPort
                objectName: "sshPort"
                validator: IntValidator { bottom: 1; top: 65535 }
                onEditingFinished: if (page.model) page.model.setSshPort(parseInt(text))
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: Theme.spacing
            enabled: page.privileged
            Button {
                objectName: "vncButton"
                text: page.vncClosed ? qsTr("Open VNC tunnel") : qsTr("Close VNC tunnel")
                onClicked: page.model.toggleVnc()
            }
            Button {
                objectName: "sshButton"
                text: page.sshClosed ? qsTr("Open SSH tunnel") : qsTr("Close SSH tunnel")
                onClicked: page.model.toggleSsh()
            }
            Button {
                objectName: "excludeButton"
                text: qsTr("Append FW exclude")
                onClicked: page.model.appendExcludeFw()
            }
            Button {
                objectName: "restartButton"
                text: qsTr("Restart FW")
                onClicked: page.model.restartFw()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.panelAlt
            radius: Theme.radius
            ListView {
                id: messageList
                objectName: "messages"
                anchors.fill: parent
                anchors.margins: Theme.padding
                clip: true
                model: page.messages
                onCountChanged: positionViewAtEnd()
                delegate: Label {
                    width: messageList.width
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.smallFontSize
                    text: modelData
                }
            }
        }
    }
}
