import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The edited route's check settings (route widget mode 5): the CATZOC used where the chart's zone
// of confidence is worse than 2, the minimum distance to hazards, the expected position error
// and the hazard classes the check looks for.
Rectangle {
    id: page

    readonly property var editor: typeof RoutesEditModel !== "undefined" ? RoutesEditModel : null
    readonly property var classes: [
        [100, qsTr("Navigational hazards")], [200, qsTr("Areas with special conditions")],
        [201, qsTr("Anchorage area")], [202, qsTr("Caution area")], [203, qsTr("Military practice area")],
        [204, qsTr("Marine farm/culture")], [205, qsTr("Sea-plane landing area")],
        [206, qsTr("Inshore traffic zone")], [207, qsTr("Offshore production area")],
        [208, qsTr("Restricted area")], [209, qsTr("Area to be avoided")],
        [210, qsTr("Particularly sensitive sea area")], [211, qsTr("Submarine transit lane")],
        [212, qsTr("Traffic separation zone")], [300, qsTr("Safety contour")],
        [400, qsTr("User defined areas with special conditions")], [401, qsTr("Information areas")],
        [402, qsTr("Protected areas")], [403, qsTr("Ship routing systems and ferry routes")],
        [404, qsTr("Miscellaneous")]]
    property var settings: ({})
    signal requestWidgetMode(int mode)

    function load() {
        settings = editor && editor.isEditing() ? editor.getRouteCheckSettings() : ({})
    }
    function checked(number) {
        var v = settings[String(number)]
        return v === undefined ? true : v
    }
    function toggle(number) {
        var copy = Object.assign({}, settings)
        copy[String(number)] = !checked(number)
        settings = copy
    }
    function apply() {
        if (!editor)
            return
        var map = {}
        for (var i = 0; i < classes.length; ++i)
            map[String(classes[i][0])] = checked(classes[i][0])
        editor.setRouteCheckSettings(catzoc.value, minDist.value, skp.value, buoys.checked && checked(100), map)
        requestWidgetMode(1)
    }

    color: styles.sideWidget.colorBackground
    Component.onCompleted: load()
    onVisibleChanged: if (visible) load()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        GridLayout {
            columns: 2
            LabelZintra { text: qsTr("CATZOC, m") }
            SpinBoxZintra { id: catzoc; objectName: "catzoc"; decimals: 0; from: 0; to: 999; value: page.settings.CATZOC || 0 }
            LabelZintra {
                Layout.columnSpan: 2
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 10 * sdkView.sf
                text: qsTr("The position uncertainty of relief forms is read from the chart near the waypoints; where the encoded CATZOC value is greater than 2 (an uncertainty above 20 m) this value is used.")
            }
            LabelZintra { text: qsTr("Minimum distance to hazards, m") }
            SpinBoxZintra { id: minDist; objectName: "minDist"; decimals: 0; from: 0; to: 9260; value: page.settings.MINIMUM_DISTANCE || 0 }
            LabelZintra { text: qsTr("Position error (SKP), m") }
            SpinBoxZintra { id: skp; objectName: "skp"; decimals: 1; from: 0; to: 99.9; value: page.settings.SKP || 0 }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: classList.implicitHeight
            ColumnLayout {
                id: classList
                width: parent.width
                Repeater {
                    model: page.classes
                    delegate: CheckBoxZintra {
                        objectName: "class" + modelData[0]
                        text: modelData[1]
                        checked: page.checked(modelData[0])
                        onClicked: page.toggle(modelData[0])
                    }
                }
                CheckBoxZintra {
                    id: buoys
                    objectName: "buoys"
                    text: qsTr("Safe Water Buoys")
                    enabled: page.checked(100)
                    checked: page.settings.IS_NEED_BOUY_CHECK === undefined ? true : page.settings.IS_NEED_BOUY_CHECK
                    onClicked: checked = !checked
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra { objectName: "apply"; text: qsTr("Apply"); enabled: !!page.editor && page.editor.isEditing(); onClicked: page.apply() }
            ButtonZintra { objectName: "back"; text: qsTr("Back"); onClicked: page.requestWidgetMode(1) }
        }
    }
}
