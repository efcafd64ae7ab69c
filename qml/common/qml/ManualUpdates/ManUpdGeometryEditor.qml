import QtQuick 2.15
import tolvek.settings 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// The geometry of the edited object: its type (those of the class only), its points with
// coordinate editors, centre and delete buttons, reordered by press-and-hold and drag, the
// radius of a circle and the depth of a 3-D point.
Column {
    id: root

    property var editor: typeof ManualUpdatesObjectEditorModel !== "undefined" ? ManualUpdatesObjectEditorModel : null
    readonly property var ecs: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
    readonly property var typeNames: [{ text: qsTr("Point"), value: 1 }, { text: qsTr("Line"), value: 3 },
        { text: qsTr("Area"), value: 4 }, { text: qsTr("Circle"), value: 18 }, { text: qsTr("3D point"), value: 100 }]
    property var types: []
    property int currentType: 0
    property var points: []
    readonly property int pointCount: points.length
    // 1 kilometres, else nautical miles.
    property int distanceUnit: 0

    function reload() {
        if (!editor)
            return
        var offered = editor.availableGeometryTypes()
        var list = []
        for (var i = 0; i < typeNames.length; ++i)
            if (offered.indexOf(typeNames[i].value) >= 0)
                list.push(typeNames[i])
        types = list
        currentType = editor.getCurrGeometryType()
        distanceUnit = ecs ? (Number(ecs.getSetting(EcsSettings.UNITS_DISTANCE)) || 0) : 0
        radiusBox.value = shownRadius(editor.getCircleRadius())
        depthBox.value = editor.getDepth()
        points = editor.getGeoPoints()
    }
    function typeIndex(type) {
        for (var i = 0; i < types.length; ++i)
            if (types[i].value === type)
                return i
        return -1
    }
    function shownRadius(nm) { return distanceUnit === 1 ? Methods.convertNMToKm(nm) : nm }
    function radiusInNm(shown) { return distanceUnit === 1 ? Methods.convertKmToNM(shown) : shown }

    spacing: styles.spacing
    Component.onCompleted: reload()

    Connections {
        target: root.editor
        function onPointsChanged(list) { root.points = list }
        function onRadiusChanged(radius) { radiusBox.value = root.shownRadius(radius) }
    }

    Row {
        spacing: styles.spacing
        ComboBoxZintra {
            id: typeBox
            objectName: "geometryType"
            width: 140 * sdkView.sf
            textRole: "text"
            model: root.types
            currentIndex: root.typeIndex(root.currentType)
            onActivated: {
                root.currentType = root.types[index].value
                root.editor.checkoutGeometryType(root.currentType)
            }
        }
        ButtonZintra {
            objectName: "addPoint"
            text: qsTr("Add point")
            onClicked: root.editor.addEmptyCoord()
        }
    }
    Row {
        visible: root.currentType === 18
        spacing: styles.spacing
        LabelZintra {
            height: 24 * sdkView.sf
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Radius") + (root.distanceUnit === 1 ? ", km" : ", NM")
        }
        SpinBoxZintra {
            id: radiusBox
            objectName: "radius"
            from: 0
            to: 999
            decimals: 3
            step: 0.1
            onValueModified: root.editor.updateRadius(root.radiusInNm(value))
        }
    }
    Row {
        visible: root.currentType === 100
        spacing: styles.spacing
        LabelZintra {
            height: 24 * sdkView.sf
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Depth, m")
        }
        SpinBoxZintra {
            id: depthBox
            objectName: "depth"
            from: 0
            to: 100
            decimals: 2
            step: 0.1
            enabled: root.pointCount > 0
            onValueModified: root.editor.updateDepth(value)
        }
    }

    ListViewZintra {
        id: list
        objectName: "points"
        width: root.width
        height: Math.min(contentHeight, 240 * sdkView.sf)
        clip: true
        spacing: 2
        model: root.points
        // The row held and dragged, and where it is dropped.
        property int dragFrom: -1
        delegate: Row {
            id: pointRow
            readonly property var parts: String(modelData).split(" ")
            spacing: styles.spacing
            height: 26 * sdkView.sf
            LabelZintra {
                width: 24 * sdkView.sf
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: index + 1
                MouseArea {
                    anchors.fill: parent
                    pressAndHoldInterval: 500
                    onPressAndHold: list.dragFrom = index
                    onReleased: {
                        if (list.dragFrom < 0)
                            return
                        var y = mapToItem(list.contentItem, mouse.x, mouse.y).y
                        var target = list.indexAt(10, y)
                        if (target >= 0 && target !== list.dragFrom)
                            root.editor.moveCoords(list.dragFrom, target)
                        list.dragFrom = -1
                    }
                }
            }
            LatitudeEdit {
                id: latitudeEdit
                objectName: "latitudeEdit"
                latitude: pointRow.parts[0]
                onEditingFinish: root.editor.updatePointCoords(index, latitudeEdit.getLatDouble(),
                                                               longitudeEdit.getLonDouble())
            }
            LongitudeEdit {
                id: longitudeEdit
                longitude: pointRow.parts.length > 1 ? pointRow.parts[1] : ""
                onEditingFinish: root.editor.updatePointCoords(index, latitudeEdit.getLatDouble(),
                                                               longitudeEdit.getLonDouble())
            }
            ButtonZintra {
                text: qsTr("Centre")
                onClicked: root.editor.centerOnPoint(index)
            }
            ButtonZintra {
                text: qsTr("Delete")
                onClicked: root.editor.deletePoint(index)
            }
        }
    }
}
