import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 600
    height: 400

    Component { id: editComponent; TextEditZintra { validator: IntValidator { bottom: 0; top: 99 } } }
    Component { id: spinComponent; SpinBoxZintra { from: 0; to: 10; value: 1 } }

    TestCase {
        name: "TextEntry"
        when: windowShown

        function cleanup() { KeyboardModel.isKeyboardVisible = false }

        function test_keyboardFollowsTheFocus() {
            var edit = createTemporaryObject(editComponent, page)
            verify(!KeyboardModel.isKeyboardVisible)
            edit.forceActiveFocus()
            verify(KeyboardModel.isKeyboardVisible)
            edit.focus = false
            verify(!KeyboardModel.isKeyboardVisible)
            // Hidden while focused: the focus goes and so does the keyboard.
            edit.forceActiveFocus()
            edit.visible = false
            verify(!edit.activeFocus)
            verify(!KeyboardModel.isKeyboardVisible)
            // Destroyed while focused.
            edit.visible = true
            edit.forceActiveFocus()
            verify(KeyboardModel.isKeyboardVisible)
            edit.destroy()
            wait(0)
            verify(!KeyboardModel.isKeyboardVisible)
        }

        function test_readOnlyAsksForNoKeyboard() {
            var edit = createTemporaryObject(editComponent, page, { readOnly: true })
            edit.forceActiveFocus()
            verify(!KeyboardModel.isKeyboardVisible)
        }

        function test_spinBoxAsksForTheKeyboard() {
            var box = createTemporaryObject(spinComponent, page)
            mouseClick(box, box.width / 2, box.height / 2)
            verify(KeyboardModel.isKeyboardVisible)
            keyClick(Qt.Key_Escape)
            verify(!KeyboardModel.isKeyboardVisible)
        }

        // A rejected text keeps its red border until it changes.
        function test_rejectedTextIsMarked() {
            var edit = createTemporaryObject(editComponent, page)
            edit.forceActiveFocus()
            edit.text = "-5"
            verify(!edit.validate())
            verify(!edit.isValidate)
            compare(findChild(edit, "textEditFace").border.color, styles.controls.colorRejected)
            edit.text = "5"
            verify(edit.isValidate)
            keyClick(Qt.Key_Return)
            verify(edit.isValidate)
        }
    }
}
