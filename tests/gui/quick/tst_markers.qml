import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Markers"
import "qrc:/common/qml/ManualUpdates"

Item {
    id: page
    width: 1200
    height: 500

    Component { id: markersComponent; MarkersWidget { width: 1000; height: 400 } }
    Component { id: latitudeComponent; MarkersLatEdit {} }
    Component { id: longitudeComponent; MarkersLonEdit {} }
    Component { id: rootComponent; ManualUpdateRootWidget { width: 1200; height: 500 } }

    TestCase {
        name: "MarkersAndManualUpdatesPages"
        when: windowShown

        function test_distancesInTheChosenUnits_data() {
            return [
                { tag: "1 NM in NM", nm: 1, big: 0, small: 0, text: "1.00 NM" },
                { tag: "1 NM in km", nm: 1, big: 1, small: 0, text: "1.85 km" },
                { tag: "half a mile in cables", nm: 0.5, big: 0, small: 0, text: "5.00 cbl" },
                { tag: "half a mile in metres", nm: 0.5, big: 0, small: 1, text: "926.0 m" },
                { tag: "2 cables", nm: 0.2, big: 1, small: 0, text: "2.00 cbl" },
                { tag: "not measured", nm: "", big: 0, small: 0, text: "" },
            ]
        }
        function test_distancesInTheChosenUnits(data) {
            var markers = createTemporaryObject(markersComponent, page)
            compare(markers.distanceText(data.nm, data.big, data.small), data.text)
        }

        function test_coordinateEditorsHandOverTheTextWithTheHemisphere() {
            var lat = createTemporaryObject(latitudeComponent, page, { value: "54\u00b024.600'N" })
            var edits = []
            lat.edited.connect(function(text) { edits.push(text) })
            mouseClick(findChild(lat, "hemisphereLabel"))
            compare(edits, ["54\u00b024.600'S"])
            var lon = createTemporaryObject(longitudeComponent, page, { value: "003\u00b000.000'W" })
            compare(findChild(lon, "coordinateField").displayText, "003\u00b000.000")
            lon.edited.connect(function(text) { edits.push(text) })
            mouseClick(findChild(lon, "hemisphereLabel"))
            compare(edits[1], "003\u00b000.000'E")
        }

        function test_theRootPageOpensManualUpdateAndSwitchesPages() {
            var root = createTemporaryObject(rootComponent, page)
            compare(root.currentPage, 2)
            tryCompare(root.stack, "depth", 1)
            verify(findChild(root, "DatasetsTable") !== null)
            root.openPage(0)
            tryVerify(function() { return findChild(root, "HistoryTable") !== null })
            compare(root.stack.depth, 1)
            root.loadEditorFromNavtex()
            compare(root.currentPage, 1)
            tryVerify(function() { return findChild(root, "ManUpdDictionary") !== null })
        }
    }
}
