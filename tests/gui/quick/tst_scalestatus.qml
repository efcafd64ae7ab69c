import QtQuick 2.15
import QtTest 1.15
import "qrc:/Ecdis" as Ecdis

// The texts beside the scale selector, from the status indicators' properties.
Item {
    id: page
    width: 400
    height: 300

    QtObject {
        id: fakeStatus
        property string overScaledInfo: ""
        property string isBetterScaleAvailableInfo: ""
        property string encInUse: ""
        property bool isEncUnderOwnshipOfficial: true
    }
    Component { id: statusComponent; Ecdis.ScaleStatus { status: fakeStatus } }

    TestCase {
        name: "ScaleStatus"
        when: windowShown

        function init() {
            fakeStatus.overScaledInfo = ""
            fakeStatus.isBetterScaleAvailableInfo = ""
            fakeStatus.encInUse = ""
            fakeStatus.isEncUnderOwnshipOfficial = true
        }

        function label(item, name) {
            return findChild(item, name)
        }

        function test_texts_data() {
            return [
                { tag: "no chart", over: "", better: "", cell: "", official: true,
                  texts: ["", "", "No ENC"] },
                { tag: "official cell", over: "", better: "", cell: "ZZ5SKV01", official: true,
                  texts: ["", "", "ZZ5SKV01"] },
                { tag: "unofficial cell", over: "", better: "", cell: "ZZ5SKV01", official: false,
                  texts: ["", "", "ZZ5SKV01 Unofficial ENC"] },
                { tag: "overscaled with a larger scale", over: "1.50", better: "ZZ6SKV02 1:12000", cell: "ZZ5SKV01",
                  official: true, texts: ["X1.50", "Larger scale avbl", "ZZ5SKV01"] },
            ]
        }
        function test_texts(data) {
            fakeStatus.overScaledInfo = data.over
            fakeStatus.isBetterScaleAvailableInfo = data.better
            fakeStatus.encInUse = data.cell
            fakeStatus.isEncUnderOwnshipOfficial = data.official
            var item = createTemporaryObject(statusComponent, page)
            var names = ["overscaleLabel", "betterScaleLabel", "cellLabel"]
            for (var i = 0; i < names.length; ++i) {
                var l = label(item, names[i])
                verify(l, names[i])
                compare(l.text, data.texts[i], names[i])
                compare(l.visible, data.texts[i] !== "", names[i])
            }
        }

        function test_followsTheModel() {
            var item = createTemporaryObject(statusComponent, page)
            var over = label(item, "overscaleLabel")
            fakeStatus.overScaledInfo = "2.00"
            tryCompare(over, "visible", true, 3000)
            compare(over.text, "X2.00")
            fakeStatus.overScaledInfo = ""
            tryCompare(over, "visible", false, 3000)
            fakeStatus.encInUse = "ZZ5SKV01"
            compare(label(item, "cellLabel").text, "ZZ5SKV01")
        }

        function test_withoutTheModelNothingShows() {
            var item = createTemporaryObject(statusComponent, page, { status: null })
            compare(label(item, "cellLabel").visible, false)
            compare(item.cellText, "")
        }
    }
}
