import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// The node opened: its attributes, or the text, picture or tidal panel of one attribute.
Item {
    id: root
    objectName: "extendedInfoPage"

    readonly property var table: typeof ObjectTableModel !== "undefined" ? ObjectTableModel : null
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var pages: ["ObjectInfoAttributes.qml", "ObjectInfoText.qml", "ObjectInfoPicture.qml",
        "ObjectInfoPanelValues.qml"]
    // The texts the stored encoding may hold.
    readonly property var encodings: {
        var row = ecs ? ecs.limits(EcsSettings.SYSTEM_USING_CODE) : null
        return row && row.words && row.words.length > 0 ? row.words : ["Auto"]
    }
    readonly property int mode: table ? table.mode : 0

    Row {
        id: encodingRow
        visible: root.mode === 1
        height: visible ? implicitHeight : 0
        spacing: styles.spacing
        LabelZintra {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("korvel::ecs::gui::ObjInfoTableModel", "Encoding")
        }
        ComboBoxZintra {
            id: encoding
            objectName: "encodingBox"
            model: root.encodings
            currentIndex: Math.max(0, root.encodings.indexOf(root.ecs ? String(root.ecs.getSetting(EcsSettings.SYSTEM_USING_CODE)) : "Auto"))
            onActivated: if (root.ecs) root.ecs.setSetting(EcsSettings.SYSTEM_USING_CODE, root.encodings[index])
        }
    }
    Loader {
        objectName: "extendedInfoView"
        anchors.top: encodingRow.bottom
        anchors.topMargin: encodingRow.visible ? styles.spacing : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        source: root.pages[Math.max(0, Math.min(root.mode, root.pages.length - 1))]
    }
}
