import QtQuick 2.15
import QtQuick.Controls 2.15

// Stands in for the manual-updates page of the bottom panel: the object pages on a stack, the
// class dictionary first.
StackView {
    id: stack
    objectName: "manualUpdatesStack"
    initialItem: "qrc:/common/qml/ManualUpdates/ManUpdDictionary.qml"

    function openEditor() { push("qrc:/common/qml/ManualUpdates/ManUpdEditPage.qml") }
}
