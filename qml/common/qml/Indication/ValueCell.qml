import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// A value with its caption or picture: the safety depth ("SAFE\nDPTH") and the water level.
IndicationBackGround {
    id: cell

    property string caption: ""
    property url icon: ""
    property string value: ""
    property int tooltipId: -1
    property real cellWidth: 90 * sdkView.sf
    property real cellHeight: 50 * sdkView.sf

    target: face

    Row {
        id: face
        width: cell.cellWidth
        height: cell.cellHeight
        spacing: 4 * sdkView.sf
        leftPadding: 4 * sdkView.sf
        Item {
            width: 30 * sdkView.sf
            height: parent.height
            Text {
                anchors.fill: parent
                visible: cell.icon == ""
                text: cell.caption
                textFormat: Text.PlainText
                font.family: fontBold.name
                font.bold: true
                font.pixelSize: 10 * sdkView.sf
                lineHeight: 0.85
                color: styles.indicationWidget.colorText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            ImageColored {
                anchors.fill: parent
                anchors.margins: 4 * sdkView.sf
                visible: cell.icon != ""
                source: cell.icon
                color: styles.indicationWidget.colorText
            }
        }
        Text {
            objectName: "value"
            height: parent.height
            text: cell.value
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 13 * sdkView.sf
            color: styles.indicationWidget.colorTextActive
            verticalAlignment: Text.AlignVCenter
        }
    }

    AbbreviationText { id: abbreviation; tooltipId: cell.tooltipId }
    ToolTip.visible: hovered && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}
