import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/EchoSounder"
import ".."

// The echo sounder's depth alarms: under-keel clearance and its approach, the safety contour and
// the control depth.
PageFrame {
    id: page
    title: qsTr("Depth alarms")

    readonly property var echoSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
    readonly property var model: echo.model

    EchoSource { id: echo }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Alarms")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    SettingSwitch {
                        Layout.fillWidth: true
                        text: qsTr("Minimal under keel clearance")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_CLEARENCE
                    }
                    SettingSwitch {
                        Layout.fillWidth: true
                        text: qsTr("Approach to the under keel clearance")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_CLEARENCE_APPROACH
                    }
                    SettingNumber {
                        objectName: "approachDepth"
                        Layout.fillWidth: true
                        Layout.leftMargin: styles.margin * 2
                        label: qsTr("Approach margin"); unit: qsTr("m")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH
                    }
                    SettingSwitch {
                        Layout.fillWidth: true
                        text: qsTr("Depth less than the safety contour")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_SAFETY_DEPTH
                    }
                    SettingSwitch {
                        Layout.fillWidth: true
                        text: qsTr("Control depth crossed")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_INTERSECTION_CONTROL_DEPTH
                    }
                    SettingNumber {
                        objectName: "controlDepth"
                        Layout.fillWidth: true
                        Layout.leftMargin: styles.margin * 2
                        label: qsTr("Control depth"); unit: qsTr("m")
                        target: page.echoSettings; key: EchoSettings.ALARMS_DEPTH_CONTROL_DEPTH
                    }
                    LabelZintra {
                        objectName: "controlLine"
                        Layout.fillWidth: true
                        color: styles.bottomWidget.colorTextDisabled
                        text: qsTr("Control line in the diagram: %1").arg(echo.depthText(page.model ? page.model.controlLineDepth : NaN))
                    }
                }
            }
        }
    }
}
