import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Controls"
import "InstallEnc.js" as InstallEnc

// Chart data on removable media: scan, pick one, name its dataset, install.
Item {
    id: page

    property var senc: null      // SencModel
    property var tree: null      // SencTreeModel
    property int selected: -1
    property bool canceling: false
    readonly property bool searching: senc ? senc.isSearching : false
    readonly property bool installing: senc ? senc.isInstalling : false
    readonly property alias found: foundModel
    readonly property alias nameDialog: nameDialog
    readonly property alias nameField: nameField

    signal back()

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencWidgetModel", text)
    }
    function addFound(info) {
        var row = InstallEnc.parseFound(info)
        if (row)
            foundModel.append(row)
    }
    function startSearch() {
        foundModel.clear()
        selected = -1
        if (senc)
            senc.btnScanEncsClicked()
    }
    function isLocked(name) {
        return page.tree ? page.tree.lockedToModify(name) : false
    }
    function install(name) {
        var accepted = InstallEnc.acceptedName(name, isLocked)
        if (accepted === "" || selected < 0 || !senc)
            return false
        return senc.installCharts(foundModel.get(selected).path, accepted)
    }

    Component.onCompleted: if (senc) senc.btnScanEncsClicked()
    onSearchingChanged: if (!searching) canceling = false

    ListModel { id: foundModel }

    Connections {
        target: page.senc
        function onFileFounded(type, info) {
            if (type === 0)
                page.addFound(info)
        }
    }

    ListView {
        id: list
        objectName: "foundCharts"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.margins: Theme.spacing
        clip: true
        model: foundModel
        delegate: Rectangle {
            width: list.width
            height: column.implicitHeight + Theme.padding
            color: index === page.selected ? Theme.controlPressed : (index % 2 ? Theme.panelAlt : Theme.panel)
            Column {
                id: column
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Theme.padding
                Label {
                    width: parent.width
                    text: model.path
                    elide: Text.ElideMiddle
                }
                Label {
                    dim: true
                    text: page.tr("Type:") + model.kind + " " + page.tr("Encryption:") + model.encryption
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.selected = index
            }
        }
    }

    Q.BusyIndicator {
        objectName: "busy"
        anchors.centerIn: list
        running: page.searching || page.installing
        visible: running
    }

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacing
        spacing: Theme.spacing
        Button {
            objectName: "searchButton"
            enabled: !page.installing && !page.canceling
            text: page.canceling ? page.tr("Canceling...") : page.searching ? page.tr("Cancel") : page.tr("Find Charts")
            onClicked: {
                if (page.searching) {
                    page.canceling = true
                    page.senc.cancelSearch()
                } else {
                    page.startSearch()
                }
            }
        }
        Button {
            objectName: "installButton"
            accent: true
            enabled: page.selected >= 0 && !page.searching && !page.installing
            text: page.tr("Install")
            onClicked: nameDialog.open()
        }
        Button {
            objectName: "backButton"
            text: page.tr("Back")
            onClicked: {
                if (page.senc)
                    page.senc.cancelSearch()
                foundModel.clear()
                page.selected = -1
                page.back()
            }
        }
    }

    Dialog {
        id: nameDialog
        objectName: "datasetNameDialog"
        title: page.tr("Dataset name:")
        parent: Q.Overlay.overlay
        property var names: []
        // An empty, malformed or locked name is ignored and the dialog stays.
        function confirm() {
            if (InstallEnc.acceptedName(nameField.text, page.isLocked) === "")
                return
            accept()
            page.install(nameField.text)
        }
        onAboutToShow: {
            names = page.tree ? page.tree.datasetNames() : []
            nameField.text = ""
            nameField.forceActiveFocus()
        }
        footer: Row {
            spacing: Theme.spacing
            padding: Theme.margin
            layoutDirection: Qt.RightToLeft
            Button {
                text: page.tr("Cancel")
                onClicked: nameDialog.reject()
            }
            Button {
                objectName: "confirmInstall"
                accent: true
                text: page.tr("Install")
                onClicked: nameDialog.confirm()
            }
        }
        Column {
            spacing: Theme.spacing
            TextField {
                id: nameField
                objectName: "datasetName"
                width: Theme.fieldWidth * 2
                maximumLength: 40
                validator: RegularExpressionValidator { regularExpression: InstallEnc.namePattern }
                onAccepted: nameDialog.confirm()
            }
            Repeater {
                model: nameDialog.names
                delegate: Button {
                    width: nameField.width
                    text: modelData
                    onClicked: nameField.text = modelData
                }
            }
        }
    }
}
