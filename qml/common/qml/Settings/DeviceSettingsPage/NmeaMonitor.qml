import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The edited sensor's traffic: each sentence as the host handled it, the latest sentence per
// kind, or the raw bytes; one view at a time, frozen with "Stop".
GroupFrame {
    id: monitor
    objectName: "nmeaMonitor"
    title: qsTr("NMEA monitor")

    // Its own size, not its content's, so that the editor's layout settles.
    implicitWidth: 2 * styles.fieldWidth
    implicitHeight: styles.fieldWidth

    property var sensors: null
    // 0 as is, 1 sorted, 2 raw.
    property int view: 0
    property bool frozen: false
    property var lines: []
    readonly property var viewNames: [qsTr("As is"), qsTr("Sorted"), qsTr("Raw")]

    function fetch() {
        if (!sensors || frozen)
            return
        lines = view === 0 ? sensors.getFormatedMonitor()
                           : view === 1 ? sensors.getSortMonitor() : sensors.getRawMonitor()
        linesView.positionViewAtEnd()
    }
    function nextView() {
        view = (view + 1) % 3
        fetch()
    }

    onViewChanged: fetch()
    onFrozenChanged: fetch()
    Component.onCompleted: fetch()

    Connections {
        target: monitor.sensors
        function onMonitorFormatedChanged() { if (monitor.view === 0) monitor.fetch() }
        function onMonitorSortChanged() { if (monitor.view === 1) monitor.fetch() }
        function onMonitorRawChanged() { if (monitor.view === 2) monitor.fetch() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing / 2
        RowLayout {
            spacing: styles.spacing
            LabelZintra {
                objectName: "monitorView"
                text: monitor.viewNames[monitor.view]
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "monitorNextView"
                text: monitor.viewNames[(monitor.view + 1) % 3]
                onClicked: monitor.nextView()
            }
            ButtonZintra {
                objectName: "monitorStop"
                text: monitor.frozen ? qsTr("Start") : qsTr("Stop")
                onClicked: monitor.frozen = !monitor.frozen
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: styles.bottomWidget.colorTextControlBackground
            radius: styles.radius
            ListViewZintra {
                id: linesView
                objectName: "monitorLines"
                anchors.fill: parent
                anchors.margins: styles.padding / 2
                clip: true
                model: monitor.lines
                delegate: Text {
                    width: linesView.width - linesBar.room
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.family: fontDroid.name
                    font.pixelSize: styles.smallFontSize
                    color: styles.bottomWidget.colorTextControlText
                    text: modelData
                }
                Q.ScrollBar.vertical: ScrollBarZintra { id: linesBar }
            }
        }
    }
}
