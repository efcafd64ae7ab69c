import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

// A centred modal dialog with house-styled title and buttons. Set `standardButtons` as usual.
Q.Dialog {
    id: dialog
    modal: true
    anchors.centerIn: Q.Overlay.overlay
    padding: Theme.margin
    font.pixelSize: Theme.fontSize
    closePolicy: Q.Popup.CloseOnEscape

    header: Rectangle {
        visible: dialog.title !== ""
        implicitHeight: visible ? Theme.headerHeight : 0
        color: Theme.header
        Text {
            anchors.fill: parent
            anchors.leftMargin: Theme.margin
            anchors.rightMargin: Theme.margin
            text: dialog.title
            font.pixelSize: Theme.titleFontSize
            font.bold: true
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
    footer: Q.DialogButtonBox {
        visible: count > 0
        alignment: Qt.AlignRight
        spacing: Theme.spacing
        padding: Theme.margin
        background: Rectangle { color: Theme.panel }
        delegate: Button {
            accent: Q.DialogButtonBox.buttonRole === Q.DialogButtonBox.AcceptRole
                    || Q.DialogButtonBox.buttonRole === Q.DialogButtonBox.YesRole
        }
    }
    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: Theme.borderWidth
        border.color: Theme.border
    }
    Q.Overlay.modal: Rectangle { color: Theme.modalShade }
}
