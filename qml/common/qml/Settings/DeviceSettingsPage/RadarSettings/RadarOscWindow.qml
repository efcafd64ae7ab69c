import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The oscillogram of the radar being edited: the video samples, or those of the RPU input, drawn
// as a trace; a refresh asks the radar for new samples.
PageFrame {
    id: page
    objectName: "radarOscWindow"
    title: qsTr("Oscillogram")
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property bool rpu: false
    property var samples: []

    function reload() {
        var data = model ? (rpu ? model.getOscillogrammRPU() : model.getOscillogramm()) : undefined
        samples = Array.isArray(data) ? data : []
        trace.requestPaint()
    }
    function update() {
        if (model)
            model.setSetting(rpu ? RadarSettings.OscillogramUpdateRPU : RadarSettings.OscillogramUpdate, true)
    }

    Component.onCompleted: reload()
    Connections {
        target: page.model
        function onSettingSaved(radarId, radarEn, value) {
            if (radarEn === RadarSettings.OscillogramData || radarEn === RadarSettings.OscillogramDataRPU)
                page.reload()
        }
        function onInfoChanged(radarId, key, value) {
            if (key === RadarSettings.OscillogramData || key === RadarSettings.OscillogramDataRPU)
                page.reload()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing
        RowLayout {
            spacing: styles.spacing
            CheckBoxZintra {
                objectName: "oscRpuBox"
                text: qsTr("RPU input")
                checked: page.rpu
                onClicked: {
                    page.rpu = !page.rpu
                    page.reload()
                }
            }
            ButtonZintra {
                objectName: "oscUpdateButton"
                text: qsTr("Update")
                onClicked: page.update()
            }
            LabelZintra {
                text: page.samples.length > 0 ? qsTr("%1 samples").arg(page.samples.length) : qsTr("No samples")
            }
        }
        Canvas {
            id: trace
            objectName: "oscTrace"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                var n = page.samples.length
                if (n < 2)
                    return
                var top = 1
                for (var i = 0; i < n; ++i)
                    top = Math.max(top, Number(page.samples[i]) || 0)
                ctx.strokeStyle = styles.controls.colorText
                ctx.beginPath()
                for (var j = 0; j < n; ++j) {
                    var x = j * width / (n - 1)
                    var y = height - (Number(page.samples[j]) || 0) * height / top
                    if (j === 0)
                        ctx.moveTo(x, y)
                    else
                        ctx.lineTo(x, y)
                }
                ctx.stroke()
            }
        }
    }
}
