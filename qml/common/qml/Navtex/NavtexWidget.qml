import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The NAVTEX page of the bottom panel: the filter bar, the message table, and the message being
// read beside it once one is opened.
PageFrame {
    id: page
    objectName: "navtexWidget"
    title: qsTr("NAVTEX")

    readonly property var navtex: typeof NavtexModel !== "undefined" ? NavtexModel : null
    readonly property var view: navtex ? navtex.getSortFilterProxyModel() : null
    readonly property string all: qsTranslate("korvel::ecs::gui::NavtexSortFilterProxyModel", "All")
    property bool reading: false

    function stations() {
        var list = [all]
        for (var c = 65; c <= 88; ++c)
            list.push(String.fromCharCode(c))
        return list
    }
    function withAll(list) { return [all].concat(list || []) }

    Component.onCompleted: if (navtex) navtex.refreshHeaders()
    Connections {
        target: page.navtex
        function onMessageLoaded() { page.reading = true }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        RowLayout {
            Layout.fillWidth: true
            spacing: styles.spacing
            LabelZintra { text: qsTr("Station") + ":" }
            ComboBoxZintra {
                objectName: "transmitterFilter"
                model: page.stations()
                onActivated: if (page.view) page.view.setTransmitter(currentText)
            }
            LabelZintra { text: qsTr("Frequency") + ":" }
            ComboBoxZintra {
                objectName: "frequencyFilter"
                model: page.withAll(page.navtex ? page.navtex.frequencies() : [])
                onActivated: if (page.view) page.view.setFrequency(currentText)
            }
            LabelZintra { text: qsTr("Subject") + ":" }
            ComboBoxZintra {
                objectName: "subjectFilter"
                model: page.withAll(page.navtex ? page.navtex.subjects() : [])
                onActivated: if (page.view) page.view.setSubject(currentText)
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "deleteAllButton"
                text: qsTr("Delete all")
                enabled: page.navtex !== null
                onClicked: confirmDelete.open()
            }
            ButtonZintra {
                objectName: "backButton"
                text: qsTr("Back")
                visible: page.reading
                onClicked: page.reading = false
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: styles.spacing
            NavtexMessages {
                objectName: "navtexMessages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                navtex: page.navtex
            }
            NavtexReadMessage {
                objectName: "navtexReadMessage"
                visible: page.reading
                Layout.preferredWidth: parent.width * 0.45
                Layout.fillHeight: true
                navtex: page.navtex
            }
        }
    }

    SimpleDialog {
        id: confirmDelete
        objectName: "confirmDeleteAll"
        title: qsTr("Delete all NAVTEX messages?")
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.reading = false
            if (page.navtex)
                page.navtex.deleteAll()
        }
        onCancel: close()
    }
}
