import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

Item {
    id: page
    width: 400
    height: 300

    ButtonZintra {
        id: button
        x: 20
        y: 20
        width: 120
        text: "Ok"
    }

    TestCase {
        name: "Style"
        when: windowShown

        function cleanup() { sdkView.palette = -1 }

        // The telling colours in day, dusk and night.
        function test_colours_data() {
            return [
                { tag: "controls.colorBackground", group: "controls", name: "colorBackground", values: ["#a0c7bd", "#3d625c", "#2f4c47"] },
                { tag: "controls.colorText", group: "controls", name: "colorText", values: ["#201624", "#c9e6df", "#9cc3ba"] },
                { tag: "controls.colorButtonBackground", group: "controls", name: "colorButtonBackground", values: ["#00796e", "#067c68", "#166457"] },
                // Hovered faces darker than the plain ones: their light labels stay legible.
                { tag: "controls.colorButtonBackgroundPressed", group: "controls", name: "colorButtonBackgroundPressed", values: ["#00675e", "#05584c", "#11493f"] },
                { tag: "controls.colorButtonText", group: "controls", name: "colorButtonText", values: ["#ffffff", "#f0f8f6", "#c8dcd8"] },
                // The outline and dot of check and radio buttons: 3 : 1 against the panels, by day dark,
                // at dusk and night light.
                { tag: "controls.colorCheckBoxIndicator", group: "controls", name: "colorCheckBoxIndicator", values: ["#00594f", "#a9d3ca", "#86b3a9"] },
                { tag: "controls.colorDialogBackground", group: "controls", name: "colorDialogBackground", values: ["#204941", "#1e3f3c", "#073534"] },
                { tag: "controls.colorDialogBorder", group: "controls", name: "colorDialogBorder", values: ["#b0ded4", "#4a776f", "#729b93"] },
                { tag: "controls.colorDialogButton", group: "controls", name: "colorDialogButton", values: ["#00756a", "#006158", "#166457"] },
                { tag: "tableWidget.colorHeaderBackground", group: "tableWidget", name: "colorHeaderBackground", values: ["#86b7a9", "#74968a", "#2a4c46"] },
                { tag: "tableWidget.colorRowBackgroundFirst", group: "tableWidget", name: "colorRowBackgroundFirst", values: ["#c8e2d7", "#3f6a63", "#2f4f49"] },
                { tag: "tableWidget.colorRowBackgroundSecond", group: "tableWidget", name: "colorRowBackgroundSecond", values: ["#b4d1c8", "#35594f", "#27443e"] },
                { tag: "tableWidget.colorRowBackgroundHighlighted", group: "tableWidget", name: "colorRowBackgroundHighlighted", values: ["#346b63", "#224440", "#15423c"] },
                { tag: "bottomWidget.colorBackground", group: "bottomWidget", name: "colorBackground", values: ["#c8e2d7", "#2c514e", "#234441"] },
                { tag: "alertMostDangerousWidget.colorWarningBlink", group: "alertMostDangerousWidget", name: "colorWarningBlink", values: ["#ffd500", "#eac718", "#b39000"] },
                // At night the chart's own night red.
                { tag: "alertMostDangerousWidget.colorAlarmBlink", group: "alertMostDangerousWidget", name: "colorAlarmBlink", values: ["#ff4000", "#cc0000", "#5a1414"] }
            ]
        }
        function test_colours(data) {
            for (var p = 0; p < 3; ++p) {
                sdkView.palette = p
                compare(String(styles[data.group][data.name]), data.values[p], "palette " + p)
            }
        }

        // Every text colour on the faces the controls and views put it on: at least 4.5 : 1 in
        // each palette. Each entry: text colour, face colour (group.name, or a colour of the style).
        function test_textOnItsFace_data() {
            var pairs = [
                ["bottomWidget.colorText", "bottomWidget.colorBackground"],
                ["bottomWidget.colorText", "bottomWidget.colorBackgroundSecond"],
                // A chosen row of the pages' own lists.
                ["bottomWidget.colorText", "controls.colorBackgroundHighlighted"],
                ["controls.colorText", "controls.colorBackgroundHighlighted"],
                ["bottomWidget.colorTitle", "bottomWidget.colorHeader"],
                ["bottomWidget.colorBarButton", "bottomWidget.colorBackground"],
                ["bottomWidget.colorBarButtonHighlighted", "bottomWidget.colorBackground"],
                ["bottomWidget.colorBarButtonHighlighted", "bottomWidget.colorBarBackground"],
                ["bottomWidget.colorTabText", "bottomWidget.colorTabBackground"],
                ["bottomWidget.colorTabTextPressed", "bottomWidget.colorTabBackgroundPressed"],
                ["bottomWidget.colorTextControlText", "bottomWidget.colorTextControlBackground"],
                ["bottomWidget.colorInfoText", "bottomWidget.colorInfoBackground"],
                ["controls.colorText", "controls.colorBackground"],
                ["controls.colorText", "controls.colorComboBoxRowFirst"],
                ["controls.colorText", "controls.colorComboBoxRowSecond"],
                ["tableWidget.colorTextHighlighted", "controls.colorComboBoxRowHighlighted"],
                ["controls.colorDialogText", "controls.colorDialogBackground"],
                ["controls.colorDialogText", "controls.colorComboBoxRowHighlighted"],
                ["controls.colorDialogButtonText", "controls.colorDialogButton"],
                ["controls.colorDialogButtonText", "controls.colorDialogButtonPressed"],
                ["controls.colorButtonText", "controls.colorButtonBackground"],
                ["controls.colorButtonTextPressed", "controls.colorButtonBackgroundPressed"],
                ["controls.colorButtonText", "controls.colorSpinBoxFacePressed"],
                ["controls.colorSpinBoxText", "controls.colorSpinBoxBackground"],
                ["controls.colorTextFieldText", "controls.colorTextFieldBackground"],
                ["tableWidget.colorText", "tableWidget.colorRowBackgroundFirst"],
                ["tableWidget.colorText", "tableWidget.colorRowBackgroundSecond"],
                ["tableWidget.colorTextHighlighted", "tableWidget.colorRowBackgroundHighlighted"],
                ["tableWidget.colorHeaderText", "tableWidget.colorHeaderBackground"],
                ["naviWidget.colorNameText", "naviWidget.colorBackgroundSecond"],
                ["naviWidget.colorUnitText", "naviWidget.colorBackgroundSecond"],
                ["naviWidget.colorSourceText", "naviWidget.colorBackgroundSecond"],
                ["calendarWidget.colorHeaderText", "calendarWidget.colorHeaderBackground"],
                ["calendarWidget.colorSelectedText", "calendarWidget.colorSelectedBackground"],
                ["calendarWidget.colorDayText", "calendarWidget.colorNowDateBackground"],
                ["calendarWidget.colorDayText", "calendarWidget.colorDayBackgroundHovered"],
                ["calendarWidget.colorClockInnerText", "calendarWidget.colorClockBackground"],
                ["comboboxScale.colorListText", "comboboxScale.colorListBackground"],
                ["colorSwitchedOnText", "colorSwitchedOn"],
                ["comboboxScale.colorListTextHighlighted", "comboboxScale.colorListHighlighted"]
            ]
            return pairs.map(function(p) { return { tag: p[0] + " on " + p[1], text: p[0], face: p[1] } })
        }
        function test_textOnItsFace(data) {
            function colour(path) {
                var at = path.split(".")
                return at.length === 1 ? styles[at[0]] : styles[at[0]][at[1]]
            }
            for (var p = 0; p < 3; ++p) {
                sdkView.palette = p
                var a = styles.luminance(colour(data.text)), b = styles.luminance(colour(data.face))
                var ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
                verify(ratio >= 4.5, "palette " + p + ": " + ratio.toFixed(2) + " : 1")
            }
        }

        function test_unsetPaletteIsNight() {
            sdkView.palette = -1
            compare(styles.paletteString, "Night")
            compare(String(styles.controls.colorButtonBackground), "#166457")
            sdkView.palette = 0
            compare(styles.paletteString, "Day")
            sdkView.palette = 1
            compare(styles.paletteString, "Dusk")
        }

        function test_groupsAndFixedColours() {
            var counts = { controls: 47, tableWidget: 24, bottomWidget: 28, sideWidget: 11, calendarWidget: 17,
                           menuWidget: 20, voyageWidget: 23, naviWidget: 14, echosounderWidget: 13, comboboxScale: 9,
                           alertMostDangerousWidget: 8, channelWidget: 8, virtKbdWidget: 8, groundCheckWidget: 6,
                           indicationWidget: 6, aisTargetWidget: 5, windWidget: 5, mapWidget: 4, cursorWidget: 3,
                           labelOverviewScale: 2 }
            for (var group in counts) {
                var n = 0
                for (var key in styles[group])
                    if (key.indexOf("color") === 0 && key.indexOf("Changed") < 0)
                        ++n
                compare(n, counts[group], group)
            }
            for (var p = 0; p < 3; ++p) {
                sdkView.palette = p
                compare(styles.voyageWidget.colorSeparator, styles.voyageWidget.colorNameText)
                compare(String(styles.controls.colorTextSelection), "#21be2b")
                compare(String(styles.tableWidget.colorButtonIcon), p === 0 ? "#0e1011" : "#afc5c1")
                compare(String(styles.tableWidget.colorButtonIconHighlighted), "#d2e9e7")
            }
        }

        // A visible button takes the new colour at once.
        function test_buttonRecolours_data() {
            return [ { tag: "day", palette: 0, colour: "#00796e" },
                     { tag: "dusk", palette: 1, colour: "#067c68" },
                     { tag: "night", palette: 2, colour: "#166457" } ]
        }
        function test_buttonRecolours(data) {
            sdkView.palette = data.palette
            waitForRendering(button)
            var image = grabImage(button)
            compare(String(image.pixel(4, button.height / 2)), data.colour)
        }

        function test_methods() {
            compare(Methods.latString(-5.5), "05\u00b030.000'S")
            compare(Methods.lonString(12.25), "012\u00b015.000'E")
            compare(Methods.toCourseFormat(5), "005.0\u00b0")
            // Just short of north is north, as the figure rounds.
            compare(Methods.toCourseFormat("359.96"), "000.0\u00b0")
            compare(Methods.toCourseFormat("359.94"), "359.9\u00b0")
            compare(Methods.toCourseFormat(360), "360.0\u00b0")
            compare(Methods.directionText(359.999, 2), "0.00")
            // Minutes that round to 60.000 go into the degrees.
            compare(Methods.latString(5.9999999), "06\u00b000.000'N")
            compare(Methods.lonString(-179.99999999), "180\u00b000.000'W")
            compare(Methods.latString(0), "00\u00b000.000'N")
            fuzzyCompare(Methods.convertMeterToFoot(10), 32.808, 1e-9)
            fuzzyCompare(Methods.convertFootToMeter("10"), 3.048, 1e-9)
            fuzzyCompare(Methods.convertKnToKmH(10), 18.52, 1e-9)
            fuzzyCompare(Methods.convertKmHToKn(18.52), 10, 1e-9)
            fuzzyCompare(Methods.convertNMToKm(2), 3.704, 1e-9)
            fuzzyCompare(Methods.convertKmToNM(3.704), 2, 1e-9)
            fuzzyCompare(Methods.convertKnToMetersSec(10), 5.14, 1e-9)
            fuzzyCompare(Methods.convertMetersSecToKn(10), 19.438, 1e-9)
            fuzzyCompare(Methods.convertMilesToMeters(2), 3704, 1e-9)
            fuzzyCompare(Methods.convertMetersToMiles(1000), 0.54, 1e-9)
            fuzzyCompare(Methods.convertMetersToKab(1000), 5.39956803, 1e-9)
            fuzzyCompare(Methods.convertKabToMeters(5.39956803), 1000, 1e-6)
            fuzzyCompare(Methods.convertMilesToKab(1.5), 15, 1e-9)
            fuzzyCompare(Methods.convertKabToMiles(15), 1.5, 1e-9)
            // What parseFloat makes of a non-number.
            verify(isNaN(Methods.convertMeterToFoot("abc")))
            verify(isNaN(Methods.latString("north")))
        }
    }
}
