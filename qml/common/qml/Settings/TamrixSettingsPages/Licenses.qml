import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The licence and manufacturer texts: one chosen by its title, its text below.
PageFrame {
    id: page
    objectName: "licensesPage"
    title: qsTr("Software licenses")

    readonly property var licenses: typeof LicensesModel !== "undefined" ? LicensesModel : null
    property var names: []

    function read() {
        names = licenses ? licenses.getLicensesNames() : []
        choice.currentIndex = names.length > 0 ? 0 : -1
        show()
    }
    function show() {
        text.text = licenses && choice.currentIndex >= 0 ? licenses.getLicense(names[choice.currentIndex]) : ""
    }

    Component.onCompleted: read()
    Connections {
        target: page.licenses
        function onLicensesLoaded() { page.read() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ComboBoxZintra {
            id: choice
            objectName: "licenseChoice"
            Layout.fillWidth: true
            model: page.names
            onActivated: page.show()
        }
        Flickable {
            id: area
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: text.paintedHeight
            LabelZintra {
                id: text
                objectName: "licenseText"
                width: area.width
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignTop
                textFormat: Text.PlainText
            }
        }
    }
}
