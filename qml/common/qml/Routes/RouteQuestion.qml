import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// A question over the page with its own answer button and "Cancel"; extra items go below the text.
Rectangle {
    id: question

    property string text: ""
    property string acceptText: qsTr("OK")
    default property alias content: extra.data
    signal accepted()

    visible: false
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width : 300, 320 * sdkView.sf)
    height: layout.implicitHeight + 2 * styles.padding
    color: styles.sideWidget.colorBackground
    border.color: styles.controls.colorBorder
    z: 10

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: styles.padding
        LabelZintra { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: question.text }
        ColumnLayout { id: extra; Layout.fillWidth: true }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra {
                objectName: "accept"
                text: question.acceptText
                onClicked: { question.visible = false; question.accepted() }
            }
            ButtonZintra { objectName: "reject"; text: qsTr("Cancel"); onClicked: question.visible = false }
        }
    }
}
