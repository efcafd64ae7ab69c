import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The schedule of the edited route (route widget mode 11): arrival, stay and departure per
// waypoint. A departure is chosen no earlier than the arrival; the first one is the route's.
Rectangle {
    id: page

    readonly property var editor: typeof RoutesEditModel !== "undefined" ? RoutesEditModel : null
    property int pickedRow: -1
    signal requestWidgetMode(int mode)

    // Stay as days, hours and minutes, and back in seconds.
    function stayParts(seconds) {
        var s = Math.max(0, Math.floor(seconds / 60))
        return [Math.floor(s / 1440), Math.floor(s / 60) % 24, s % 60]
    }
    function openPicker(row) {
        pickedRow = row
        var earliest = row > 0 && editor ? Math.floor(editor.getEtaSeconds(row) / 60) * 60 : 0
        picker.earliest = earliest
        var start = new Date(Math.max(earliest * 1000, Date.now()))
        picker.date = start
        picker.open()
    }

    color: styles.sideWidget.colorBackground
    enabled: !editor || !editor.isBusy

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        RowLayout {
            Layout.fillWidth: true
            Repeater {
                model: [qsTr("№"), qsTr("WP NAME"), qsTr("ETA"), qsTr("STAY TIME"), qsTr("ETD")]
                delegate: LabelZintra { Layout.preferredWidth: [28, 100, 110, 150, 110][index] * sdkView.sf; text: modelData }
            }
        }
        ListViewZintra {
            id: table
            objectName: "scheduleTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.editor
            delegate: RowLayout {
                id: scheduleRow
                width: table.width
                readonly property int row: index
                readonly property var parts: page.stayParts(StayTimeRole)
                RouteTableCell { Layout.preferredWidth: 28 * sdkView.sf; text: indexRole }
                RouteTableCell { Layout.preferredWidth: 100 * sdkView.sf; text: nameRole !== "" ? nameRole : page.editor.getWpName(index) }
                RouteTableCell { objectName: "eta"; Layout.preferredWidth: 110 * sdkView.sf; text: EtaRole }
                RowLayout {
                    Layout.preferredWidth: 150 * sdkView.sf
                    spacing: 0
                    Repeater {
                        model: [qsTr("d"), qsTr("h"), qsTr("min")]
                        delegate: RouteTableCell {
                            objectName: "stay" + index
                            Layout.fillWidth: true
                            text: scheduleRow.parts[index] + " " + modelData
                            editable: true
                            validator: IntValidator { bottom: 0; top: index === 0 ? 99 : index === 1 ? 23 : 59 }
                            onAccepted: {
                                var p = scheduleRow.parts.slice()
                                p[index] = parseInt(text)
                                page.editor.wpDataNewValue([scheduleRow.row], "StayTimeRole", ((p[0] * 24 + p[1]) * 60 + p[2]) * 60)
                            }
                        }
                    }
                }
                RouteTableCell {
                    objectName: "etd"
                    Layout.preferredWidth: 110 * sdkView.sf
                    text: EtdRole
                    onClicked: if (index < table.count - 1) page.openPicker(index)
                }
            }
        }
        ButtonZintra { Layout.alignment: Qt.AlignRight; objectName: "back"; text: qsTr("Back"); onClicked: page.requestWidgetMode(1) }
    }

    // The date and time of a departure; minutes only.
    SimpleDialog {
        id: picker
        objectName: "etdPicker"
        property double earliest: 0
        property var date: new Date()
        title: qsTr("ETD")
        applyText: qsTr("OK")
        onCancel: close()
        onApply: {
            close()
            var chosen = new Date(dateField.text.replace(" ", "T"))
            var seconds = Math.floor(chosen.getTime() / 60000) * 60
            if (isFinite(seconds) && seconds >= earliest && page.editor)
                page.editor.wpDataNewValue([page.pickedRow], "EtdRole", seconds)
        }
        TextEditZintra {
            id: dateField
            objectName: "etdText"
            width: parent.width
            text: Qt.formatDateTime(picker.date, "yyyy-MM-dd hh:mm")
            inputMask: "9999-99-99 99:99"
        }
    }
}
