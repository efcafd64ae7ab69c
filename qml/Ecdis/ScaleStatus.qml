import QtQuick 2.15
import "qrc:/common/qml/Components"

// What the chart beside the scale selector really is: the overscale factor, a larger scale
// that is available, and the cell in use (unofficial, or none at all).
Column {
    id: scaleStatus

    // The status indicators (SystemStatusModel), or null.
    property var status: null

    readonly property string overscaleText: status && status.overScaledInfo !== "" ? "X" + status.overScaledInfo : ""
    readonly property string betterScaleText: status && status.isBetterScaleAvailableInfo !== ""
                                              ? tr("Larger scale avbl") : ""
    readonly property string cellText: {
        if (!status)
            return ""
        if (status.encInUse === "")
            return tr("No ENC")
        return status.isEncUnderOwnshipOfficial ? status.encInUse : status.encInUse + " " + tr("Unofficial ENC")
    }

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::Gui", text)
    }

    // One line: shown while it has a text.
    component Line: Rectangle {
        property alias text: label.text
        property alias textColor: label.color
        visible: text !== ""
        anchors.right: parent.right
        width: label.implicitWidth + 8 * sdkView.sf
        height: label.implicitHeight + 4 * sdkView.sf
        radius: styles.radius
        color: styles.comboboxScale.colorBackground
        border.width: styles.borderWidth
        border.color: styles.comboboxScale.colorBorder
        LabelZintra {
            id: label
            anchors.centerIn: parent
            color: styles.comboboxScale.colorText
        }
    }

    spacing: 2 * sdkView.sf

    Line {
        objectName: "overscaleLabel"
        text: scaleStatus.overscaleText
    }
    Line {
        objectName: "betterScaleLabel"
        text: scaleStatus.betterScaleText
    }
    Line {
        objectName: "cellLabel"
        text: scaleStatus.cellText
        textColor: styles.comboboxScale.colorTextEncInUse
    }
}
