import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"

// The devices of the cursor readout: the Wi-Fi icon (lit while wireless is enabled and
// connected) and the battery icon with its text below, from the external devices service.
Column {
    id: row

    property var devices: typeof ExternalDevices !== "undefined" ? ExternalDevices : null
    // The battery as the service's last poll left it.
    property var battery: ({})
    readonly property bool wifiOn: !!devices && devices.isWifiEnabled === true && devices.isWifiConnected === true
    readonly property string wifiTooltip: !devices || devices.isWifiExist !== true ? qsTr("Wi-Fi unavailable")
                                          : devices.isWifiEnabled === true ? String(devices.wifiInfo).trim()
                                                                           : qsTr("Wi-Fi disabled")
    readonly property string batteryText: battery.info !== undefined ? battery.info : ""
    readonly property int percentage: battery.percentage !== undefined ? battery.percentage : 0

    function readBattery() {
        battery = devices && devices.getBatteryInfoQML ? devices.getBatteryInfoQML() : ({})
    }

    spacing: styles.spacing / 2
    Component.onCompleted: readBattery()
    Connections {
        target: row.devices
        ignoreUnknownSignals: true
        function onBatteryInfoChanged() { row.readBattery() }
    }

    Row {
        spacing: styles.spacing
        Item {
            id: wifi
            objectName: "wifiIcon"
            width: styles.iconSize
            height: styles.iconSize
            readonly property color tint: row.wifiOn ? styles.bottomWidget.colorText : styles.bottomWidget.colorTextDisabled
            onTintChanged: arcs.requestPaint()

            Canvas {
                id: arcs
                anchors.fill: parent
                onPaint: {
                    var ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = wifi.tint
                    ctx.fillStyle = wifi.tint
                    ctx.lineWidth = Math.max(1.5, width / 12)
                    var cx = width / 2, cy = height * 0.85
                    for (var i = 1; i <= 3; ++i) {
                        ctx.beginPath()
                        ctx.arc(cx, cy, height * 0.24 * i, Math.PI * 1.25, Math.PI * 1.75)
                        ctx.stroke()
                    }
                    ctx.beginPath()
                    ctx.arc(cx, cy, ctx.lineWidth, 0, Math.PI * 2)
                    ctx.fill()
                    if (!row.wifiOn) {
                        ctx.beginPath()
                        ctx.moveTo(width * 0.15, height * 0.15)
                        ctx.lineTo(width * 0.85, height * 0.9)
                        ctx.stroke()
                    }
                }
            }
            MouseArea {
                id: wifiHover
                anchors.fill: parent
                hoverEnabled: true
            }
            Q.ToolTip.visible: wifiHover.containsMouse
            Q.ToolTip.text: row.wifiTooltip
        }

        Item {
            objectName: "batteryIcon"
            width: styles.iconSize * 1.3
            height: styles.iconSize
            Rectangle {
                id: body
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - cap.width
                height: parent.height * 0.6
                radius: styles.radius / 2
                color: "transparent"
                border.width: styles.borderWidth
                border.color: styles.bottomWidget.colorText
                Rectangle {
                    objectName: "batteryLevel"
                    x: styles.borderWidth * 2
                    y: styles.borderWidth * 2
                    height: parent.height - styles.borderWidth * 4
                    width: (parent.width - styles.borderWidth * 4) * Math.max(0, Math.min(100, row.percentage)) / 100
                    color: row.battery.state === 1 ? styles.groundCheckWidget.colorSafe : row.percentage < 20 ? styles.controls.colorRejected : styles.bottomWidget.colorText
                }
            }
            Rectangle {
                id: cap
                anchors.left: body.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(2, styles.iconSize * 0.08)
                height: body.height * 0.4
                color: styles.bottomWidget.colorText
            }
        }
    }

    LabelZintra {
        objectName: "batteryText"
        width: row.width
        wrapMode: Text.Wrap
        font.pixelSize: styles.smallFontSize
        text: row.batteryText
    }
}
