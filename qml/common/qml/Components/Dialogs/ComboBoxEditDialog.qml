import QtQuick 2.15

// A choice from a list with a text field under it.
ComboBoxDialog {
    readonly property int comboCurrentIndex: currentIndex
    readonly property string comboDisplayText: currentText

    showEditField: true
}
