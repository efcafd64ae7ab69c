import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"

// SA certificate files on removable media: scan, look at each, install one.
Item {
    id: page

    property var senc: null      // SencModel
    property int selected: -1
    property bool canceling: false
    readonly property bool searching: senc ? senc.isSearching : false
    // The engine changes one thing at a time: an installation would hold the GUI until a chart
    // installation ends.
    readonly property bool installing: senc ? senc.isInstalling : false
    readonly property alias found: foundModel

    signal back()
    signal showInfo(string text)

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencWidgetModel", text)
    }
    // An empty map stands for an entry of an archive: listed by its path only.
    function addFound(path) {
        var info = senc ? senc.getCertificateInfo(path) : ({})
        if (!info || info.name === undefined) {
            foundModel.append({ path: path, name: "", start: "", end: "", iho: false, installed: false,
                                expired: false, known: false })
            return
        }
        foundModel.append({ path: path, name: info.name, start: info.start, end: info.end, iho: info.isIHO,
                            installed: info.isInstalled, expired: info.isExpired, known: true })
    }
    function rowTitle(row) {
        return row.known ? row.name + ": " + row.path : row.path
    }
    function rowDetails(row) {
        if (!row.known)
            return ""
        return tr("begin:") + row.start + ", " + tr("end:") + row.end + ", " +
                [row.iho ? tr("IHO") : tr("Non IHO"), row.installed ? tr("Installed") : tr("Not installed"),
                 row.expired ? tr("Expired") : tr("Valid")].join(", ")
    }
    function startSearch() {
        foundModel.clear()
        selected = -1
        if (senc)
            senc.btnScanCertsClicked()
    }
    function install() {
        if (selected < 0 || !senc)
            return
        var row = foundModel.get(selected)
        if (row.installed) {
            showInfo(tr("SA Certificate is already installed"))
            return
        }
        if (senc.installCertificate(row.path))
            foundModel.setProperty(selected, "installed", true)
        selected = -1
    }

    Component.onCompleted: if (senc) senc.btnScanCertsClicked()
    onSearchingChanged: if (!searching) canceling = false

    ListModel { id: foundModel }

    Connections {
        target: page.senc
        function onFileFounded(type, info) {
            if (type === 2)
                page.addFound(info)
        }
    }

    ListViewZintra {
        id: list
        objectName: "foundCertificates"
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
            color: index === page.selected ? styles.controls.colorBackgroundHighlighted
                                           : (index % 2 ? styles.bottomWidget.colorBackgroundSecond
                                                        : styles.bottomWidget.colorBackground)
            Column {
                id: column
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: styles.padding
                LabelZintra {
                    width: parent.width
                    text: page.rowTitle(model)
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
                LabelZintra {
                    visible: text !== ""
                    color: styles.bottomWidget.colorTextDisabled
                    textFormat: Text.PlainText
                    text: page.rowDetails(model)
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
        running: page.searching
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
            enabled: !page.canceling
            text: page.canceling ? page.tr("Canceling...") : page.searching ? page.tr("Cancel")
                                                                            : page.tr("Find certificates")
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
            onClicked: page.install()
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
}
