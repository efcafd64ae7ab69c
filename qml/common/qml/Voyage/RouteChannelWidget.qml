import QtQuick 2.15
import "qrc:/common/qml/Components"
import "VoyageFormat.js" as Format

// The cross-track channel of the current leg: own ship between the port and starboard limits,
// the leg's course and the cross-track distance with its side. Without limits own ship is drawn
// against the leg line only.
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

    implicitHeight: styles.controlHeight * 2
    color: styles.channelWidget.colorBackground

    VoyageSource { id: source }

    Rectangle {
        objectName: "channel"
        visible: root.active && root.hasLimits
        x: root.channelLeft
        width: root.channelWidth
        height: root.height / 2
        color: styles.channelWidget.colorChannel
        border.color: styles.channelWidget.colorChannelBorder
    }
    Rectangle {
        objectName: "portLimit"
        visible: root.active && root.hasLimits
        x: root.channelLeft - width / 2
        width: 2 * sdkView.sf
        height: root.height / 2
        color: styles.channelWidget.colorXtdPort
    }
    Rectangle {
        objectName: "starboardLimit"
        visible: root.active && root.hasLimits
        x: root.channelLeft + root.channelWidth - width / 2
        width: 2 * sdkView.sf
        height: root.height / 2
        color: styles.channelWidget.colorXtdStarboard
    }
    Rectangle {
        objectName: "legLine"
        visible: root.active
        x: root.legX - width / 2
        width: Math.max(1, sdkView.sf)
        height: root.height / 2
        color: styles.channelWidget.colorLeg
    }
    Rectangle {
        objectName: "channelShip"
        visible: root.active
        x: root.shipX - width / 2
        y: root.height / 4 - height / 2
        width: 8 * sdkView.sf
        height: 14 * sdkView.sf
        radius: width / 2
        color: root.outside ? styles.voyageWidget.colorAlarm : styles.channelWidget.colorOwnShip
    }
    LabelZintra {
        objectName: "channelXtd"
        anchors.left: parent.left
        anchors.leftMargin: styles.padding
        anchors.bottom: parent.bottom
        font.pixelSize: styles.smallFontSize
        color: styles.channelWidget.colorText
        text: !root.active ? qsTr("No route") : qsTr("XTD") + " "
                             + Format.distance(Math.abs(root.xtd), source.distanceUnit, source.noData)
                             + (root.xtd > 0 ? " " + qsTr("Stbd") : root.xtd < 0 ? " " + qsTr("Port") : "")
    }
    LabelZintra {
        objectName: "channelCourse"
        visible: root.active
        anchors.right: parent.right
        anchors.rightMargin: styles.padding
        anchors.bottom: parent.bottom
        font.pixelSize: styles.smallFontSize
        color: styles.channelWidget.colorText
        text: qsTr("CRS") + " " + Format.course(root.course, source.noData)
    }
}
