import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/ComponentStyle"
import "qrc:/common/qml/Components/Dialogs"

// Every display group of the chart, one tree per tab, each with its check box: a click shows
// or hides the group and all groups below it on the chart at once. Cancel puts back what the
// chart showed when the dialog opened.
DialogBlank {
    id: root

    readonly property var objects: typeof ChartObjectsModel !== "undefined" ? ChartObjectsModel : null
    readonly property var treeModel: objects ? objects.getDisplayGroupTreeModel() : null
    property int tab: 0
    signal saveRequested()
    signal cancelRequested()

    function tr(text) { return qsTranslate("korvel::ecs::gui::ChartObjectsModel", text) }
    function showTab(index) {
        tab = index
        if (objects)
            objects.selectDisplayGroupTree(index)
    }

    onVisibleChanged: if (visible) showTab(tab)
    implicitHeight: 400 * sdkView.sf

    content: Item {
        anchors.fill: parent
        TabBar {
            id: tabs
            width: parent.width
            currentIndex: root.tab
            Repeater {
                model: [root.tr("Standard"), root.tr("Other"), root.tr("Text")]
                delegate: TabButtonZintra {
                    objectName: "treeTab" + index
                    text: modelData
                    onClicked: root.showTab(index)
                }
            }
        }
        TreeViewZintra {
            id: tree
            objectName: "displayGroupsTree"
            anchors.top: tabs.bottom
            anchors.topMargin: styles.spacing
            anchors.bottom: buttons.top
            anchors.bottomMargin: styles.spacing
            width: parent.width
            model: root.treeModel
            headerVisible: false
            onDoubleClicked: isExpanded(index) ? collapse(index) : expand(index)
            C1.TableViewColumn {
                role: "dataRole"
                width: tree.width - 20 * sdkView.sf
                delegate: CheckBoxZintra {
                    objectName: "groupBox"
                    ignoreClick: true
                    checked: styleData.value ? styleData.value[0] : false
                    text: styleData.value ? styleData.value[1] : ""
                    onClicked: root.treeModel.onGroupCheckboxClicked(styleData.index)
                }
            }
        }
        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "treeSave"
                text: root.tr("Save")
                onClicked: root.saveRequested()
            }
            ButtonDialogZintra {
                objectName: "treeCancel"
                text: root.tr("Cancel")
                onClicked: root.cancelRequested()
            }
        }
    }
}
