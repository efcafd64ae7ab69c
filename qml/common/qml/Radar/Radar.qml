import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The radar page of the bottom panel: one tile per radar with its controls. The radar picture
// is the radar component's; none is drawn here.
PageFrame {
    id: page
    objectName: "radarPage"
    title: qsTr("Radar")
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property var names: model ? model.getRadarsNames() : []

    function askCurrent(row) {
        // Another radar in use is replaced only when the officer confirms.
        if (model.currentRadarIndex >= 0 && model.currentRadarIndex !== row) {
            confirm.row = row
            confirm.open()
        } else {
            model.setCurrentRadarIndex(row)
        }
    }

    Connections {
        target: page.model
        function onRadarsListChanged() { page.names = page.model.getRadarsNames() }
    }

    LabelZintra {
        objectName: "noRadars"
        visible: page.names.length === 0
        text: qsTr("No radar connected")
    }
    GridLayout {
        anchors.fill: parent
        columns: Math.max(1, Math.min(page.names.length, 2))
        columnSpacing: styles.spacing
        rowSpacing: styles.spacing
        Repeater {
            model: page.names
            delegate: RadarViewDelegate {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radarId: index
                name: modelData
                onUseAsked: page.askCurrent(index)
            }
        }
    }

    SimpleDialog {
        id: confirm
        objectName: "replaceRadarDialog"
        property int row: -1
        title: qsTr("Another radar is in use. Use radar \"%1\"?").arg(page.names[row] || "")
        onApply: {
            close()
            page.model.setCurrentRadarIndex(row)
        }
        onCancel: close()
    }
}
