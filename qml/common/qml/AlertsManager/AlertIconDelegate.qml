import QtQuick 2.15

// The icon cell of the alert tables. `value` is the alert's code: the priority digit (0 caution,
// 1 warning, 2 alarm, 3 emergency), the state digit (0 normal, 1 responsibility transferred,
// 2 acknowledged, 3 rectified, 4 silenced, 5 unacknowledged), then perhaps an acknowledgement
// digit. A code it does not know shows no picture.
Item {
    id: cell

    property var value: ""
    readonly property string code: value !== undefined && value !== null ? String(value) : ""
    readonly property bool known: /^[0-3][0-5]/.test(code)
    readonly property string folder: ["day/", "dusk/", "night/"][Math.max(0, Math.min(2, sdkView.palette))]

    implicitWidth: 30 * sdkView.sf
    implicitHeight: 24 * sdkView.sf

    Image {
        objectName: "alertIcon"
        anchors.centerIn: parent
        height: Math.min(parent.height, 24 * sdkView.sf)
        width: height
        fillMode: Image.PreserveAspectFit
        visible: cell.known
        source: cell.known ? "qrc:/common/images/AlertsList/" + cell.folder + cell.code.charAt(0) + "_"
                             + cell.code.charAt(1) + ".png"
                           : ""
    }
}
