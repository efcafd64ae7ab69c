import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// One family of radar parameters with an editor per value type: a drop-down for an index into
// its list, a switch for a bool, a spin box for a number, a field for a text; anything else
// (a list, a report) is shown as text. Each entry of `params`: {key, label} and optionally
// list (the key of its choices, from the global entry unless perRadar), from, to, decimals,
// step or presentation (the key of a [step, decimals, from, to] list the radar sends), readOnly,
// kind ("bool", "number", "text", "choice" where the value may be missing; "command", sent
// with no value).
ColumnLayout {
    id: family
    objectName: "radarParameterList"
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    // The radar whose values are shown; -2 the radar in use.
    property int radarId: -2
    property var params: []
    property bool editable: true
    // Counts the model's changes: every row reads again.
    property int revision: 0

    spacing: styles.spacing

    function read(key) {
        if (!model)
            return undefined
        return radarId === -2 ? model.getSetting(key) : model.getSetting(radarId, key)
    }
    function write(key, value) {
        if (!model || !editable)
            return
        if (radarId === -2)
            model.setSetting(key, value)
        else
            model.setSetting(radarId, key, value)
    }
    function choices(entry) {
        if (!model || entry.list === undefined)
            return []
        var list = entry.perRadar ? read(entry.list) : model.getConfigs(entry.list)
        return list ? list : []
    }
    function kindOf(entry, value) {
        if (entry.kind !== undefined)
            return entry.kind
        if (entry.list !== undefined)
            return "choice"
        if (typeof value === "boolean")
            return "bool"
        if (typeof value === "number")
            return "number"
        if (typeof value === "string")
            return "text"
        return "shown"
    }
    function shown(value) {
        if (value === undefined || value === null)
            return qsTr("N/D")
        if (Array.isArray(value))
            return value.join(", ")
        return String(value)
    }

    Connections {
        target: family.model
        function onSettingSaved(radarId, radarEn, value) { family.revision++ }
        function onInfoChanged(radarId, key, value) { family.revision++ }
        function onRadarsListChanged() { family.revision++ }
        function onCurrentRadarIndexChanged(currentRadarIndex) { family.revision++ }
    }

    Repeater {
        model: family.params
        delegate: RowLayout {
            id: row
            readonly property var entry: modelData
            readonly property var value: (family.revision, family.read(entry.key))
            readonly property string kind: family.kindOf(entry, value)
            readonly property bool editable: family.editable && !entry.readOnly
            objectName: "radarParameter" + entry.key
            Layout.fillWidth: true
            spacing: styles.spacing

            LabelZintra {
                text: row.entry.label
                Layout.preferredWidth: 180 * sdkView.sf
                elide: Text.ElideRight
            }
            Loader {
                Layout.fillWidth: true
                sourceComponent: row.kind === "choice" ? choiceEditor
                               : row.kind === "bool" ? boolEditor
                               : row.kind === "number" ? numberEditor
                               : row.kind === "text" ? textEditor
                               : row.kind === "command" ? commandButton : shownValue
            }
            Component {
                id: choiceEditor
                ComboBoxZintra {
                    objectName: "parameterChoice"
                    enabled: row.editable
                    model: (family.revision, family.choices(row.entry))
                    currentIndex: row.value === undefined ? -1 : Number(row.value)
                    onActivated: function (index) { family.write(row.entry.key, index) }
                }
            }
            Component {
                id: boolEditor
                SwitchZintra {
                    objectName: "parameterSwitch"
                    enabled: row.editable
                    active: Boolean(row.value)
                    onClicked: family.write(row.entry.key, !active)
                }
            }
            Component {
                id: commandButton
                ButtonZintra {
                    objectName: "parameterCommand"
                    enabled: row.editable
                    text: row.entry.label
                    onClicked: family.write(row.entry.key, null)
                }
            }
            Component {
                id: numberEditor
                SpinBoxZintra {
                    objectName: "parameterNumber"
                    // [step, decimals, from, to] when the radar says how the value is edited.
                    readonly property var presentation: row.entry.presentation !== undefined && family.model
                                                        ? (family.revision, family.model.getSetting(row.entry.presentation))
                                                        : null
                    readonly property bool presented: Array.isArray(presentation) && presentation.length === 4
                    enabled: row.editable
                    from: presented ? presentation[2] : row.entry.from !== undefined ? row.entry.from : 0
                    to: presented ? presentation[3] : row.entry.to !== undefined ? row.entry.to : 100
                    decimals: presented ? presentation[1] : row.entry.decimals !== undefined ? row.entry.decimals : 0
                    step: presented ? presentation[0] : row.entry.step !== undefined ? row.entry.step : 1
                    value: row.value === undefined ? from : Number(row.value)
                    onValueModified: family.write(row.entry.key, decimals > 0 ? value : Math.round(value))
                }
            }
            Component {
                id: textEditor
                TextEditZintra {
                    objectName: "parameterText"
                    enabled: row.editable
                    text: row.value === undefined ? "" : String(row.value)
                    onEditingFinished: if (text !== String(row.value)) family.write(row.entry.key, text)
                }
            }
            Component {
                id: shownValue
                LabelZintra {
                    text: family.shown(row.value)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
