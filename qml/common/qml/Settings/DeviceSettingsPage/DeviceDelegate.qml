import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// One sensor of the list: priority and name, its interface, the switch, editor and delete
// buttons, and the misclosure its source showed against the active one.
Rectangle {
    id: row
    objectName: "deviceDelegate"

    property bool privileged: false
    // The misclosure values last reported for this sensor (undefined before the first).
    property var misclosure
    property var help
    readonly property bool misclosureShown: misclosure !== undefined && misclosureText !== ""
    readonly property string misclosureText: textOf(typeRole, misclosure)
    readonly property bool chosen: SensorsSettings.showDiscrepancySensorId === idRole

    signal switchClicked()
    signal editClicked()
    signal deleteClicked()
    signal misclosureClicked()

    // Position: latitude, longitude, bearing and distance (m); heading: degrees; speed log: knots.
    function textOf(type, values) {
        if (!values)
            return ""
        if (type === 0 && values.length === 4) {
            var distance = help && help.smallDistanceIsCbl
                    ? Methods.convertMetersToKab(values[3]).toFixed(2) + " " + qsTr("cbl")
                    : Number(values[3]).toFixed(0) + " " + qsTr("m")
            return "LAT: " + Methods.latString(values[0]) + "  LON: " + Methods.lonString(values[1]) + "  "
                    + qsTr("Bearing") + ": " + Methods.directionText(values[2], 1) + "°  "
                    + qsTr("Distance") + ": " + distance
        }
        if (type === 1 && values.length === 1)
            return qsTr("Misclosure") + ": " + Number(values[0]).toFixed(1) + "°"
        if (type === 6 && values.length === 1) {
            if (help && help.vesselSpeedIsKmh)
                return qsTr("Misclosure") + ": " + Methods.convertKnToKmH(values[0]).toFixed(1) + " " + qsTr("km/h")
            return qsTr("Misclosure") + ": " + Number(values[0]).toFixed(2) + " " + qsTr("kn")
        }
        return ""
    }

    height: layout.implicitHeight + 2 * styles.padding
    color: styles.bottomWidget.colorBackgroundSecond
    radius: styles.radius

    MouseArea {
        anchors.fill: parent
        enabled: row.privileged
        onDoubleClicked: row.editClicked()
    }

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: styles.margin
        anchors.rightMargin: styles.padding
        spacing: styles.spacing

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            LabelZintra {
                objectName: "sensorTitle"
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: qsTr("Priority") + ": " + priorityRole + " " + qsTr("Name") + ": " + nameRole
            }
            LabelZintra {
                objectName: "sensorInfo"
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: styles.bottomWidget.colorTextDisabled
                text: infoRole
            }
            RowLayout {
                visible: row.misclosureShown
                spacing: styles.spacing
                LabelZintra {
                    objectName: "sensorMisclosure"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: row.misclosureText
                }
                SmartButtonZintra {
                    objectName: "drMisclosure"
                    visible: typeRole === 0
                    text: qsTr("DR misclosure")
                    buttonHighlighted: row.chosen
                    onClicked: row.misclosureClicked()
                }
            }
        }
        SwitchZintra {
            objectName: "sensorSwitch"
            active: enabledRole
            enabled: row.privileged
            onClicked: row.switchClicked()
        }
        ButtonZintra {
            objectName: "sensorEdit"
            text: qsTr("Settings")
            enabled: row.privileged
            onClicked: row.editClicked()
        }
        ButtonZintra {
            objectName: "sensorDelete"
            text: qsTr("Delete")
            enabled: row.privileged
            onClicked: row.deleteClicked()
        }
    }
}
