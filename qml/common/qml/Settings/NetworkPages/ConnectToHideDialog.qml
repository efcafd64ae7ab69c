import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// A hidden network: the device, the SSID typed in, the security and its password.
SimpleDialog {
    id: dialog
    objectName: "connectToHideDialog"
    title: qsTr("Connect to a hidden network")
    applyText: qsTr("Connect")
    applyEnabled: deviceBox.currentIndex >= 0 && ssid.text.length > 0
                  && (security.currentIndex === 0 || password.text.length > 0)

    property var model: null

    GridLayout {
        columns: 2
        columnSpacing: styles.margin
        rowSpacing: styles.spacing / 2
        LabelZintra { text: qsTr("Device") }
        ComboBoxZintra {
            id: deviceBox
            objectName: "hiddenDevice"
            model: dialog.model
            textRole: "NameRole"
            // The devices come as NetworkManager answers: the first is chosen once there is one.
            onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0
        }
        LabelZintra { text: qsTr("SSID") }
        TextEditZintra {
            id: ssid
            objectName: "hiddenSsid"
            Layout.preferredWidth: styles.fieldWidth * 1.5
        }
        LabelZintra { text: qsTr("Security") }
        ComboBoxZintra {
            id: security
            objectName: "hiddenSecurity"
            model: [qsTr("No"), qsTr("WPA/WPA2 Personal")]
        }
        LabelZintra { text: qsTr("Password"); visible: password.visible }
        TextEditZintra {
            id: password
            objectName: "hiddenPassword"
            Layout.preferredWidth: styles.fieldWidth * 1.5
            visible: security.currentIndex !== 0
            echoMode: TextInput.Password
        }
    }
    onApply: {
        close()
        model.connectAp(deviceBox.currentText, ssid.text, password.text, security.currentIndex !== 0, true)
    }
    onCancel: close()
}
