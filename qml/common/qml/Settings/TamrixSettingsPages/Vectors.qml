import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Own ship's vectors, past track and outline on the chart.
PageFrame {
    id: page
    title: qsTr("Vectors")
    readonly property var chart: (typeof Settings !== "undefined" && Settings) ? Settings.Chart : null

    // The choices of a key, seconds in the file, offered in minutes.
    function minutes(key) {
        var limits = chart ? chart.limits(key) : null
        var seconds = limits && limits.choices ? limits.choices : []
        var out = []
        for (var i = 0; i < seconds.length; ++i)
            out.push({ text: seconds[i] === 0 ? qsTr("Off") : seconds[i] / 60 + " " + qsTr("min"), value: seconds[i] })
        return out
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            LabelZintra { text: qsTr("Vectors"); font.bold: true }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("True vector (over ground)")
                target: page.chart; key: ChartSettings.OWNSHIP_VELOCITY_VECTOR_OVER_GROUND
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Relative vector")
                target: page.chart; key: ChartSettings.OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER
            }
            SettingChoice {
                objectName: "vectorLength"
                Layout.fillWidth: true
                label: qsTr("Vector length")
                target: page.chart; key: ChartSettings.OWNSHIP_VELOCITY_VECTOR_LENGTH
                choices: page.minutes(ChartSettings.OWNSHIP_VELOCITY_VECTOR_LENGTH)
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Time marks")
                target: page.chart; key: ChartSettings.OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP
                choices: page.minutes(ChartSettings.OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP)
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Path predictor")
                target: page.chart; key: ChartSettings.OWNSHIP_PATH_PREDICTOR
            }

            LabelZintra { text: qsTr("Past track"); font.bold: true }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Past track")
                target: page.chart; key: ChartSettings.OWNSHIP_PAST_TRACK
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Track length")
                target: page.chart; key: ChartSettings.OWNSHIP_PAST_TRACK_LENGTH
                choices: page.minutes(ChartSettings.OWNSHIP_PAST_TRACK_LENGTH)
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Time labels")
                target: page.chart; key: ChartSettings.OWNSHIP_PAST_TRACK_TIME_LABELS
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Label interval")
                target: page.chart; key: ChartSettings.OWNSHIP_PAST_TRACK_TIME_LABELS_STEP
                choices: page.minutes(ChartSettings.OWNSHIP_PAST_TRACK_TIME_LABELS_STEP)
            }

            LabelZintra { text: qsTr("Own ship"); font.bold: true }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("True-scale outline")
                target: page.chart; key: ChartSettings.OWNSHIP_TRUE_SCALE_OUTLINE
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Heading line")
                target: page.chart; key: ChartSettings.OWNSHIP_HDG_LINE
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Auxiliary heading line")
                target: page.chart; key: ChartSettings.OWNSHIP_AUX_HDG_LINE
            }
        }
    }
}
