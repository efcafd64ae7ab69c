import QtQuick 2.15

// The one style of the console: every colour in its day, dusk and night value, chosen by
// `palette` (0 day, 1 dusk, anything else night, so that the unset -1 reads as night). Every
// colour is a binding on `palette`, so a palette change recolours every control at once.
QtObject {
    id: style

    property int palette: 0
    readonly property string paletteString: palette === 0 ? "Day" : palette === 1 ? "Dusk" : "Night"

    // Layout measures of the views (the controls keep their own sizes); they follow the scale
    // factor `sf` that the main window gives.
    property real sf: 1
    readonly property real spacing: Math.round(8 * sf)
    readonly property real margin: Math.round(12 * sf)
    readonly property real padding: Math.round(6 * sf)
    readonly property real radius: Math.round(3 * sf)
    readonly property real borderWidth: Math.max(1, Math.round(sf))
    readonly property real focusWidth: Math.max(2, Math.round(2 * sf))
    readonly property real controlHeight: Math.round(24 * sf)
    readonly property real controlMinWidth: Math.round(80 * sf)
    readonly property real fieldWidth: Math.round(160 * sf)
    readonly property real headerHeight: Math.round(32 * sf)
    readonly property real iconSize: Math.round(24 * sf)
    readonly property real indicatorSize: Math.round(20 * sf)
    readonly property real fontSize: Math.round(12 * sf)
    readonly property real smallFontSize: Math.round(11 * sf)
    readonly property real titleFontSize: Math.round(16 * sf)
    // On a touch screen every control a finger operates is at least 9 mm across.
    property bool touch: false
    property real dpi: 96
    readonly property real touchTarget: touch ? Math.ceil(9 / 25.4 * dpi) : 0

    // One flash phase for every view that flashes (the alert row, the alert list): on in the even
    // half-seconds of the wall clock, as the chart's flashing marks are, so that everything the
    // officer sees flashing goes on and off together. A tick that comes early changes nothing
    // and waits for the rest of the half-second.
    readonly property int flashMs: 500
    property bool flashOn: Math.floor(Date.now() / flashMs) % 2 === 0
    // The display's pace, on each flash phase: views show the values the sensors drive (a heading
    // at 10 Hz) on this tick, the newest of each, so that they and the flash cost the window one
    // frame per half-second together, however many values come between.
    signal paced()
    readonly property Timer flashClock: Timer {
        running: true
        interval: 1
        onTriggered: {
            var now = Date.now()
            var on = Math.floor(now / style.flashMs) % 2 === 0
            interval = style.flashMs - now % style.flashMs + 2
            restart()
            if (on === style.flashOn)
                return
            style.flashOn = on
            style.paced()
        }
    }

    function pick(day, dusk, night) {
        return palette === 0 ? day : palette === 1 ? dusk : night
    }

    // Text on a coloured face (an alert's colour, a highlighted row): the palette's dark or light
    // text, whichever stands out more from it.
    readonly property color colorTextDark: "#1A1A1A"
    readonly property color colorTextLight: pick("#FFFFFF", "#E8E8E8", "#D8D8D8")
    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }
    function textOn(face) {
        var l = luminance(face)
        var dark = (l + 0.05) / (luminance(colorTextDark) + 0.05)
        var light = (luminance(colorTextLight) + 0.05) / (l + 0.05)
        return dark >= light ? colorTextDark : colorTextLight
    }

    // A button switched on (a mode in force): a filled face that stands 3 : 1 apart from the
    // panels it is on, with a label that reads on it, in every palette.
    readonly property color colorSwitchedOn: pick("#00796E", "#7DB2A6", "#63968A")
    readonly property color colorSwitchedOnText: pick("#FFFFFF", "#0E1A18", "#0E1A18")

    // The frame of a chosen row: 3 : 1 or more against the rows and panels around it in every
    // palette, where the chosen face differs from its neighbours by as little as 1.06 : 1 at night.
    readonly property color colorChosenRowFrame: pick("#201624", "#C9E6DF", "#A9CFC6")

    readonly property QtObject controls: QtObject {
        readonly property color colorBackground: style.pick("#A0C7BD", "#3D625C", "#2F4C47")
        readonly property color colorBackgroundHighlighted: style.pick("#7FB3A6", "#3E6A63", "#2B4C46")
        readonly property color colorBackgroundDisabled: style.pick("#BCD6CF", "#49605A", "#384944")
        // Labels of outlined buttons stand on the panels: light on the dark panels of dusk and night.
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorTextDisabled: style.pick("#5E6E6A", "#B5BAB9", "#88908E")
        readonly property color colorTextHighlighted: style.pick("#FFFFFF", "#C9E6DF", "#9CC3BA")
        readonly property color colorBorder: style.pick("#00594F", "#8DBDB3", "#6E9A91")
        readonly property color colorButtonBackground: style.pick("#00796E", "#067C68", "#166457")
        // Hovered and pressed faces go darker, never lighter: the light label stays legible on them.
        readonly property color colorButtonBackgroundPressed: style.pick("#00675E", "#05584C", "#11493F")
        readonly property color colorButtonBackgroundDisabled: style.pick("#7FAAA3", "#374543", "#2A3533")
        readonly property color colorButtonText: style.pick("#FFFFFF", "#F0F8F6", "#C8DCD8")
        readonly property color colorButtonTextPressed: style.pick("#FFFFFF", "#B8E0D8", "#93C2B8")
        readonly property color colorButtonTextDisabled: style.pick("#D5E8E3", "#A2C2B9", "#759E94")
        // Check and radio buttons are outlines the panel shows through, with a dot of the same
        // colour while chosen: the chosen one is the filled one. The outline stands 3 : 1 apart
        // from the panels in every palette (on a dialog's dark face they take the dialog's text
        // colour instead).
        readonly property color colorCheckBoxIndicator: style.pick("#00594F", "#A9D3CA", "#86B3A9")
        readonly property color colorCheckBoxDot: colorCheckBoxIndicator
        readonly property color colorCheckBoxBorder: style.pick("#2A5E55", "#172320", "#111A19")
        readonly property color colorSwitchBackground: style.pick("#8CB5AB", "#3B4B48", "#2D3936")
        readonly property color colorSwitchBackgroundActive: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorSwitchKnob: style.pick("#F2FAF7", "#A9D3CA", "#86B3A9")
        readonly property color colorRadioIndicator: colorCheckBoxIndicator
        readonly property color colorRadioDot: colorCheckBoxIndicator
        readonly property color colorDialogBackground: style.pick("#204941", "#1E3F3C", "#073534")
        readonly property color colorDialogBorder: style.pick("#B0DED4", "#4A776F", "#729B93")
        readonly property color colorDialogButton: style.pick("#00756A", "#006158", "#166457")
        readonly property color colorDialogButtonPressed: style.pick("#005F55", "#00544C", "#0F5649")
        readonly property color colorDialogButtonText: style.pick("#E3F4EF", "#A9D3CA", "#C8DCD8")
        readonly property color colorDialogText: style.pick("#E3F4EF", "#A9D3CA", "#86B3A9")
        readonly property color colorSpinBoxBackground: style.pick("#C8E2D7", "#3F5E52", "#2F443B")
        readonly property color colorSpinBoxFace: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorSpinBoxFacePressed: style.pick("#00675E", "#05584C", "#11493F")
        readonly property color colorSpinBoxText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorTextFieldBackground: style.pick("#E1F0EA", "#3A605B", "#2B4944")
        readonly property color colorTextFieldBorder: style.pick("#428377", "#6E9A91", "#557A72")
        readonly property color colorTextFieldText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorTextFieldPlaceholder: style.pick("#6F8A84", "#B4BBBA", "#87928F")
        readonly property color colorTextSelection: style.pick("#21BE2B", "#21BE2B", "#21BE2B")
        readonly property color colorTextSelected: style.pick("#FFFFFF", "#FFFFFF", "#FFFFFF")
        // Not red, which is the alarms' own; dimmed at night.
        readonly property color colorRejected: style.pick("#C75B00", "#D07A1A", "#A0630A")
        // The open list's rows are the table rows: dark enough at dusk and night for their light text.
        readonly property color colorComboBoxRowFirst: style.pick("#C8E2D7", "#3F6A63", "#2F4F49")
        readonly property color colorComboBoxRowSecond: style.pick("#B4D1C8", "#35594F", "#27443E")
        readonly property color colorComboBoxRowHighlighted: style.pick("#346B63", "#224440", "#15423C")
        readonly property color colorSliderGroove: style.pick("#8CB5AB", "#3B4B48", "#2D3936")
        readonly property color colorSliderFill: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorSliderHandle: style.pick("#F2FAF7", "#A9D3CA", "#86B3A9")
        readonly property color colorTooltipBackground: style.pick("#FFF8D0", "#3F3A22", "#2C2817")
        readonly property color colorTooltipText: style.pick("#201624", "#D9D0A0", "#B0A67C")
        readonly property color colorMessageBackground: style.pick("#FFE28A", "#8A7420", "#5E4F16")
    }

    readonly property QtObject tableWidget: QtObject {
        readonly property color colorHeaderBackground: style.pick("#86B7A9", "#74968A", "#2A4C46")
        readonly property color colorHeaderText: style.pick("#201624", "#0E1A18", "#A9CFC6")
        readonly property color colorHeaderSeparator: style.pick("#201624", "#0E1A18", "#A9CFC6")
        readonly property color colorRowBackgroundFirst: style.pick("#C8E2D7", "#3F6A63", "#2F4F49")
        readonly property color colorRowBackgroundSecond: style.pick("#B4D1C8", "#35594F", "#27443E")
        readonly property color colorRowBackgroundHighlighted: style.pick("#346B63", "#224440", "#15423C")
        readonly property color colorRowBackgroundHovered: style.pick("#A6CEC2", "#557C75", "#436860")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#A9CFC6")
        readonly property color colorTextHighlighted: style.pick("#E3F4EF", "#A9D3CA", "#86B3A9")
        readonly property color colorTextDisabled: style.pick("#6F8A84", "#B4BBBA", "#87928F")
        readonly property color colorBackground: style.pick("#D8EBE4", "#3A605B", "#2B4944")
        readonly property color colorBorder: style.pick("#86B7A9", "#4A776F", "#2F524C")
        readonly property color colorSectionBackground: style.pick("#86B7A9", "#3A625B", "#294740")
        readonly property color colorSectionText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorScrollHandle: style.pick("#428377", "#2C5A53", "#1F443F")
        readonly property color colorScrollHandlePressed: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorScrollBackground: style.pick("#B4D1C8", "#3A605B", "#2B4944")
        readonly property color colorButtonIcon: style.pick("#0E1011", "#AFC5C1", "#AFC5C1")
        readonly property color colorButtonIconHighlighted: style.pick("#D2E9E7", "#D2E9E7", "#D2E9E7")
        readonly property color colorButtonBackgroundHovered: style.pick("#A6CEC2", "#557C75", "#436860")
        readonly property color colorButtonBackgroundDisabled: style.pick("#C8E2D7", "#4A695C", "#395046")
        readonly property color colorSwitchBackground: style.pick("#8CB5AB", "#3B4B48", "#2D3936")
        readonly property color colorSwitchBackgroundActive: style.pick("#346B63", "#224440", "#15423C")
        readonly property color colorSwitchKnob: style.pick("#F2FAF7", "#A9D3CA", "#86B3A9")
    }

    readonly property QtObject bottomWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorBackgroundSecond: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorHeader: style.pick("#86B7A9", "#365F59", "#29504A")
        // Light enough at dusk and night to read on a chosen row's face (controls.colorBackgroundHighlighted).
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#A9CFC6")
        readonly property color colorTextDisabled: style.pick("#6F8A84", "#B4BBBA", "#87928F")
        readonly property color colorTextHighlighted: style.pick("#00594F", "#C9E6DF", "#A9CFC6")
        readonly property color colorTitle: style.pick("#201624", "#B6DAD1", "#A2CBC1")
        readonly property color colorBarButton: style.pick("#00594F", "#9CC8BE", "#8FBAB0")
        // By day the chosen bar button goes dark, not light: its text stays legible on the light panel.
        readonly property color colorBarButtonHighlighted: style.pick("#201624", "#C9E6DF", "#A9CFC6")
        readonly property color colorBarButtonDisabled: style.pick("#7FAAA3", "#668882", "#516764")
        readonly property color colorBarBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorTextControlBorder: style.pick("#00594F", "#7DB2A6", "#5F9185")
        readonly property color colorTextControlBackground: style.pick("#E1F0EA", "#3A605B", "#2B4944")
        readonly property color colorTextControlText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        // The handle stands out from its groove and from the page under it in every palette.
        readonly property color colorScrollBar: style.pick("#00594F", "#9CC8BE", "#7EA99F")
        readonly property color colorScrollBarPressed: style.pick("#201624", "#C9E6DF", "#A9CFC6")
        readonly property color colorScrollBarBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorSliderGroove: style.pick("#8CB5AB", "#3B4B48", "#2D3936")
        readonly property color colorSliderFill: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorSliderHandle: style.pick("#F2FAF7", "#A9D3CA", "#86B3A9")
        readonly property color colorSliderValue: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorSeparator: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorTabBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorTabBackgroundPressed: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorTabText: style.pick("#201624", "#9CC8BE", "#7EA99F")
        readonly property color colorTabTextPressed: style.pick("#E3F4EF", "#F0F8F6", "#C8DCD8")
        readonly property color colorInfoBackground: style.pick("#FFF8D0", "#3F3A22", "#2C2817")
        readonly property color colorInfoText: style.pick("#201624", "#D9D0A0", "#B0A67C")
    }

    readonly property QtObject sideWidget: QtObject {
        readonly property color colorBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorBackgroundSecond: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorText: style.pick("#201624", "#9CC8BE", "#7EA99F")
        readonly property color colorTextValue: style.pick("#00594F", "#C9E6DF", "#A9CFC6")
        readonly property color colorTextDisabled: style.pick("#6F8A84", "#B4BBBA", "#87928F")
        readonly property color colorBorder: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorHover: style.pick("#A6CEC2", "#3E6A63", "#2F524C")
        readonly property color colorPressed: style.pick("#86B7A9", "#4F7A72", "#33574F")
        readonly property color colorIcon: style.pick("#00594F", "#9CC8BE", "#7EA99F")
        readonly property color colorIconHighlighted: style.pick("#00978B", "#C9E6DF", "#A9CFC6")
        readonly property color colorSeparator: style.pick("#86B7A9", "#365F59", "#29504A")
    }

    readonly property QtObject calendarWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorHeaderBackground: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorHeaderText: style.pick("#201624", "#B6DAD1", "#A2CBC1")
        readonly property color colorDayText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorDayTextDisabled: style.pick("#8FA8A2", "#4E6E68", "#3E5A55")
        readonly property color colorDayBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorDayBackgroundHovered: style.pick("#A6CEC2", "#3E6A63", "#2B4C46")
        readonly property color colorWeekendText: style.pick("#8A1C1C", "#E08A7A", "#B06A5C")
        // Today's face: lighter than the days by day, darker at dusk and night, where the text is light.
        readonly property color colorNowDateBackground: style.pick("#F2FAF7", "#1A3431", "#132926")
        readonly property color colorSelectedBackground: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorSelectedText: style.pick("#FFFFFF", "#E3F4EF", "#B6DAD1")
        readonly property color colorBetweenBackground: style.pick("#7FB3A6", "#3E6A63", "#2F524C")
        readonly property color colorClockBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorClockHand: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorClockText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        // The inner ring's figures are small: they take the full text colour to stay legible.
        readonly property color colorClockInnerText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
    }

    readonly property QtObject menuWidget: QtObject {
        readonly property color colorBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorBackgroundSecond: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorButtonBackground: style.pick("#A0C7BD", "#365F59", "#29504A")
        readonly property color colorButtonBackgroundHovered: style.pick("#86B7A9", "#3E6A63", "#2F524C")
        readonly property color colorButtonBackgroundPressed: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorButtonText: style.pick("#201624", "#C9E6DF", "#A2CBC1")
        readonly property color colorButtonTextPressed: style.pick("#FFFFFF", "#C9E6DF", "#A9CFC6")
        readonly property color colorIcon: style.pick("#00594F", "#9CC8BE", "#7EA99F")
        readonly property color colorIconPressed: style.pick("#FFFFFF", "#C9E6DF", "#A9CFC6")
        readonly property color colorSubBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorSubButtonBackground: style.pick("#B4D1C8", "#2F5550", "#22443F")
        readonly property color colorSubButtonText: style.pick("#201624", "#C9E6DF", "#A2CBC1")
        readonly property color colorSeparator: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
        readonly property color colorSingleActionBackground: style.pick("#A0C7BD", "#365F59", "#29504A")
        readonly property color colorSingleActionIcon: style.pick("#00594F", "#9CC8BE", "#7EA99F")
        readonly property color colorSingleActionPressed: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorMobAlert: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorDisabled: style.pick("#8FA8A2", "#718782", "#596864")
        readonly property color colorHighlighted: style.pick("#00978B", "#C9E6DF", "#A9CFC6")
    }

    readonly property QtObject voyageWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorBackgroundSecond: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorNameText: style.pick("#4E615C", "#A9CCC4", "#8FBAB0")
        readonly property color colorSeparator: colorNameText
        readonly property color colorValueText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorUnitText: style.pick("#4E615C", "#A9CCC4", "#8FBAB0")
        readonly property color colorHeaderBackground: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorHeaderText: style.pick("#201624", "#B6DAD1", "#8DB7AC")
        readonly property color colorLine: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorXtdPort: style.pick("#D32F2F", "#B02525", "#8E1C1C")
        readonly property color colorXtdStarboard: style.pick("#2E7D32", "#2A6E2D", "#215824")
        readonly property color colorXtdCenter: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorOwnShip: style.pick("#00594F", "#9CC8BE", "#7EA99F")
        readonly property color colorWaypoint: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorWaypointActive: style.pick("#00978B", "#39B7A4", "#2C9483")
        readonly property color colorTurn: style.pick("#B26A00", "#A0630A", "#7E4E08")
        readonly property color colorWarning: style.pick("#FFD500", "#EAC718", "#B39000")
        readonly property color colorAlarm: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorPointInfoBackground: style.pick("#E1F0EA", "#3A605B", "#2B4944")
        readonly property color colorPointInfoText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
        readonly property color colorButton: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorButtonText: style.pick("#B0DDD4", "#91C6BC", "#74AA9D")
    }

    readonly property QtObject naviWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorBackgroundSecond: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorNameText: style.pick("#3E4F4B", "#A9CCC4", "#8FBAB0")
        readonly property color colorValueText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorUnitText: style.pick("#3E4F4B", "#A9CCC4", "#8FBAB0")
        readonly property color colorSourceText: style.pick("#00594F", "#9CC8BE", "#8FBAB0")
        readonly property color colorInvalidText: style.pick("#8A1C1C", "#E08A7A", "#B06A5C")
        readonly property color colorSeparator: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorHeaderBackground: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorHeaderText: style.pick("#201624", "#B6DAD1", "#8DB7AC")
        readonly property color colorWarning: style.pick("#FFD500", "#EAC718", "#B39000")
        readonly property color colorAlarm: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
        readonly property color colorTimeText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
    }

    readonly property QtObject echosounderWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorPlotBackground: style.pick("#E1F0EA", "#1F3B38", "#16302D")
        readonly property color colorGrid: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorAxisText: style.pick("#201624", "#9CC8BE", "#7EA99F")
        readonly property color colorDepthLine: style.pick("#00594F", "#39B7A4", "#2C9483")
        readonly property color colorDepthFill: style.pick("#7FB3A6", "#2F5550", "#22443F")
        readonly property color colorSafetyDepth: style.pick("#D32F2F", "#B02525", "#8E1C1C")
        readonly property color colorAlarmDepth: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorWarningDepth: style.pick("#FFD500", "#EAC718", "#B39000")
        readonly property color colorValueText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorNameText: style.pick("#4E615C", "#8FB5AC", "#6F948B")
        readonly property color colorCursor: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
    }

    readonly property QtObject comboboxScale: QtObject {
        readonly property color colorBackground: style.pick("#A0C7BD", "#365F59", "#29504A")
        readonly property color colorBackgroundHovered: style.pick("#86B7A9", "#3E6A63", "#2F524C")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#A2CBC1")
        readonly property color colorTextEncInUse: style.pick("#00594F", "#C9E6DF", "#A9CFC6")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
        readonly property color colorListBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorListHighlighted: style.pick("#346B63", "#224440", "#15423C")
        readonly property color colorListText: style.pick("#201624", "#9CC8BE", "#8FBAB0")
        readonly property color colorListTextHighlighted: style.pick("#E3F4EF", "#C9E6DF", "#A9CFC6")
    }

    // The alarms' red at night is the chart's own night red: an alarm flashing beside the chart is
    // no brighter than the chart's red marks.
    readonly property QtObject alertMostDangerousWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorCaution: style.pick("#FFF59D", "#BFB36A", "#655C2C")
        readonly property color colorWarning: style.pick("#FFD500", "#EAC718", "#B39000")
        readonly property color colorWarningBlink: style.pick("#FFD500", "#EAC718", "#B39000")
        readonly property color colorAlarm: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorAlarmBlink: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
    }

    readonly property QtObject channelWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorChannel: style.pick("#7FB3A6", "#2F5550", "#22443F")
        readonly property color colorChannelBorder: style.pick("#00594F", "#7DB2A6", "#5F9185")
        readonly property color colorLeg: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorXtdPort: style.pick("#D32F2F", "#B02525", "#8E1C1C")
        readonly property color colorXtdStarboard: style.pick("#2E7D32", "#2A6E2D", "#215824")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorOwnShip: style.pick("#00594F", "#9CC8BE", "#7EA99F")
    }

    readonly property QtObject virtKbdWidget: QtObject {
        readonly property color colorBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorKey: style.pick("#E1F0EA", "#3A605B", "#2B4944")
        readonly property color colorKeyPressed: style.pick("#00796E", "#067C68", "#166457")
        readonly property color colorKeySpecial: style.pick("#A0C7BD", "#2F5550", "#22443F")
        readonly property color colorKeyText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorKeyTextPressed: style.pick("#FFFFFF", "#E3F4EF", "#B6DAD1")
        readonly property color colorBorder: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorLayoutText: style.pick("#4E615C", "#8FB5AC", "#6F948B")
    }

    readonly property QtObject groundCheckWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorSector: style.pick("#7FB3A6", "#2F5550", "#22443F")
        readonly property color colorHazard: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorSafe: style.pick("#2E7D32", "#2A6E2D", "#215824")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorOwnShip: style.pick("#00594F", "#9CC8BE", "#7EA99F")
    }

    readonly property QtObject indicationWidget: QtObject {
        readonly property color colorBackground: style.pick("#B4D1C8", "#254643", "#1C3936")
        readonly property color colorCellBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorCellHover: style.pick("#A6CEC2", "#3E6A63", "#2F524C")
        readonly property color colorText: style.pick("#201624", "#9CC8BE", "#8FBAB0")
        readonly property color colorTextActive: style.pick("#00594F", "#C9E6DF", "#A9CFC6")
        readonly property color colorBorder: style.pick("#86B7A9", "#365F59", "#29504A")
    }

    readonly property QtObject aisTargetWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorNameText: style.pick("#4E615C", "#8FB5AC", "#6F948B")
        readonly property color colorValueText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorDangerous: style.pick("#FF4000", "#CC0000", "#5A1414")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
    }

    readonly property QtObject windWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorDial: style.pick("#86B7A9", "#365F59", "#29504A")
        readonly property color colorArrowTrue: style.pick("#00594F", "#39B7A4", "#2C9483")
        readonly property color colorArrowRelative: style.pick("#B26A00", "#A0630A", "#7E4E08")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
    }

    readonly property QtObject mapWidget: QtObject {
        readonly property color colorHugeScaleFirst: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorHugeScaleSecond: style.pick("#F2FAF7", "#2C514E", "#234441")
        readonly property color colorSmallScaleFirst: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorSmallScaleSecond: style.pick("#F2FAF7", "#2C514E", "#234441")
    }

    readonly property QtObject cursorWidget: QtObject {
        readonly property color colorBackground: style.pick("#C8E2D7", "#2C514E", "#234441")
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorBorder: style.pick("#428377", "#4A776F", "#2F524C")
    }

    readonly property QtObject labelOverviewScale: QtObject {
        readonly property color colorText: style.pick("#201624", "#C9E6DF", "#9CC3BA")
        readonly property color colorOutline: style.pick("#FFFFFF", "#000000", "#000000")
    }
}
