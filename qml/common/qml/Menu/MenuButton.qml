import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A button of the main menu: square, in the menu's colours, pressed while its widget is shown;
// its abbreviation explained while hovered.
Button {
    id: control

    property bool shown: false
    property color textColor: styles.menuWidget.colorButtonText
    property alias tooltipId: abbreviation.tooltipId

    width: 60 * sdkView.sf
    height: width
    padding: 2 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: styles.smallFontSize

    AbbreviationText { id: abbreviation }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500

    background: Rectangle {
        radius: 4 * sdkView.sf
        color: control.down || control.shown ? styles.menuWidget.colorButtonBackgroundPressed
               : control.hovered ? styles.menuWidget.colorButtonBackgroundHovered
               : styles.menuWidget.colorButtonBackground
        border.width: 1
        border.color: styles.menuWidget.colorBorder
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.down || control.shown ? styles.menuWidget.colorButtonTextPressed : control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        // A long name shrinks to fit rather than spill out, never below the small text: the menu
        // is made as wide as its longest word needs.
        fontSizeMode: Text.Fit
        minimumPixelSize: styles.smallFontSize
        elide: Text.ElideRight
    }
}
