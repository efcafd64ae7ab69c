import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Remote assistance: the VNC and SSH tunnels of the remote-desktop service to the assistance
// host, its firewall status and its messages. Changes need the service privileges.
PageFrame {
    id: page
    objectName: "vncPage"
    title: qsTr("Remote assistance")

    readonly property var model: typeof VncModel !== "undefined" ? VncModel : null
    readonly property bool privileged: typeof Gui !== "undefined" && Gui ? Gui.isAdminPrivilegesEnabled : false
    property bool vncClosed: true
    property bool sshClosed: true
    property bool available: false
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
        available = model.isServiceAvailable()
    }

    FontMetrics {
        id: messageLine
        font.pixelSize: styles.smallFontSize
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

    // The form scrolls where the panel is lower than it; the service's messages keep a few
    // lines in sight below it whatever the panel's height.
    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        Flickable {
            id: formScroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            Layout.maximumHeight: form.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: form.height

            ColumnLayout {
                id: form
                width: parent.width
                height: implicitHeight
                spacing: styles.spacing

                LabelZintra {
                    objectName: "serviceUnavailable"
                    visible: !page.available
                    text: qsTr("The remote-assistance service is not available")
                }
                GridLayout {
                    columns: 2
                    columnSpacing: styles.margin
                    rowSpacing: styles.spacing / 2
                    enabled: page.privileged

                    LabelZintra { text: qsTr("FW status") }
                    LabelZintra { id: fwStatus; objectName: "fwStatus" }
                    LabelZintra { text: qsTr("VNC tunnel status") }
                    LabelZintra { id: vncStatus; objectName: "vncStatus" }
                    LabelZintra { text: qsTr("SSH tunnel status") }
                    LabelZintra { id: sshStatus; objectName: "sshStatus" }
                    LabelZintra { text: qsTr("Host") }
                    TextEditZintra {
                        id: host
                        objectName: "host"
                        onEditingFinished: if (page.model) page.model.setHost(text.trim())
                    }
                    LabelZintra { text: qsTr("Port") }
                    TextEditZintra {
                        id: port
                        objectName: "port"
                        validator: IntValidator { bottom: 1; top: 65535 }
                        onEditingFinished: if (page.model) page.model.setPort(parseInt(text))
                    }
                    LabelZintra { text: qsTr("Login") }
                    TextEditZintra {
                        id: login
                        objectName: "login"
                        onEditingFinished: if (page.model) page.model.setLogin(text.trim())
                    }
                    LabelZintra { text: qsTr("SSH local port") }
                    TextEditZintra {
                        id: sshPort
                        objectName: "sshPort"
                        validator: IntValidator { bottom: 1; top: 65535 }
                        onEditingFinished: if (page.model) page.model.setSshPort(parseInt(text))
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: styles.spacing
                    enabled: page.privileged && page.available
                    ButtonZintra {
                        objectName: "vncButton"
                        text: page.vncClosed ? qsTr("Open VNC tunnel") : qsTr("Close VNC tunnel")
                        onClicked: page.model.toggleVnc()
                    }
                    ButtonZintra {
                        objectName: "sshButton"
                        text: page.sshClosed ? qsTr("Open SSH tunnel") : qsTr("Close SSH tunnel")
                        onClicked: page.model.toggleSsh()
                    }
                    ButtonZintra {
                        objectName: "excludeButton"
                        text: qsTr("Append FW exclude")
                        onClicked: page.model.appendExcludeFw()
                    }
                    ButtonZintra {
                        objectName: "restartButton"
                        text: qsTr("Restart FW")
                        onClicked: page.model.restartFw()
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 5 * messageLine.height + 2 * styles.padding
            color: styles.bottomWidget.colorBackgroundSecond
            radius: styles.radius
            ListViewZintra {
                id: messageList
                objectName: "messages"
                anchors.fill: parent
                anchors.margins: styles.padding
                clip: true
                model: page.messages
                onCountChanged: positionViewAtEnd()
                delegate: LabelZintra {
                    width: messageList.width
                    wrapMode: Text.Wrap
                    font.pixelSize: styles.smallFontSize
                    text: modelData
                }
            }
        }
    }
}
