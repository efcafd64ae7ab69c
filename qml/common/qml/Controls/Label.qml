import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.Label {
    property bool dim: false
    color: dim ? Theme.textDim : Theme.text
    font.pixelSize: Theme.fontSize
    verticalAlignment: Text.AlignVCenter
    opacity: enabled ? 1 : Theme.disabledOpacity
}
