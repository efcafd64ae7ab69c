import QtQuick 2.15

// Label of a chosen range (190 wide): start, arrow, stop, with the times below when `isTime`.
// A click emits `clicked`; the view opens a range picker with it.
Item {
    id: root

    property bool isTime: false
    property string startDate: ""
    property string stopDate: ""
    property string startTime: "00:00"
    property string stopTime: "23:59"
    property real startSecondsSinceEpoch: 0
    property real stopSecondsSinceEpoch: 0
    signal clicked()

    function setRangeFromSeconds(start, stop) {
        var a = new Date(start * 1000), b = new Date(stop * 1000)
        startSecondsSinceEpoch = start
        stopSecondsSinceEpoch = stop
        startDate = Qt.formatDate(a, "dd.MM.yyyy")
        stopDate = Qt.formatDate(b, "dd.MM.yyyy")
        startTime = Qt.formatTime(a, "hh:mm")
        stopTime = Qt.formatTime(b, "hh:mm")
    }

    implicitWidth: 190 * sdkView.sf
    implicitHeight: (isTime ? 40 : 24) * sdkView.sf
    opacity: enabled ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 2 * sdkView.sf
        color: styles.bottomWidget.colorTextControlBackground
        border.width: area.containsMouse ? 1 : 0
        border.color: styles.bottomWidget.colorTextControlBorder
    }
    Column {
        anchors.left: parent.left
        anchors.leftMargin: 6 * sdkView.sf
        anchors.verticalCenter: parent.verticalCenter
        LabelZintra { objectName: "startDateLabel"; text: root.startDate }
        LabelZintra { visible: root.isTime; text: root.startTime }
    }
    Image {
        anchors.centerIn: parent
        width: 20 * sdkView.sf
        height: 14 * sdkView.sf
        fillMode: Image.PreserveAspectFit
        source: "qrc:/common/images/Components/" + styles.paletteString + "/fullArrowRight.png"
    }
    Column {
        anchors.right: parent.right
        anchors.rightMargin: 6 * sdkView.sf
        anchors.verticalCenter: parent.verticalCenter
        LabelZintra { objectName: "stopDateLabel"; text: root.stopDate }
        LabelZintra { visible: root.isTime; text: root.stopTime }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
