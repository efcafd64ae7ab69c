import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 600
    height: 300

    Component { id: latComponent; LatitudeEdit {} }
    Component { id: lonComponent; LongitudeEdit {} }

    TestCase {
        name: "Coordinates"
        when: windowShown

        function test_defaultsAndMasks() {
            var lat = createTemporaryObject(latComponent, page)
            var lon = createTemporaryObject(lonComponent, page)
            compare(lat.latitude, "00\u00b000.000'N")
            compare(lon.longitude, "000\u00b000.000'E")
            compare(lat.inputMask, "00\u00b000.000;0")
            compare(lon.inputMask, "000\u00b000.000;0")
            compare(lat.width, 110)
            compare(lat.height, 24)
            lat.curFormatIndex = 1
            compare(lat.inputMask, "00.00000;0")
            lat.curFormatIndex = 2
            compare(lat.inputMask, "00\u00b000'00.00;0")
        }

        function test_values_data() {
            return [ { tag: "minutes S", lat: true, text: "05\u00b030.000'S", value: -5.5 },
                     { tag: "minutes N", lat: true, text: "45\u00b015.000'N", value: 45.25 },
                     { tag: "minutes W", lat: false, text: "012\u00b015.000'W", value: -12.25 },
                     { tag: "beyond 90", lat: true, text: "95\u00b000.000'N", value: 90 },
                     { tag: "beyond 180", lat: false, text: "185\u00b000.000'E", value: 180 } ]
        }
        function test_values(data) {
            var edit = createTemporaryObject(data.lat ? latComponent : lonComponent, page)
            edit.coordinate = data.text
            fuzzyCompare(data.lat ? edit.getLatDouble() : edit.getLonDouble(), data.value, 1e-9)
        }

        function test_hemisphereFlip() {
            var lat = createTemporaryObject(latComponent, page, { latitude: "10\u00b030.000'N" })
            var finished = 0
            lat.editingFinish.connect(function() { ++finished })
            mouseClick(findChild(lat, "hemisphereLetter"))
            compare(lat.latitude, "10\u00b030.000'S")
            compare(finished, 1)
            lat.readOnly = true
            mouseClick(findChild(lat, "hemisphereLetter"))
            compare(lat.latitude, "10\u00b030.000'S")
        }

        function test_formatConversion() {
            var lat = createTemporaryObject(latComponent, page, { latitude: "05\u00b030.000'S" })
            lat.curFormatIndex = 1
            compare(lat.latitude, "5.5\u00b0S")
            fuzzyCompare(lat.getLatDouble(), -5.5, 1e-9)
            lat.curFormatIndex = 2
            compare(lat.latitude, "05\u00b030'00.00''S")
            fuzzyCompare(lat.getLatDouble(), -5.5, 1e-9)
            lat.curFormatIndex = 0
            compare(lat.latitude, "05\u00b030.000'S")
            var lon = createTemporaryObject(lonComponent, page, { longitude: "012\u00b015.500'E" })
            lon.curFormatIndex = 2
            compare(lon.longitude, "012\u00b015'30.00''E")
        }

        function test_onlyThePatternIsAccepted() {
            var lat = createTemporaryObject(latComponent, page)
            var field = lat.children[0]
            field.forceActiveFocus()
            field.cursorPosition = 0
            keyClick(Qt.Key_9)  // 9x degrees are no latitude
            compare(lat.fieldText.charAt(0), "0")
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_6)  // minutes 60 and above are refused
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_Return)
            compare(lat.latitude, "45\u00b030.000'N")
        }
    }
}
