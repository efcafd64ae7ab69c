import QtQuick 2.15

// "confirmed" or "error" picture of the palette.
Rectangle {
    id: root

    property bool confirmed: false

    implicitWidth: 24 * sdkView.sf
    implicitHeight: 24 * sdkView.sf
    color: "transparent"

    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        source: "qrc:/common/images/Settings/" + styles.paletteString + "/"
                + (root.confirmed ? "confirmed.png" : "error.png")
    }
}
