import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 600
    height: 500

    ListModel {
        id: itemModel
        ListElement { name: "As is" }
        ListElement { name: "1 h" }
        ListElement { name: "30 min" }
        ListElement { name: "15 min" }
    }
    Component {
        id: boxComponent
        ComboBoxZintra { x: 20; y: 20 }
    }

    TestCase {
        name: "DropDown"
        when: windowShown

        // The rows of the open list in view, top to bottom.
        function openRows(box) {
            var content = box.popup.contentItem.contentItem
            var rows = []
            for (var i = 0; i < content.children.length; ++i) {
                var row = content.children[i]
                if (row.visible && row.contentItem && row.background)
                    rows.push(row)
            }
            rows.sort(function(a, b) { return a.y - b.y })
            return rows
        }
        // How many pixels of a row stand out from its background: its text, if it shows one.
        function inked(image, row) {
            var at = row.mapToItem(page, 0, 0)
            var ground = row.background.color
            var count = 0
            for (var y = Math.ceil(at.y) + 2; y < at.y + row.height - 2; y += 2) {
                for (var x = Math.ceil(at.x) + 2; x < at.x + row.width - 2; x += 2) {
                    var c = image.pixel(x, y)
                    if (Math.abs(c.r - ground.r) + Math.abs(c.g - ground.g) + Math.abs(c.b - ground.b) > 0.25)
                        ++count
                }
            }
            return count
        }

        // Every row of the list shows its text in every palette, whatever the kind of model; the
        // list is opened as the officer opens it, by a click.
        function test_everyRowShowsItsText_data() {
            var models = [
                { kind: "texts", model: ["Track", "ENC", "Alerts", "Settings", "Events"], role: "",
                  texts: ["Track", "ENC", "Alerts", "Settings", "Events"] },
                { kind: "objects", role: "text",
                  model: [{ text: "Best Scale" }, { text: "Fix Scale" }, { text: "1:50000" }, { text: "1:90000" }],
                  texts: ["Best Scale", "Fix Scale", "1:50000", "1:90000"] },
                { kind: "item model", model: itemModel, role: "name", texts: ["As is", "1 h", "30 min", "15 min"] }
            ]
            var cases = []
            var palettes = ["day", "dusk", "night"]
            for (var m = 0; m < models.length; ++m) {
                for (var p = 0; p < palettes.length; ++p) {
                    cases.push({ tag: models[m].kind + " " + palettes[p], palette: p, model: models[m].model,
                                 role: models[m].role, texts: models[m].texts })
                }
            }
            return cases
        }
        function test_everyRowShowsItsText(data) {
            sdkView.palette = data.palette
            var box = createTemporaryObject(boxComponent, page, { textRole: data.role, model: data.model })
            waitForRendering(box)
            mouseClick(box)
            tryVerify(function() { return box.popup.opened }, 3000)
            // The list makes its rows as it lays them out, which a loaded machine may not have
            // done by the first frame.
            tryVerify(function() { return openRows(box).length === data.texts.length }, 3000,
                      "the list did not make a row for every entry")
            waitForRendering(box.popup.contentItem)
            var rows = openRows(box)
            var image = grabImage(page)
            for (var i = 0; i < rows.length; ++i) {
                compare(rows[i].contentItem.text, data.texts[i])
                verify(inked(image, rows[i]) > 5, data.texts[i] + " shows no text")
            }
            if (typeof ScreenshotDir !== "undefined" && ScreenshotDir !== "" && data.role === "text")
                grabImage(page).save(ScreenshotDir + "/dropdown-open-" + data.palette + ".png")
            // A click on a row chooses it and closes the list.
            mouseClick(rows[2])
            tryVerify(function() { return !box.popup.visible }, 3000)
            compare(box.currentIndex, 2)
            compare(box.displayText, data.texts[2])
        }
    }
}
