import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 600
    height: 400

    Component { id: spinComponent; SpinBoxZintra {} }
    Component { id: loopComponent; SpinBoxLoopZintra {} }
    Component { id: checkComponent; CheckBoxZintra {} }
    Component { id: switchComponent; SwitchZintra {} }
    Component { id: sliderComponent; SliderZintra { width: 300 } }

    TestCase {
        name: "ValueEntry"
        when: windowShown

        function face(box, name) { return findChild(box, name) }

        // Committed texts are rounded and clamped; blank and sign-only texts count as 0.
        function test_clamp_data() {
            return [ { tag: "12", text: "12", shown: "10.0", value: 10 },
                     { tag: "-", text: "-", shown: "0.0", value: 0 },
                     { tag: "empty", text: "", shown: "0.0", value: 0 },
                     { tag: "point", text: ".", shown: "0.0", value: 0 },
                     { tag: "plus", text: "+", shown: "0.0", value: 0 },
                     { tag: "rounded", text: "3.46", shown: "3.5", value: 3.5 },
                     { tag: "below", text: "-4", shown: "0.0", value: 0 } ]
        }
        function test_clamp(data) {
            var box = createTemporaryObject(spinComponent, page, { from: 0, to: 10, decimals: 1, value: 5 })
            box.setValue(data.text)
            compare(box.displayValue, data.shown)
            compare(box.text, data.shown)
            compare(box.value, data.value)
        }

        function test_defaults() {
            var box = createTemporaryObject(spinComponent, page)
            compare(box.decimals, 1)
            compare(box.from, 0)
            compare(box.to, 1)
            compare(box.step, 1)
            compare(box.controlStep, 0.1)
            compare(box.value, -10000000)
            compare(box.width, 70)
            compare(box.height, 24)
        }

        function test_facesAtTheBounds() {
            var box = createTemporaryObject(spinComponent, page, { from: 0, to: 10, decimals: 1, value: 9.5 })
            var plus = face(box, "plusFace"), minus = face(box, "minusFace")
            verify(plus.enabled)
            mouseClick(plus)
            compare(box.displayValue, "10.0")
            verify(!plus.enabled)
            verify(minus.enabled)
            box.setValue("0")
            verify(!minus.enabled)
            // Ctrl takes the fine step.
            mouseClick(plus, plus.width / 2, plus.height / 2, Qt.LeftButton, Qt.ControlModifier)
            compare(box.displayValue, "0.1")
            box.editable = false
            verify(!plus.visible && !minus.visible)
        }

        function test_typedTextIsCommittedOnReturn() {
            var box = createTemporaryObject(spinComponent, page, { from: 0, to: 100, decimals: 2, value: 1 })
            mouseClick(box, box.width / 2, box.height / 2)
            verify(box.inputFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_Comma)  // swallowed: the point is the separator
            keyClick(Qt.Key_Period)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Return)
            verify(!box.inputFocus)
            compare(box.displayValue, "4.20")
            compare(box.value, 4.2)
        }

        function test_wheel() {
            var box = createTemporaryObject(spinComponent, page, { from: 0, to: 10, decimals: 1, value: 2 })
            mouseWheel(box, box.width / 2, box.height / 2, 0, 120)
            compare(box.value, 3)
            mouseWheel(box, box.width / 2, box.height / 2, 0, -120, Qt.NoButton, Qt.ControlModifier)
            compare(box.value, 2.9)
            box.wheelEnabled = false
            mouseWheel(box, box.width / 2, box.height / 2, 0, 120)
            compare(box.value, 2.9)
        }

        // The angle box wraps by its period for any number of decimals.
        function test_wrap_data() {
            return [ { tag: "+ at 359.9", decimals: 1, to: 359.9, start: 359.9, delta: 1, shown: "0.9" },
                     { tag: "- at 0.5", decimals: 1, to: 359.9, start: 0.5, delta: -1, shown: "359.5" },
                     { tag: "360.9", decimals: 1, to: 359.9, typed: "360.9", shown: "0.9" },
                     { tag: "-0.5", decimals: 1, to: 359.9, typed: "-0.5", shown: "359.5" },
                     { tag: "whole degrees", decimals: 0, to: 359, typed: "360", shown: "0" },
                     { tag: "two decimals", decimals: 2, to: 359.99, typed: "360.5", shown: "0.50" } ]
        }
        function test_wrap(data) {
            var box = createTemporaryObject(loopComponent, page, { from: 0, to: data.to, decimals: data.decimals,
                                                                   step: 1, value: data.start === undefined ? 0 : data.start })
            if (data.typed !== undefined) {
                box.setValue(data.typed)
            } else {
                verify(face(box, data.delta > 0 ? "plusFace" : "minusFace").enabled)
                mouseClick(face(box, data.delta > 0 ? "plusFace" : "minusFace"))
            }
            compare(box.displayValue, data.shown)
        }

        function test_checkBoxAndSwitch() {
            var check = createTemporaryObject(checkComponent, page, { text: "Check" })
            var clicks = 0
            check.clicked.connect(function() { ++clicks })
            mouseClick(check)
            verify(check.checked)
            compare(clicks, 1)
            check.ignoreClick = true
            mouseClick(check)
            verify(check.checked)
            compare(clicks, 2)
            compare(findChild(check, "checkBoxIndicator").width, 20)

            var sw = createTemporaryObject(switchComponent, page)
            compare(sw.width, 32)
            compare(sw.height, 20)
            var switched = 0
            sw.clicked.connect(function() { ++switched })
            mouseClick(sw)
            compare(switched, 1)
            verify(!sw.active)  // it only shows what it is told
        }

        function test_sliderTypedValue() {
            var slider = createTemporaryObject(sliderComponent, page, { from: 0, to: 50, dec: 1, value: 10 })
            var modified = 0
            slider.valueModified.connect(function() { ++modified })
            slider.commitText("77.77")
            compare(slider.value, 50)
            slider.commitText("12.34")
            compare(slider.value, 12.3)
            compare(modified, 2)
        }
    }
}
