import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A single-action button of the side column: a picture (or a letter), drawn pressed while what
// it switches is on; `fill` colours the face instead of the cell colour.
IndicationBackGround {
    id: button

    property string picture: ""
    property string text: ""
    property bool down: false
    property color fill: "transparent"
    property int tooltipId: -1
    property real buttonWidth: 60 * sdkView.sf
    property real buttonHeight: 40 * sdkView.sf
    readonly property bool filled: fill.a > 0

    color: filled ? (hovered ? Qt.lighter(fill, sdkView.palette === 2 ? 2 : 1.5) : fill)
                  : down ? styles.controls.colorBackgroundHighlighted
                  : hovered ? styles.indicationWidget.colorCellHover : styles.indicationWidget.colorCellBackground
    border.width: down ? 2 * sdkView.sf : 0
    border.color: styles.indicationWidget.colorBorder
    target: face

    Item {
        id: face
        width: button.buttonWidth
        height: button.buttonHeight
        ImageColored {
            anchors.fill: parent
            anchors.margins: 6 * sdkView.sf
            visible: button.picture !== ""
            source: button.picture !== "" ? "qrc:/common/images/Indication/" + styles.paletteString + "/" + button.picture : ""
            color: button.down ? styles.controls.colorTextHighlighted : styles.indicationWidget.colorText
        }
        Text {
            anchors.fill: parent
            visible: button.picture === ""
            text: button.text
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 20 * sdkView.sf
            color: button.down ? styles.controls.colorTextHighlighted : styles.indicationWidget.colorText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    AbbreviationText { id: abbreviation; tooltipId: button.tooltipId }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}
