import QtQuick 2.15
import "qrc:/common/qml/Controls"

// On-screen messages over the chart: temporary ones (they expire) above the permanent lines.
Column {
    id: column
    property var messagesModel: null
    readonly property int temporaryCount: temporary.count
    readonly property int permanentCount: permanent.count

    spacing: Theme.spacing / 2

    Repeater {
        id: temporary
        model: column.messagesModel
        delegate: MessageLine { text: model.message; width: column.width }
    }
    Repeater {
        id: permanent
        model: column.messagesModel ? column.messagesModel.permanentMessages : []
        delegate: MessageLine { text: modelData; width: column.width; permanent: true }
    }
}
