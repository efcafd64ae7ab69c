import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Every sensor the sensor manager has configured, by type, with its switch, editor and
// deletion (with service privileges), the misclosures of standby sources and adding a sensor.
PageFrame {
    id: page
    objectName: "devicesListPage"
    title: qsTr("Sensors")

    readonly property var sensors: typeof SensorsSettings !== "undefined" ? SensorsSettings : null
    readonly property var gui: typeof Gui !== "undefined" ? Gui : null
    readonly property bool privileged: gui ? gui.isAdminPrivilegesEnabled : false
    // The last misclosure values per sensor id.
    property var misclosures: ({})
    // The types offered for adding, in the order of the model's last answer.
    property var offered: []

    HelpMethods { id: units }

    function askDelete(row, name) {
        deleteDialog.row = row
        deleteDialog.name = name
        deleteDialog.open()
    }
    function add(index) {
        if (!sensors || index < 0)
            return
        if (sensors.canAddSpecificDevice(index))
            sensors.addDevice(index)
        else
            singleDialog.show(offered[index])
    }
    function refreshOffered() {
        offered = sensors ? sensors.getAvailableDevices() : []
    }

    Component.onCompleted: refreshOffered()

    Connections {
        target: page.sensors
        function onSensorDiscrepancyChanged(id, value) {
            var all = Object.assign({}, page.misclosures)
            all[id] = value
            page.misclosures = all
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ListViewZintra {
            id: list
            objectName: "sensorsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: styles.spacing / 2
            model: page.sensors
            section.property: "typeRole"
            section.delegate: BarLabelZintra {
                objectName: "sensorSection"
                width: list.width - listBar.room
                height: styles.headerHeight
                text: page.sensors ? page.sensors.getSensorTypeText(Number(section)) : ""
            }
            delegate: DeviceDelegate {
                width: list.width - listBar.room
                privileged: page.privileged
                misclosure: page.misclosures[idRole]
                help: units
                onSwitchClicked: page.sensors.switchSensor(index)
                onEditClicked: page.sensors.editDevice(index)
                onDeleteClicked: page.askDelete(index, nameRole)
                onMisclosureClicked: page.sensors.showDiscrepancySensorId =
                                     page.sensors.showDiscrepancySensorId === idRole ? "" : idRole
            }
            Q.ScrollBar.vertical: ScrollBarZintra { id: listBar }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: styles.spacing
            LabelZintra { text: qsTr("Add sensor") + ":" }
            ComboBoxZintra {
                id: addBox
                objectName: "addSensor"
                enabled: page.privileged
                model: page.offered
                currentIndex: -1
                // A choice adds at once; the box names no type of its own.
                displayText: qsTr("Choose a type")
                onActivated: {
                    page.add(index)
                    currentIndex = -1
                }
                onPressedChanged: if (pressed) page.refreshOffered()
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "privileges"
                text: page.privileged ? qsTr("Cancel privileges") : qsTr("Service privileges")
                onClicked: {
                    if (page.privileged)
                        page.gui.setIsAdminPrivilegesEnabled(false)
                    else
                        page.gui.openWidget("adminPassDialog")
                }
            }
        }
    }

    SimpleDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property int row: -1
        property string name: ""
        title: qsTr("Delete sensor ") + name + "?"
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.sensors.deleteSensor(row)
        }
        onCancel: close()
    }

    InfoDialog {
        id: singleDialog
        objectName: "singleInstanceDialog"
        property string typeText: ""
        function show(text) {
            typeText = text
            open()
        }
        title: qsTr("Only one sensor of this type is allowed, witch type is ") + "\"" + typeText + "\"."
        onApply: close()
    }
}
