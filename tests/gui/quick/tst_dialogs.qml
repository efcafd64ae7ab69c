import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

Item {
    id: page
    width: 800
    height: 600

    Component { id: simpleComponent; SimpleDialog { title: "Delete?" } }
    Component { id: infoComponent; InfoDialog { title: "Done" } }
    Component { id: listComponent; ListDialog { listModel: ["a", "b", "c"]; multyselect: true; isApplyEnabledOnEmptyList: false } }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function test_openAndCloseAnimate() {
            var dialog = createTemporaryObject(simpleComponent, page)
            verify(!dialog.visible)
            dialog.open()
            verify(dialog.visible)
            verify(dialog.scale < 1)
            tryCompare(dialog, "scale", 1, 3000)
            compare(dialog.opacity, 1)
            dialog.close()
            verify(dialog.visible)
            tryCompare(dialog, "visible", false, 3000)
        }

        function test_returnApplies_data() {
            return [ { tag: "SimpleDialog", component: simpleComponent },
                     { tag: "InfoDialog", component: infoComponent } ]
        }
        function test_returnApplies(data) {
            var dialog = createTemporaryObject(data.component, page)
            var applied = 0
            dialog.apply.connect(function() { ++applied })
            dialog.open()
            keyClick(Qt.Key_Return)
            compare(applied, 1)
            mouseClick(findChild(dialog, "applyButton"))
            compare(applied, 2)
        }

        function test_listDialogApplyRules() {
            var dialog = createTemporaryObject(listComponent, page)
            var applied = 0
            dialog.apply.connect(function() { ++applied })
            dialog.open()
            tryCompare(dialog, "scale", 1, 3000)
            var apply = findChild(dialog, "applyButton")
            verify(!apply.enabled)
            keyClick(Qt.Key_Return)
            compare(applied, 0)
            mouseClick(findChild(dialog, "listItem0"))
            mouseClick(findChild(dialog, "listItem2"))
            compare(dialog.selectedItems, [0, 2])
            verify(apply.enabled)
            mouseClick(findChild(dialog, "listItem0"))
            compare(dialog.selectedItems, [2])
            keyClick(Qt.Key_Return)
            compare(applied, 1)
            dialog.clearSelection()
            verify(!apply.enabled)
            dialog.isApplyEnabledOnEmptyList = true
            verify(apply.enabled)
        }
    }
}
