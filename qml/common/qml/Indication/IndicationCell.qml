import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// One indicator: a text or a tinted icon at full opacity while `active`, half otherwise, with the
// explanation of its abbreviation as a tooltip.
IndicationBackGround {
    id: cell

    property string text: ""
    property url icon: ""
    property bool active: false
    property int tooltipId: -1
    property real cellWidth: 40 * sdkView.sf
    property real cellHeight: 24 * sdkView.sf
    property real fontSize: 12 * sdkView.sf

    target: face

    Item {
        id: face
        width: cell.cellWidth
        height: cell.cellHeight
        opacity: cell.active ? 1 : 0.5

        Text {
            anchors.fill: parent
            visible: cell.icon == ""
            text: cell.text
            textFormat: Text.PlainText
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: cell.fontSize
            lineHeight: 0.85
            color: styles.indicationWidget.colorText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ImageColored {
            anchors.fill: parent
            anchors.margins: 2 * sdkView.sf
            visible: cell.icon != ""
            source: cell.icon
            sourceSize.height: height
            color: styles.indicationWidget.colorText
        }
    }

    AbbreviationText { id: abbreviation; tooltipId: cell.tooltipId }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}
