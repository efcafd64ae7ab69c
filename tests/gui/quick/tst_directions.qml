import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/js/Methods.js" as Methods
import "qrc:/common/qml/Voyage/VoyageFormat.js" as Voyage
import "qrc:/common/qml/AisTarget/TargetFormat.js" as Target
import "qrc:/common/qml/Settings/Other"

// Every direction text of the views, by whichever helper a page writes it: one just short of
// north reads as north, never as 360.
Item {
    HelpMethods { id: units }

    TestCase {
        name: "Directions"

        function test_texts_data() {
            return [
                { tag: "359.96 rounds to north", value: 359.96, plain: "0.0", course: "000.0\u00b0" },
                { tag: "359.999 rounds to north", value: 359.999, plain: "0.0", course: "000.0\u00b0" },
                { tag: "359.94 stays", value: 359.94, plain: "359.9", course: "359.9\u00b0" },
                { tag: "north", value: 0, plain: "0.0", course: "000.0\u00b0" },
                { tag: "a small one padded", value: 5.04, plain: "5.0", course: "005.0\u00b0" },
                { tag: "east", value: 90, plain: "90.0", course: "090.0\u00b0" },
                // A course change is signed: written as it is.
                { tag: "a change to port", value: -25, plain: "-25.0", course: "-025.0\u00b0" }
            ]
        }
        function test_texts(data) {
            compare(Methods.directionText(data.value, 1), data.plain, "Methods.directionText")
            compare(Voyage.course(data.value, "N/D"), data.plain + "\u00b0", "VoyageFormat.course")
            compare(Methods.toCourseFormat(data.value), data.course, "Methods.toCourseFormat")
            compare(Target.course({ v: data.value }, "v", "N/D"), data.course, "TargetFormat.course")
            compare(units.toCourseFormat(data.value), data.course, "HelpMethods.toCourseFormat")
        }

        function test_twoDecimals() {
            compare(Methods.directionText(359.996, 2), "0.00")
            compare(Methods.directionText(359.994, 2), "359.99")
        }

        function test_noNumber() {
            compare(units.toCourseFormat(NaN), "N/D")
            compare(Voyage.course(NaN, "N/D"), "N/D")
            compare(Target.course({ v: NaN }, "v", "N/D"), "N/D")
        }
    }
}
