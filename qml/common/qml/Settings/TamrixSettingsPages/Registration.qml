import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Own ship's registration as its AIS transponder sends it: the navigational status and the
// ship type, from the engine's vessel dictionary.
PageFrame {
    id: page
    objectName: "Registration"
    title: qsTr("Registration")

    readonly property var vessel: (typeof Settings !== "undefined" && Settings) ? Settings.Vessel : null
    readonly property var ais: typeof AisModel !== "undefined" ? AisModel : null
    // Codes 0, 1, 2 ... up to 19, until the first without a text.
    readonly property var statusChoices: {
        var list = []
        for (var code = 0; ais && code < 20; ++code) {
            var text = ais.getNavigationalStatusString(code)
            if (text === "")
                break
            list.push({ text: code + " " + text, value: code })
        }
        return list
    }
    readonly property var typeChoices: {
        var types = ais ? ais.getVisibleShipTypes() : ({})
        var list = []
        for (var key in types)
            list.push({ text: key + " " + types[key], value: Number(key) })
        list.sort(function(a, b) { return a.value - b.value })
        return list
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: styles.spacing

        SettingChoice {
            objectName: "navigationStatus"
            Layout.fillWidth: true
            label: qsTr("Navigational status")
            target: page.vessel; key: VesselSettings.NAVIGATION_STATUS
            choices: page.statusChoices
        }
        SettingChoice {
            objectName: "shipType"
            Layout.fillWidth: true
            label: qsTr("Ship type")
            target: page.vessel; key: VesselSettings.SHIP_TYPE
            choices: page.typeChoices
        }
    }
}
