import QtQuick 2.15
import "qrc:/common/qml/Components"
import "VoyageFormat.js" as Format

// The cross-track channel of the current leg: own ship between the port and starboard limits,
// the leg's course and the cross-track distance with its side. Without limits own ship is drawn
// against the leg line only. The course stands beside the distance where both fit the strip's
// width, else on a line of its own below it.
Rectangle {
    id: root

    property alias model: source.model
    property alias processor: source.processor

    readonly property bool active: source.active
    readonly property real xtd: { source.revision; return source.value("xtd", 0) }
    readonly property real port: { source.revision; return source.value("xtdPort", NaN) }
    readonly property real stbd: { source.revision; return source.value("xtdStbd", NaN) }
    readonly property real course: { source.revision; return source.value("currentLagDirection", NaN) }
    readonly property bool hasLimits: Format.valid(port) && Format.valid(stbd) && port + stbd > 0
    readonly property real channelLeft: styles.margin
    readonly property real channelWidth: Math.max(1, width - 2 * styles.margin)
    // Where the leg line runs: the limits' widths set it off the middle.
    readonly property real legX: hasLimits ? channelLeft + port / (port + stbd) * channelWidth : width / 2
    readonly property real pixelsPerNm: hasLimits ? channelWidth / (port + stbd) : 0
    readonly property bool outside: hasLimits && (xtd > stbd || -xtd > port)
    // Own ship stays on the strip, at its edge when beyond a limit.
    readonly property real shipX: Math.max(styles.padding, Math.min(width - styles.padding,
                                                                   legX + (Format.valid(xtd) ? xtd : 0) * pixelsPerNm))
    readonly property real channelHeight: styles.controlHeight
    readonly property bool courseBeside: !active
                                         || xtdText.implicitWidth + courseText.implicitWidth + 3 * styles.padding <= width

    implicitHeight: Math.max(styles.controlHeight * 2,
                             channelHeight + (courseBeside ? 1 : 2) * xtdText.implicitHeight + styles.padding / 2)
    color: styles.channelWidget.colorBackground

    VoyageSource { id: source }

    Rectangle {
        objectName: "channel"
        visible: root.active && root.hasLimits
        x: root.channelLeft
        width: root.channelWidth
        height: root.channelHeight
        color: styles.channelWidget.colorChannel
        border.color: styles.channelWidget.colorChannelBorder
    }
    Rectangle {
        objectName: "portLimit"
        visible: root.active && root.hasLimits
        x: root.channelLeft - width / 2
        width: 2 * sdkView.sf
        height: root.channelHeight
        color: styles.channelWidget.colorXtdPort
    }
    Rectangle {
        objectName: "starboardLimit"
        visible: root.active && root.hasLimits
        x: root.channelLeft + root.channelWidth - width / 2
        width: 2 * sdkView.sf
        height: root.channelHeight
        color: styles.channelWidget.colorXtdStarboard
    }
    Rectangle {
        objectName: "legLine"
        visible: root.active
        x: root.legX - width / 2
        width: Math.max(1, sdkView.sf)
        height: root.channelHeight
        color: styles.channelWidget.colorLeg
    }
    Rectangle {
        objectName: "channelShip"
        visible: root.active
        x: root.shipX - width / 2
        y: root.channelHeight / 2 - height / 2
        width: 8 * sdkView.sf
        height: 14 * sdkView.sf
        radius: width / 2
        color: root.outside ? styles.voyageWidget.colorAlarm : styles.channelWidget.colorOwnShip
    }
    LabelZintra {
        id: xtdText
        objectName: "channelXtd"
        x: styles.padding
        y: root.channelHeight
        font.pixelSize: styles.smallFontSize
        color: styles.channelWidget.colorText
        text: !root.active ? qsTr("No route") : qsTr("XTD") + " "
                             + Format.distance(Math.abs(root.xtd), source.distanceUnit, source.noData)
                             + (root.xtd > 0 ? " " + qsTr("Stbd") : root.xtd < 0 ? " " + qsTr("Port") : "")
    }
    LabelZintra {
        id: courseText
        objectName: "channelCourse"
        visible: root.active
        x: root.width - styles.padding - width
        y: root.courseBeside ? xtdText.y : xtdText.y + xtdText.height
        font.pixelSize: styles.smallFontSize
        color: styles.channelWidget.colorText
        text: qsTr("CRS") + " " + Format.course(root.course, source.noData)
    }
}
