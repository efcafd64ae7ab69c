import QtQuick 2.15
import QtTest 1.15
import tolvek.settings 1.0
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 400
    height: 1200

    QtObject {
        id: fakeCommon
        property real pixels: 50
        property var asked: []
        function getOneNmInPixels(scene) {
            asked.push(scene)
            return pixels
        }
    }
    Component { id: barComponent; ScaleBarZintra { common: fakeCommon } }

    TestCase {
        name: "ScaleBar"
        when: windowShown

        function init() {
            fakeCommon.pixels = 50
            fakeCommon.asked = []
            Settings.ECS.setSetting(EcsSettings.UNITS_DISTANCE, 0, false)
            Settings.ECS.setSetting(EcsSettings.UNITS_DEPTH, 0, false)
        }

        function test_bands_data() {
            return [ { tag: "1:90 000", scale: 90000, bands: 5, length: 500 },
                     { tag: "1:80 000", scale: 80000, bands: 10, length: 50 },
                     { tag: "1:25 000", scale: 25000, bands: 10, length: 50 } ]
        }
        function test_bands(data) {
            var bar = createTemporaryObject(barComponent, page, { scale: data.scale })
            tryCompare(bar, "barLength", data.length, 3000)
            compare(bar.bands, data.bands)
            compare(findChild(bar, "scaleBar").width, 8)
            tryCompare(findChild(bar, "scaleBar"), "height", data.length, 3000)
        }

        function test_kilometresAndLabel() {
            var bar = createTemporaryObject(barComponent, page, { scale: 25000 })
            compare(findChild(bar, "scaleBarLabel").text, "nm, m")
            Settings.ECS.setSetting(EcsSettings.UNITS_DISTANCE, 1, false)
            Settings.ECS.setSetting(EcsSettings.UNITS_DEPTH, 1, false)
            // At once, without waiting for a scale change.
            fuzzyCompare(bar.unitPixels, 50 / 1.852, 1e-9)
            compare(findChild(bar, "scaleBarLabel").text, "km, ft")
        }

        function test_recomputedAfterAScaleChange() {
            var bar = createTemporaryObject(barComponent, page, { scale: 25000 })
            compare(bar.unitPixels, 50)
            fakeCommon.pixels = 100
            bar.scale = 12000
            compare(bar.unitPixels, 50)  // not at once
            tryCompare(bar, "unitPixels", 100, 3000)
        }

        function test_overviewWaitsASecond() {
            var bar = createTemporaryObject(barComponent, page, { sceneName: "overview", scale: 250000 })
            compare(bar.unitPixels, 0)  // not at creation
            verify(!findChild(bar, "scaleBarLabel").visible)
            tryCompare(bar, "unitPixels", 50, 5000)
            compare(fakeCommon.asked[fakeCommon.asked.length - 1], "overview")
        }
    }
}
