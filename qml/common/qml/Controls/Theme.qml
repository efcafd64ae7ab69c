pragma Singleton
import QtQuick 2.15

// Colours and sizes of the house controls. The main window binds `palette` to the display
// palette and `scaleFactor` to the GUI scale, so every control follows both.
QtObject {
    id: theme

    // 0 day, 1 dusk, 2 night; anything else reads as day.
    property int palette: 0
    property real scaleFactor: 1.0
    readonly property real sf: scaleFactor > 0 ? scaleFactor : 1.0

    readonly property var palettes: [
        {   // day
            window: "#e8ecf0", panel: "#ffffff", panelAlt: "#d7dde4", header: "#c4ccd6",
            text: "#101418", textDim: "#5a6470", textOnAccent: "#ffffff",
            accent: "#1f6fc5", accentPressed: "#164f8d", control: "#f4f6f8", controlPressed: "#c9d3de",
            border: "#7a8694", focus: "#1f6fc5", error: "#c62828", warning: "#b26a00", ok: "#2e7d32",
            chartBackground: "#000000", message: "#fff4c2", messageText: "#101418"
        },
        {   // dusk
            window: "#2a2f36", panel: "#343a42", panelAlt: "#3d444d", header: "#232830",
            text: "#d8dde3", textDim: "#9aa3ad", textOnAccent: "#ffffff",
            accent: "#3a78b8", accentPressed: "#2c5a8a", control: "#454c56", controlPressed: "#5a626d",
            border: "#6c7580", focus: "#5b9bd8", error: "#e05050", warning: "#d09030", ok: "#58a55c",
            chartBackground: "#000000", message: "#5a5230", messageText: "#f0e8c8"
        },
        {   // night: dark, low-luminance, reddish text to keep the officer's night vision
            window: "#050505", panel: "#0c0c0c", panelAlt: "#141414", header: "#000000",
            text: "#8a3a2a", textDim: "#5c2a20", textOnAccent: "#a04a36",
            accent: "#3a1a12", accentPressed: "#2a120c", control: "#161616", controlPressed: "#242424",
            border: "#3a2a26", focus: "#6a2e20", error: "#a02018", warning: "#7a4a10", ok: "#2e4a20",
            chartBackground: "#000000", message: "#1c1208", messageText: "#8a5a2a"
        }
    ]
    readonly property var colors: palettes[(palette >= 0 && palette < palettes.length) ? palette : 0]

    readonly property color window: colors.window
    readonly property color panel: colors.panel
    readonly property color panelAlt: colors.panelAlt
    readonly property color header: colors.header
    readonly property color text: colors.text
    readonly property color textDim: colors.textDim
    readonly property color textOnAccent: colors.textOnAccent
    readonly property color accent: colors.accent
    readonly property color accentPressed: colors.accentPressed
    readonly property color control: colors.control
    readonly property color controlPressed: colors.controlPressed
    readonly property color border: colors.border
    readonly property color focus: colors.focus
    readonly property color error: colors.error
    readonly property color warning: colors.warning
    readonly property color ok: colors.ok
    readonly property color chartBackground: colors.chartBackground
    readonly property color message: colors.message
    readonly property color messageText: colors.messageText
    readonly property color modalShade: "#80000000"

    // Sizes: touch-sized at scale 1 (a finger needs about 44 px).
    readonly property real controlHeight: Math.round(44 * sf)
    readonly property real controlMinWidth: Math.round(88 * sf)
    readonly property real fieldWidth: Math.round(160 * sf)
    readonly property real iconSize: Math.round(28 * sf)
    readonly property real indicatorSize: Math.round(28 * sf)
    readonly property real fontSize: Math.round(16 * sf)
    readonly property real smallFontSize: Math.round(13 * sf)
    readonly property real titleFontSize: Math.round(19 * sf)
    readonly property real spacing: Math.round(8 * sf)
    readonly property real margin: Math.round(12 * sf)
    readonly property real padding: Math.round(8 * sf)
    readonly property real radius: Math.round(4 * sf)
    readonly property real borderWidth: Math.max(1, Math.round(sf))
    readonly property real focusWidth: Math.max(2, Math.round(2 * sf))
    readonly property real headerHeight: Math.round(40 * sf)
    readonly property real disabledOpacity: 0.45
}
