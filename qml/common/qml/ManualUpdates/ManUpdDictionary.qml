import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The object classes by theme: a class button starts a new object of that class and opens the
// object page. "Back" (to the cell table) only while the catalogue is for a manual update.
PageFrame {
    id: page
    objectName: "ManUpdDictionary"

    readonly property var dictionaryModel: typeof ManualUpdatesDictionaryModel !== "undefined"
                                           ? ManualUpdatesDictionaryModel : null
    readonly property var editor: typeof ManualUpdatesObjectEditorModel !== "undefined"
                                  ? ManualUpdatesObjectEditorModel : null
    // The classes of manual updates (opened from the cell table) rather than of the user chart.
    property bool forManualUpdate: false
    property var dictionary: ({})
    property var themes: []

    function reload() {
        dictionary = dictionaryModel ? dictionaryModel.getDictionary() : ({})
        themes = Object.keys(dictionary)
    }
    function choose(theme, className) {
        if (!editor)
            return
        editor.loadObjectTemplate(theme, className)
        if (page.StackView.view)
            page.StackView.view.push("qrc:/common/qml/ManualUpdates/ManUpdEditPage.qml")
    }

    title: qsTr("Object classes")
    Component.onCompleted: if (dictionaryModel) dictionaryModel.asyncLoadDictionary(forManualUpdate)

    Connections {
        target: page.dictionaryModel
        function onDictionaryLoaded() { page.reload() }
    }

    ButtonZintra {
        id: backButton
        objectName: "dictionaryBack"
        anchors.top: parent.top
        anchors.left: parent.left
        visible: page.dictionaryModel ? page.dictionaryModel.isMU : false
        text: qsTr("Back")
        onClicked: if (page.StackView.view) page.StackView.view.pop()
    }

    Flickable {
        anchors.top: backButton.visible ? backButton.bottom : parent.top
        anchors.topMargin: backButton.visible ? styles.spacing : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: sections.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: sections
            width: parent.width
            Repeater {
                model: page.themes
                AccordionPage {
                    id: section
                    readonly property string theme: modelData
                    objectName: "theme " + modelData
                    width: sections.width
                    title: modelData
                    delegate: Component {
                        Flow {
                            width: section.width - 2 * section.pageMargins
                            spacing: styles.spacing
                            Repeater {
                                model: page.dictionary[section.theme]
                                ButtonZintra {
                                    objectName: "class " + modelData
                                    text: modelData
                                    onClicked: page.choose(section.theme, modelData)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
