import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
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

    ListViewZintra {
        id: list
        objectName: "foundCharts"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.margins: styles.spacing
        clip: true
        model: foundModel
        delegate: Rectangle {
            width: list.width
            height: column.implicitHeight + styles.padding
            color: index === page.selected ? styles.controls.colorBackgroundHighlighted : (index % 2 ? styles.bottomWidget.colorBackgroundSecond : styles.bottomWidget.colorBackground)
            Column {
                id: column
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: styles.padding
                LabelZintra {
                    width: parent.width
                    text: model.path
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
                LabelZintra {
                    color: styles.bottomWidget.colorTextDisabled
                    text: page.tr("Type:") + model.kind + " " + page.tr("Encryption:") + model.encryption
                }
            }
            TapArea {
                anchors.fill: parent
                onTapped: page.selected = index
            }
            SelectionFrame { visible: index === page.selected }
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
        anchors.margins: styles.spacing
        spacing: styles.spacing
        ButtonZintra {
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
        ButtonZintra {
            objectName: "installButton"
            enabled: page.selected >= 0 && !page.searching && !page.installing
            text: page.tr("Install")
            onClicked: nameDialog.open()
        }
        ButtonZintra {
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

    SimpleDialog {
        id: nameDialog
        objectName: "datasetNameDialog"
        title: page.tr("Dataset name:")
        applyText: page.tr("Install")
        property var names: []
        // An empty, malformed or locked name is ignored and the dialog stays.
        function confirm() {
            if (InstallEnc.acceptedName(nameField.text, page.isLocked) === "")
                return
            close()
            page.install(nameField.text)
        }
        onOpenedChanged: {
            if (!opened)
                return
            names = page.tree ? page.tree.datasetNames() : []
            nameField.text = ""
            nameField.forceActiveFocus()
        }
        onApply: confirm()
        onCancel: close()
        TextEditZintra {
            id: nameField
            objectName: "datasetName"
            width: parent.width
            maximumLength: 40
            validator: RegularExpressionValidator { regularExpression: InstallEnc.namePattern }
            onAccepted: nameDialog.confirm()
        }
        Repeater {
            model: nameDialog.names
            delegate: ButtonZintra {
                width: nameField.width
                text: modelData
                onClicked: nameField.text = modelData
            }
        }
    }
}
