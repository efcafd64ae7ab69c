import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.navigationData 1.0
import tolvek.settings 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// The navigation data widget: one row per data kind in the stored order and visibility, the
// value from own ship, the wind model or the odometer, and beside it the state, the short text
// and the source the navigation model gives. The button at the top opens the sensor troubles.
Rectangle {
    id: widget
    objectName: "navigationData"

    readonly property var model: typeof NavigationWidgetModel !== "undefined" ? NavigationWidgetModel : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    readonly property var wind: typeof windModel !== "undefined" ? windModel : null
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null

    // Row numbers of the stored list (not the model's roles).
    readonly property var rowNames: ["COG", "HDG", "SOG", "STW", "DPT", "POS", "ROT", qsTr("Area"), qsTr("Wind"),
                                     qsTr("Odometer")]
    readonly property var rowRoles: [NavigationData.COG_ROLE, NavigationData.HDG_ROLE, NavigationData.SOG_ROLE,
                                     NavigationData.STW_ROLE, NavigationData.DPT_ROLE, NavigationData.POS_ROLE,
                                     NavigationData.ROT_ROLE, -1, NavigationData.WIND_ROLE, -1]
    // The visible row numbers, in their stored order.
    property var rows: storedRows()
    // Per model role: {state, text} of the value and of the source.
    property var values: ({})
    property var sources: ({})
    property bool hdopGood: model ? model.isHdopGood : true
    property var troubleLines: model ? model.sensorsStatusList() : []
    readonly property alias troublesOpen: troubles.visible

    // Own-ship values, NaN while unknown.
    property real cog: NaN
    property real hdg: NaN
    property real sog: NaN
    property real stw: NaN
    property real rot: NaN
    property real lat: NaN
    property real lon: NaN
    // The position shown is a fix; before the first one it is where the ship was last.
    readonly property bool fix: ownShip ? ownShip.hasFix : false
    property var windInfo: []
    property real trip: -1
    property real total: -1
    property string areaName: ""
    property string distanceMark: ""
    // Speeds in the units of the units page, as every other view shows them.
    property int speedUnit: unitSetting(EcsSettings.UNITS_VESSEL_SPEED)  // 0 km/h, 1 kn
    property int windUnit: unitSetting(EcsSettings.UNITS_WIND_SPEED)  // 0 kn, 1 m/s, 2 km/h

    color: styles.naviWidget.colorBackground
    implicitHeight: column.height + 2 * styles.padding

    function storedRows() {
        var stored = ecs ? ecs.getSetting(EcsSettings.NAV_WIDGET_DATA_ORDER_AND_VISIBLE) : null
        var list = []
        if (stored && stored.length !== undefined)
            for (var i = 0; i < stored.length; ++i)
                list.push(stored[i])
        if (list.length === 0)
            for (var r = 0; r < 10; ++r)
                list.push({"navigationRole": r, "index": r, "isVisible": true})
        list.sort(function(a, b) { return Number(a.index) - Number(b.index) })
        // The data a stored row may name, as the loader holds the file to them.
        var rule = ecs ? ecs.limits(EcsSettings.NAV_WIDGET_DATA_ORDER_AND_VISIBLE) : null
        var roles = rule && rule.each ? rule.each.members.navigationRole.choices : null
        var shown = []
        for (var j = 0; j < list.length; ++j) {
            var row = Number(list[j].navigationRole)
            if (list[j].isVisible !== false && (!roles || roles.indexOf(row) >= 0) && shown.indexOf(row) < 0)
                shown.push(row)
        }
        return shown
    }
    // The echo sounder's current depth in the reference chosen on its page.
    readonly property var echo: (typeof EchoSounderDiagramModel !== "undefined") ? EchoSounderDiagramModel : null
    property real depth: NaN
    function known(v) { return typeof v === "number" && !isNaN(v) }
    function noData() { return qsTr("N/D") }
    function number(v, decimals, unit) { return known(v) ? v.toFixed(decimals) + " " + unit : noData() }
    function course(v) { return known(v) ? Methods.toCourseFormat(v) : noData() }
    function unitSetting(key) {
        var v = ecs ? Number(ecs.getSetting(key)) : 0
        return isNaN(v) ? 0 : v
    }
    function vesselSpeed(kn) {
        return speedUnit === 0 ? number(known(kn) ? Methods.convertKnToKmH(kn) : NaN, 1, qsTr("km/h"))
                               : number(kn, 1, qsTr("kn"))
    }
    function windSpeed(kn) {
        if (windUnit === 1)
            return Methods.convertKnToMetersSec(kn).toFixed(1) + " " + qsTr("m/s")
        if (windUnit === 2)
            return Methods.convertKnToKmH(kn).toFixed(1) + " " + qsTr("km/h")
        return Number(kn).toFixed(1) + " " + qsTr("kn")
    }
    function valueText(row) {
        switch (row) {
        case 0: return course(cog)
        case 1: return course(hdg)
        case 2: return vesselSpeed(sog)
        case 3: return vesselSpeed(stw)
        case 4: return number(depth, 1, qsTr("m"))
        case 5: return known(lat) && known(lon) ? Methods.latString(lat) + "\n" + Methods.lonString(lon) : noData()
        case 6: return number(rot, 1, qsTr("°/min"))
        case 7: return areaName !== "" ? areaName : noData()
        case 8:
            if (windInfo.length < 5)
                return noData()
            return windSpeed(windInfo[0]) + "  " + Methods.toCourseFormat(windInfo[1])
        case 9:
            return trip >= 0 && total >= 0 ? trip.toFixed(1) + " / " + total.toFixed(1) + " " + qsTr("NM") : noData()
        }
        return noData()
    }
    // The text under the value: the model's short text, the distance mark, the wind reference;
    // a position that is no fix says so.
    function infoText(row) {
        if (row === 5 && !fix && known(lat))
            return qsTr("No fix: last position")
        if (row === 7)
            return distanceMark !== "" ? distanceMark : noData()
        if (row === 8 && windInfo.length >= 5)
            return [qsTr("True"), qsTr("Magnetic"), qsTr("Relative"), qsTr("Theoretical")][windInfo[4]] || ""
        var entry = values[rowRoles[row]]
        return entry ? entry.text : ""
    }
    function valueState(row) {
        var entry = values[rowRoles[row]]
        var state = entry ? entry.state : NavigationData.DataState_Normal
        // A position of poor geometry, or one that is no fix, is shown as a warning.
        if (row === 5 && state === NavigationData.DataState_Normal && (!hdopGood || (!fix && known(lat))))
            return NavigationData.DataState_Warning
        return state
    }
    function sourceOf(row) {
        var entry = sources[rowRoles[row]]
        return entry ? entry : {"state": NavigationData.DataState_Normal, "text": ""}
    }
    function stateColor(state) {
        if (state === NavigationData.DataState_Error)
            return styles.naviWidget.colorAlarm
        if (state === NavigationData.DataState_Warning)
            return styles.naviWidget.colorWarning
        return "transparent"
    }
    function refresh() {
        if (ownShip) {
            cog = ownShip.cog()
            hdg = ownShip.hdg()
            sog = ownShip.sog()
            stw = ownShip.stw()
            rot = ownShip.rot()
            var p = ownShip.position()
            lat = p.isValid ? p.latitude : NaN
            lon = p.isValid ? p.longitude : NaN
        }
        if (model) {
            trip = model.getTripDistance()
            total = model.getTotalDistance()
            areaName = model.areaName()
            distanceMark = model.distanceMark()
        }
        windInfo = wind ? wind.windInfo() : []
        depth = echo ? echo.currentDepth : NaN
    }
    // A model repeats unchanged entries with every sentence: the table is replaced (and every row
    // evaluated again) only for a change.
    function setEntry(table, role, state, text) {
        var old = table[role]
        if (old && old.state === state && old.text === text)
            return table
        var copy = Object.assign({}, table)
        copy[role] = {"state": state, "text": text}
        return copy
    }

    Component.onCompleted: refresh()

    Connections {
        target: widget.model
        ignoreUnknownSignals: true
        function onDataTypeDataChanged(role, status, info) {
            var table = widget.setEntry(widget.values, role, status, info)
            if (table !== widget.values)
                widget.values = table
        }
        function onDataTypeSensorChanged(role, status, name) {
            var table = widget.setEntry(widget.sources, role, status, name)
            if (table !== widget.sources)
                widget.sources = table
        }
        function onSensorsStatusChanged() { widget.troubleLines = widget.model.sensorsStatusList() }
        function onAreaNameChanged(name) { widget.gather("areaName", name) }
        function onDistanceMarkChanged(mark) { widget.gather("distanceMark", mark) }
        function onOdometerDistanceChanged(tripDistance, totalDistance) {
            widget.gather("trip", tripDistance)
            widget.gather("total", totalDistance)
        }
    }
    // Own ship's values, the depth, the wind, the area and the odometer come with the sensors (a
    // heading ten times a second): the newest of each is shown on the display's pace.
    property var pending: ({})
    function gather(name, value) {
        pending[name] = value
    }
    property bool windPending: false
    function showPending() {
        var values = pending
        pending = {}
        for (var name in values)
            widget[name] = values[name]
        if (windPending) {
            windPending = false
            windInfo = wind ? wind.windInfo() : []
        }
    }
    Connections {
        target: styles
        function onPaced() { widget.showPending() }
    }
    Connections {
        target: widget.ownShip
        ignoreUnknownSignals: true
        function onCogChanged(v) { widget.gather("cog", v) }
        function onHdgChanged(v) { widget.gather("hdg", v) }
        function onSogChanged(v) { widget.gather("sog", v) }
        function onStwChanged(v) { widget.gather("stw", v) }
        function onRotChanged(v) { widget.gather("rot", v) }
        function onPositionChanged(latitude, longitude) {
            widget.gather("lat", latitude)
            widget.gather("lon", longitude)
        }
    }
    Connections {
        target: widget.echo
        ignoreUnknownSignals: true
        function onCurrentDepthChanged() { widget.gather("depth", widget.echo.currentDepth) }
    }
    Connections {
        target: widget.wind
        function onWindInfoChanged() { widget.windPending = true }
    }
    Connections {
        target: widget.ecs
        function onSettingChanged(key, value) {
            if (key === EcsSettings.NAV_WIDGET_DATA_ORDER_AND_VISIBLE)
                widget.rows = widget.storedRows()
            else if (key === EcsSettings.UNITS_VESSEL_SPEED)
                widget.speedUnit = widget.unitSetting(key)
            else if (key === EcsSettings.UNITS_WIND_SPEED)
                widget.windUnit = widget.unitSetting(key)
        }
    }

    // Positioned, not laid out: a wrapped text's height follows its width, which a layout asked
    // for its height would make a binding loop of.
    Column {
        id: column
        x: styles.padding
        y: styles.padding
        width: parent.width - 2 * styles.padding
        spacing: 1

        RowLayout {
            width: parent.width
            LabelZintra {
                Layout.fillWidth: true
                color: styles.naviWidget.colorHeaderText
                font.pixelSize: styles.smallFontSize
                text: qsTr("Navigation data")
            }
            SmartButtonZintra {
                id: troublesButton
                objectName: "sensorTroublesButton"
                visible: widget.troubleLines.length > 0
                implicitHeight: styles.controlHeight
                buttonHighlighted: widget.troublesOpen
                text: "\u26a0 " + widget.troubleLines.length
                onClicked: troubles.visible = !troubles.visible
            }
        }

        Repeater {
            model: widget.rows
            delegate: Rectangle {
                readonly property int row: modelData
                readonly property var source: widget.sourceOf(row)
                objectName: "navigationRow" + row
                width: column.width
                height: rowLayout.height + 2
                color: styles.naviWidget.colorBackgroundSecond

                // The value beside the name; under it the short text and the source.
                Column {
                    id: rowLayout
                    x: styles.padding
                    width: parent.width - 2 * styles.padding

                    // The value beside the name while it fits there, else on a line of its own below
                    // it, wrapped between words: a figure is never split.
                    Item {
                        id: valueLine
                        readonly property bool below: valueText.implicitWidth > width - name.width - styles.padding
                        width: parent.width
                        height: below ? name.height + valueBox.height : Math.max(name.height, valueBox.height)
                        LabelZintra {
                            id: name
                            width: 52 * sdkView.sf
                            color: styles.naviWidget.colorNameText
                            font.pixelSize: styles.smallFontSize
                            elide: Text.ElideRight
                            text: widget.rowNames[row]
                        }
                        Rectangle {
                            id: valueBox
                            objectName: "value"
                            x: valueLine.below ? 0 : name.width + styles.padding
                            y: valueLine.below ? name.height : 0
                            width: parent.width - x
                            height: valueText.implicitHeight
                            color: widget.stateColor(widget.valueState(row))
                            radius: styles.radius
                            Text {
                                id: valueText
                                objectName: "valueText"
                                width: parent.width
                                horizontalAlignment: Text.AlignRight
                                color: styles.naviWidget.colorValueText
                                font.family: fontBold.name
                                font.bold: true
                                font.pixelSize: styles.fontSize
                                wrapMode: Text.WordWrap
                                text: widget.valueText(row)
                            }
                        }
                    }
                    // The short text at the left, the source at the right; where both do not fit
                    // on one line the source goes below, each wrapped between words, not cut.
                    Item {
                        id: infoLine
                        readonly property bool hasSource: widget.rowRoles[row] >= 0 && sourceText.text !== ""
                        readonly property bool stacked: hasSource && infoText.implicitWidth + styles.padding
                                                                     + sourceText.implicitWidth > width
                        width: parent.width
                        height: stacked ? infoText.height + sourceBox.height
                                                : Math.max(infoText.height, hasSource ? sourceBox.height : 0)
                        Text {
                            id: infoText
                            objectName: "infoText"
                            width: infoLine.stacked || !infoLine.hasSource
                                   ? infoLine.width : infoLine.width - sourceBox.width - styles.padding
                            color: styles.naviWidget.colorUnitText
                            font.family: fontRegular.name
                            font.pixelSize: styles.smallFontSize
                            wrapMode: Text.WordWrap
                            text: widget.infoText(row)
                        }
                        Rectangle {
                            id: sourceBox
                            objectName: "source"
                            anchors.right: parent.right
                            y: infoLine.stacked ? infoText.height : 0
                            width: Math.min(sourceText.implicitWidth, infoLine.width)
                            height: sourceText.height
                            visible: infoLine.hasSource
                            color: widget.stateColor(source.state)
                            radius: styles.radius
                            Text {
                                id: sourceText
                                objectName: "sourceText"
                                width: parent.width
                                horizontalAlignment: Text.AlignRight
                                color: styles.naviWidget.colorSourceText
                                font.family: fontRegular.name
                                font.pixelSize: styles.smallFontSize
                                wrapMode: Text.WordWrap
                                text: source.text
                            }
                        }
                    }
                }
            }
        }

        // The water level at the activated gauge post, while the water-level source is in use.
        Rectangle {
            id: waterLevel
            objectName: "waterLevelRow"
            readonly property var posts: typeof WaterpostsModel !== "undefined" ? WaterpostsModel : null
            readonly property bool activated: posts !== null && posts.activatedIndex >= 0
            width: parent.width
            height: waterLevelRow.implicitHeight + 2
            visible: posts !== null && (activated || posts.waterpostsConnect)
            color: styles.naviWidget.colorBackgroundSecond
            RowLayout {
                id: waterLevelRow
                anchors.fill: parent
                anchors.leftMargin: styles.padding
                anchors.rightMargin: styles.padding
                spacing: styles.padding
                LabelZintra {
                    Layout.preferredWidth: 52 * sdkView.sf
                    color: styles.naviWidget.colorNameText
                    font.pixelSize: styles.smallFontSize
                    elide: Text.ElideRight
                    text: qsTr("Water")
                }
                // The post's name gives way before the level: the level is what is read here.
                Text {
                    objectName: "waterLevelPost"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    color: styles.naviWidget.colorSourceText
                    font.family: fontRegular.name
                    font.pixelSize: styles.smallFontSize
                    elide: Text.ElideRight
                    text: waterLevel.activated ? waterLevel.posts.activatedPostName : ""
                }
                // The level as the post reports it (its height included), once.
                Text {
                    objectName: "waterLevelText"
                    horizontalAlignment: Text.AlignRight
                    color: styles.naviWidget.colorValueText
                    font.family: fontRegular.name
                    font.pixelSize: styles.fontSize
                    text: {
                        var p = waterLevel.posts
                        if (!waterLevel.activated || !widget.known(p.activatedPostMarkLevel))
                            return widget.noData()
                        return p.activatedPostMarkLevel.toFixed(1)
                    }
                }
            }
        }
    }

    // The troubles open over the chart, left of the panel.
    SensorsStatusWidget {
        id: troubles
        objectName: "sensorTroubles"
        visible: false
        lines: widget.troubleLines
        width: 360 * sdkView.sf
        anchors.right: parent.left
        anchors.top: parent.top
        z: 10
        onCloseRequested: visible = false
    }
    // The pane closes when the last trouble is over.
    onTroubleLinesChanged: if (troubleLines.length === 0) troubles.visible = false
}
