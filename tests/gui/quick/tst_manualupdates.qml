import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/ManualUpdates"

Item {
    id: page
    width: 900
    height: 500

    // Stands in for the object editor: a class allowing an area and a circle.
    Component {
        id: editorComponent
        QtObject {
            property var types: [4, 18]
            property int type: 4
            property var texts: []
            property bool visibility: true
            property var calls: []
            signal pointsChanged(var list)
            signal radiusChanged(real radius)
            signal objectLoaded(bool success)
            function availableGeometryTypes() { return types }
            function getCurrGeometryType() { return type }
            function getCircleRadius() { return 1.25 }
            function getDepth() { return 0 }
            function getGeoPoints() { return texts }
            function checkoutGeometryType(t) { type = t; calls.push("type " + t) }
            function updateRadius(r) { calls.push("radius " + r) }
            function updateDepth(d) { calls.push("depth " + d) }
            function addEmptyCoord() { texts = texts.concat(["00\u00b000.000'N 000\u00b000.000'E"]); pointsChanged(texts) }
            function setWidgetActive(on) {}
            function btnCancelClicked() {}
            function btnSaveClicked() { return false }
        }
    }
    // Records what an editor stores.
    Component {
        id: modelComponent
        QtObject {
            property var stored: []
            function setNewValue(name, row, value) { stored.push([name, row, value]) }
            function removeAttribute(name) {}
        }
    }
    Component { id: geometryComponent; ManUpdGeometryEditor { width: 600 } }
    Component { id: editPageComponent; ManUpdEditPage { width: 900; height: 500 } }
    Component { id: dateComponent; ManUpdDateEdit {} }
    Component { id: perDateComponent; ManUpdPerDateEdit {} }
    Component { id: pickerComponent; PeriodicDatePicker {} }

    TestCase {
        name: "ManualUpdates"
        when: windowShown

        function test_geometryPanelOffersTheClassTypesAndKeepsItsBoxes() {
            var editor = createTemporaryObject(editorComponent, page)
            var panel = createTemporaryObject(geometryComponent, page, { editor: editor })
            var types = findChild(panel, "geometryType")
            compare(types.count, 2)
            compare(types.currentText, "Area")
            var radius = findChild(panel, "radius")
            var depth = findChild(panel, "depth")
            compare([radius.from, radius.to, radius.decimals], [0, 999, 3])
            compare([depth.from, depth.to, depth.decimals], [0, 100, 2])
            verify(!radius.parent.visible)
            types.activated(1)
            compare(editor.type, 18)
            verify(radius.parent.visible)
            compare(radius.value, 1.25)
            radius.setValue("1000")
            compare(radius.value, 999)
            compare(editor.calls[editor.calls.length - 1], "radius 999")

            editor.types = [1, 100, 7]
            editor.type = 100
            panel.reload()
            compare(types.count, 2)
            verify(depth.parent.visible)
            verify(!depth.enabled)
            editor.addEmptyCoord()
            verify(depth.enabled)
            depth.setValue("12.346")
            compare(depth.value, 12.35)
            compare(editor.calls[editor.calls.length - 1], "depth 12.35")
        }

        function test_saveNeedsAPointAndAFailureIsShown() {
            var editor = createTemporaryObject(editorComponent, page)
            var edit = createTemporaryObject(editPageComponent, page, { editor: editor })
            var save = findChild(edit, "saveButton")
            verify(!save.enabled)
            editor.addEmptyCoord()
            verify(save.enabled)
            verify(!findChild(edit, "saveFailed").visible)
            save.clicked()
            verify(findChild(edit, "saveFailed").visible)
            compare(findChild(edit, "saveFailed").text, "The object could not be saved.")
        }

        function test_datesAreStoredAsEightDigits() {
            var model = createTemporaryObject(modelComponent, page)
            var date = createTemporaryObject(dateComponent, page,
                                             { attributesModel: model, attrName: "Date start", currData: ["20240307"] })
            compare(findChild(date, "dateValue").text, "2024.03.07")
            date.store(new Date(2025, 0, 9))
            compare(model.stored[0], ["Date start", 0, "20250109"])
            date.currData = ["2024"]
            verify(findChild(date, "dateValue").text !== "2024")
        }

        function test_periodicForms_data() {
            return [ { tag: "full date", mode: 0, year: 2031, month: 4, day: 5, mask: "20310405" },
                     { tag: "day of the year", mode: 1, year: 2031, month: 12, day: 24, mask: "--1224" },
                     { tag: "month of the year", mode: 2, year: 2031, month: 7, day: 3, mask: "--07" },
                     { tag: "a day beyond the month", mode: 1, year: 2031, month: 2, day: 31, mask: "--0229" } ]
        }
        function test_periodicForms(data) {
            var picker = createTemporaryObject(pickerComponent, page,
                                               { mode: data.mode, year: data.year, month: data.month, day: data.day })
            compare(picker.mask(), data.mask)
            var again = createTemporaryObject(pickerComponent, page)
            verify(again.setMask(data.mask))
            compare(again.mask(), data.mask)
        }

        function test_periodicEditorStoresThePickersMask() {
            var model = createTemporaryObject(modelComponent, page)
            var edit = createTemporaryObject(perDateComponent, page, { attributesModel: model, attrName: "Periodic date start" })
            var picker = createTemporaryObject(pickerComponent, page)
            verify(!picker.setMask("2024-03"))
            verify(picker.setMask("19000101"))
            compare(picker.year, 1970)
            edit.store("--06")
            compare(model.stored[0], ["Periodic date start", 0, "--06"])
        }
    }
}
