import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The installed SA certificates and their deletion (master workstation only).
PageFrame {
    id: page
    objectName: "certificatesPage"
    title: qsTranslate("SACertsModel", "Certificates")

    property var certs: typeof SACertsModel !== "undefined" ? SACertsModel : null
    property var masterRole: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    readonly property bool master: masterRole ? masterRole.isMaster : true
    // The engine changes one thing at a time: a deletion would hold the GUI until a chart
    // installation ends.
    property var senc: typeof SencModel !== "undefined" ? SencModel : null
    readonly property bool installing: senc ? senc.isInstalling : false
    readonly property var lines: certs ? certs.certsInstalledList : []
    property int current: 0
    readonly property alias deleteDialog: deleteDialog
    readonly property alias info: infoBar

    function tr(text) {
        return qsTranslate("SACertsModel", text)
    }

    onLinesChanged: if (current >= lines.length) current = Math.max(0, lines.length - 1)

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: deleteButton.top
        spacing: styles.spacing
        LabelZintra {
            text: page.tr("Certificates:")
            font.bold: true
        }
        ListViewZintra {
            id: list
            objectName: "certificatesList"
            width: parent.width
            height: parent.height - y
            clip: true
            model: page.lines
            delegate: Rectangle {
                width: list.width
                height: line.implicitHeight + styles.padding * 2
                color: index === page.current ? styles.controls.colorBackgroundHighlighted
                                              : (index % 2 ? styles.bottomWidget.colorBackgroundSecond
                                                           : styles.bottomWidget.colorBackground)
                LabelZintra {
                    id: line
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: styles.padding
                    text: modelData
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: page.current = index
                }
                SelectionFrame { visible: index === page.current }
            }
        }
    }

    ButtonZintra {
        id: deleteButton
        objectName: "deleteCertificateButton"
        anchors.left: parent.left
        anchors.bottom: infoBar.top
        anchors.bottomMargin: styles.spacing
        enabled: page.lines.length > 0 && !deleteDialog.visible && page.master && !page.installing
        text: page.tr("Delete certificate")
        onClicked: deleteDialog.open()
    }

    ShowInfoZintra {
        id: infoBar
        objectName: "certificatesInfo"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        showTime: 2000
        Connections {
            target: page.certs
            function onShowDeletedCertPermInfo(info) { infoBar.showInfo(info) }
        }
    }

    SimpleDialog {
        id: deleteDialog
        objectName: "deleteCertificateDialog"
        title: page.tr("Delete certificate?")
        applyText: page.tr("Delete")
        onApply: {
            close()
            if (page.certs)
                page.certs.deleteCert(page.current)
        }
        onCancel: close()
    }
}
