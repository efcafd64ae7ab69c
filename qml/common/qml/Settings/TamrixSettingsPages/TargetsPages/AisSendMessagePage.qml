import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// Writes one AIS text message: broadcast or to the chosen MMSI, on a channel, safety-related or
// not, with or without an acknowledgement. The field takes what the AIS unit can send.
Rectangle {
    id: page
    objectName: "AisSendMessagePage"

    readonly property var messages: typeof AisMessagesModel !== "undefined" ? AisMessagesModel : null
    readonly property bool addressed: messages ? messages.isAddresedMessage : false
    readonly property int maxLength: 150
    signal closed()

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function send() {
        if (!messages)
            return false
        var sent = messages.sendMessage({
            "aisChanel": channel.currentIndex,
            "isBroadcast": !page.addressed,
            "isSrm": srm.checked,
            "isAckRequired": page.addressed && ack.checked,
            "text": textField.text
        })
        if (sent)
            textField.text = ""
        return sent
    }

    color: styles.bottomWidget.colorBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing

        RowLayout {
            spacing: styles.spacing
            CheckBoxZintra {
                objectName: "addressedBox"
                text: page.tr("Addressed")
                checked: page.addressed
                onClicked: if (page.messages) page.messages.setIsAddresedMessage(checked)
            }
            TextEditZintra {
                objectName: "mmsiField"
                enabled: page.addressed
                placeholderText: "MMSI"
                validator: IntValidator { bottom: 0; top: 999999999 }
                text: page.messages && page.messages.addresedMmsi ? String(page.messages.addresedMmsi) : ""
                onEditingFinished: if (page.messages) page.messages.setAddresedMmsi(parseInt(text) || 0)
            }
            LabelZintra {
                objectName: "addresseeName"
                textFormat: Text.PlainText
                text: page.addressed && page.messages && page.messages.addresedMmsi
                      ? page.messages.getNameByMmsi(page.messages.addresedMmsi) : ""
            }
        }
        RowLayout {
            spacing: styles.spacing
            LabelZintra { text: page.tr("Channel") }
            ComboBoxZintra {
                id: channel
                objectName: "channelBox"
                model: [page.tr("None"), "A", "B", "A+B"]
                currentIndex: 3
            }
            CheckBoxZintra { id: srm; objectName: "srmBox"; text: page.tr("Safety related") }
            CheckBoxZintra { id: ack; objectName: "ackBox"; visible: page.addressed; text: page.tr("Acknowledgement") }
        }
        TextEditZintra {
            id: textField
            objectName: "messageField"
            Layout.fillWidth: true
            maximumLength: page.maxLength
            // Upper-case Latin letters, digits, blank and the marks the AIS alphabet holds.
            validator: RegExpValidator { regExp: /[A-Z0-9 \-_#$%&@+*\[\]()<>\\\/'"!?^;:=,.]*/ }
            onTextEdited: {
                var upper = text.toUpperCase()
                if (upper !== text)
                    text = upper
            }
        }
        LabelZintra {
            objectName: "lengthLabel"
            text: textField.text.length + " / " + page.maxLength
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "sendButton"
                text: page.tr("Send")
                enabled: textField.text.length > 0
                onClicked: page.send()
            }
            ButtonZintra {
                objectName: "closeSendButton"
                text: page.tr("Close")
                onClicked: page.closed()
            }
        }
    }

    ShowInfoZintra {
        objectName: "aisSendInfo"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        target: page.messages
    }
}
