import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// The pages of a paged table: back, the page typed in (clamped to the pages there are), the
// count, forward. The model has `currPageNumb`, `totalPages` and `setCurrPageNumb`.
Row {
    id: control

    property var model: null
    readonly property int current: model ? model.currPageNumb : 0
    readonly property int total: model ? model.totalPages : 0

    // A typed page (from 1) as the model's page (from 0), within the pages there are.
    function pageOf(typed) {
        var page = parseInt(typed, 10)
        if (isNaN(page))
            page = current + 1
        return Math.max(0, Math.min(page - 1, total - 1))
    }
    function go(page) {
        if (model)
            model.setCurrPageNumb(page)
    }

    spacing: 6 * sdkView.sf

    ButtonZintra {
        objectName: "previousPage"
        text: "<"
        width: 32 * sdkView.sf
        enabled: control.current !== 0
        onClicked: control.go(control.current - 1)
    }
    TextEditZintra {
        id: pageField
        objectName: "pageField"
        anchors.verticalCenter: parent.verticalCenter
        width: 48 * sdkView.sf
        horizontalAlignment: TextInput.AlignHCenter
        text: String(control.current + 1)
        maximumLength: Math.max(1, String(control.total).length)
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        inputMethodHints: Qt.ImhDigitsOnly
        onEditingFinished: {
            control.go(control.pageOf(text))
            text = Qt.binding(function() { return String(control.current + 1) })
        }
    }
    LabelZintra {
        objectName: "pageCount"
        anchors.verticalCenter: parent.verticalCenter
        text: "/" + control.total
    }
    ButtonZintra {
        objectName: "nextPage"
        text: ">"
        width: 32 * sdkView.sf
        enabled: control.current + 1 !== control.total
        onClicked: control.go(control.current + 1)
    }
}
