import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Settings/Other"
import "../Components"

// The officer's event marks of the window: names edited in the table, a description and the
// screenshot of the selected mark at the right, the column switches in the settings view.
Item {
    id: page

    property string title: qsTr("Event log")
    readonly property bool hasSettings: true
    readonly property bool canDraw: true
    readonly property bool paged: false
    // Marks are not thinned: the frame hides its interval selector.
    readonly property bool hidesInterval: true
    property bool updating: LogbookEventsModel.isBusy()
    property bool objectsVisible: LogbookEventsModel.isObjectsVisible()
    property bool settingsShown: false
    readonly property var columns: LogbookEventsModel.visibilityColumns
    // The selected row; -1 hides the info panel.
    property int currentRow: -1
    // Counts up when the selected row's texts may have changed.
    property int revision: 0
    readonly property string shortName: revision, currentRow >= 0 ? LogbookEventsModel.getMarkShortName(currentRow) : ""
    readonly property string screenshot: revision, currentRow >= 0 ? LogbookEventsModel.getScreenshotPath(currentRow) : ""

    function refresh(from, to, offset) {
        table.selectRow(-1)
        currentRow = -1
        LogbookEventsModel.refresh(String(from), String(to), offset)
    }
    function getDateFrom() { return Number(LogbookEventsModel.getFrom()) }
    function getDateTo() { return Number(LogbookEventsModel.getTo()) }
    function getOffset() { return LogbookEventsModel.getOffset() }
    function showObjects() {
        LogbookEventsModel.setObjectsVisibility(true)
        objectsVisible = LogbookEventsModel.isObjectsVisible()
    }
    function hideObjects() {
        LogbookEventsModel.setObjectsVisibility(false)
        objectsVisible = LogbookEventsModel.isObjectsVisible()
    }
    function showSettings() { settingsShown = true }
    function hideSettings() { settingsShown = false }
    function shown(key) { return columns[key] === true }
    function select(row) { table.selectRow(row) }
    // -1 is a speed the mark does not hold; others are knots, shown in the chosen unit.
    function speedText(value) {
        if (value === -1 || value === undefined)
            return qsTr("N/D")
        var knots = Number(value)
        return (help.vesselSpeedIsKmh ? knots * 1.852 : knots).toFixed(2)
    }
    function selectRow(row) {
        currentRow = row
        descriptionEdit.text = row >= 0 ? LogbookEventsModel.getMarkDescription(row) : ""
        photo.visible = false
        ++revision
    }

    HelpMethods { id: help }

    Connections {
        target: LogbookEventsModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookEventsModel.isObjectsVisible()
        }
        function onModelReset() {
            if (LogbookEventsModel.rowCount() === 0)
                page.select(-1)
        }
    }

    Component {
        id: textCell
        TableColumnDelegateZintra { text: styleData.value !== undefined ? styleData.value : "" }
    }
    Component {
        id: speedCell
        TableColumnDelegateZintra { text: page.speedText(styleData.value) }
    }
    Component {
        id: nameCell
        TableTextEditZintra {
            id: nameEdit
            objectName: "markNameCell_" + styleData.row
            readonly property string stored: styleData.value !== undefined ? styleData.value : ""
            selected: styleData.selected
            text: stored
            onStoredChanged: text = stored
            // The field takes the press from the row: a click on the name chooses the row as a
            // click beside it does, highlighted with its panel open (a finger's as it lifts: a
            // swipe that the table takes lifts nowhere).
            onPressed: if (!styles.touch && !table.isRowSelected(styleData.row)) table.selectRow(styleData.row)
            onReleased: if (styles.touch && !table.isRowSelected(styleData.row)) table.selectRow(styleData.row)
            onEditingFinished: {
                if (text === stored)
                    return
                if (LogbookEventsModel.setMarkName(styleData.row, text))
                    ++page.revision
                else
                    text = stored
            }
        }
    }
    Component {
        id: locationCell
        Item {
            TableButtonZintra {
                objectName: "locationButton_" + styleData.row
                anchors.centerIn: parent
                source: "qrc:/common/images/Components/Day/Location.png"
                rowSelected: styleData.selected
                enabled: page.objectsVisible
                onClicked: {
                    page.select(styleData.row)
                    LogbookEventsModel.centerByMark(styleData.row)
                }
            }
        }
    }

    TableViewZintra {
        id: table
        objectName: "LogbookEventsTable"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: infoPanel.visible ? infoPanel.left : parent.right
        visible: !page.settingsShown
        model: LogbookEventsModel
        headerDelegate: HeaderCell {
            tooltips: [-1, -1, TooltipController.LAMBDA, -1, -1, TooltipController.COG, TooltipController.SOG,
                TooltipController.HDG, -1, -1, TooltipController.ROT, -1, TooltipController.HDOP]
        }
        onCurrentRowChanged: page.selectRow(currentRow)

        TableViewColumn { role: "nameRole"; title: qsTr("NAME"); delegate: nameCell; width: 110 * sdkView.sf }
        TableViewColumn {
            role: "dateTimeRole"; title: qsTr("DATE"); delegate: textCell; width: 160 * sdkView.sf
            visible: page.shown("dateTime")
        }
        TableViewColumn {
            role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("timeZone")
        }
        TableViewColumn {
            role: "latRole"; title: qsTr("LAT"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("coords")
        }
        TableViewColumn {
            role: "lonRole"; title: qsTr("LON"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("coords")
        }
        TableViewColumn {
            role: "cogRole"; title: qsTr("COG"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("cog")
        }
        TableViewColumn {
            role: "sogRole"; title: help.vesselSpeedIsKmh ? qsTr("SOG (km/h)") : qsTr("SOG (kn)")
            delegate: speedCell; width: 100 * sdkView.sf; visible: page.shown("sog")
        }
        TableViewColumn {
            role: "hdtRole"; title: qsTr("HDG"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("hdt")
        }
        TableViewColumn {
            role: "numberRole"; title: qsTr("Mark No"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("number")
        }
        TableViewColumn {
            role: "wingRotRole"; title: qsTr("Pitch of VPP"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("wingRot")
        }
        TableViewColumn {
            role: "circulationRole"; title: qsTr("ROT"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("circulation")
        }
        TableViewColumn {
            role: "rotationRole"; title: qsTr("RPM"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("rotation")
        }
        TableViewColumn {
            role: "hdopRole"; title: qsTr("HDOP"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("hdop")
        }
        TableViewColumn {
            role: "depthRole"; title: qsTr("DEPTH FROM TRANSDUCER"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("depth")
        }
        TableViewColumn {
            role: "modeIndicatorRole"; title: qsTr("Navigation mode"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("modeIndicator")
        }
        TableViewColumn { role: "nameRole"; title: ""; delegate: locationCell; width: 30 * sdkView.sf }
    }

    // The selected mark: its short name, description and screenshot.
    Rectangle {
        id: infoPanel
        objectName: "eventInfoPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 200 * sdkView.sf
        visible: !page.settingsShown && page.currentRow >= 0
        color: styles.bottomWidget.colorBackgroundSecond
        Column {
            anchors.fill: parent
            anchors.margins: 6 * sdkView.sf
            spacing: 6 * sdkView.sf
            LabelZintra { text: qsTr("Short name:") }
            LabelZintra {
                objectName: "eventShortName"
                width: parent.width
                elide: Text.ElideRight
                text: page.shortName
            }
            TextAreaZintra {
                id: descriptionEdit
                objectName: "eventDescription"
                width: parent.width
                height: parent.height - y - buttons.height - parent.spacing
                placeholderText: qsTr("Add. info")
                clip: true
            }
            Row {
                id: buttons
                spacing: 6 * sdkView.sf
                ButtonZintra {
                    objectName: "saveDescription"
                    text: qsTr("Save")
                    onClicked: {
                        LogbookEventsModel.setMarkDescription(page.currentRow, descriptionEdit.text)
                        ++page.revision
                    }
                }
                ButtonZintra {
                    objectName: "photoButton"
                    text: qsTr("Photo")
                    visible: page.screenshot !== ""
                    onClicked: photo.visible = true
                }
            }
        }
    }

    // The screenshot of the selected mark, over the table.
    Rectangle {
        id: photo
        objectName: "eventPhoto"
        anchors.fill: table
        visible: false
        z: 10
        color: styles.bottomWidget.colorBackground
        Image {
            id: picture
            objectName: "eventPhotoImage"
            anchors.fill: parent
            anchors.margins: 6 * sdkView.sf
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: photo.visible && page.screenshot !== "" ? "file://" + page.screenshot : ""
        }
        LabelZintra {
            objectName: "eventPhotoError"
            anchors.centerIn: parent
            width: parent.width - 24 * sdkView.sf
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: Text.AlignHCenter
            visible: picture.status === Image.Error
            text: qsTr("File loading failed:") + "\n" + picture.source
        }
        ButtonZintra {
            objectName: "closePhoto"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6 * sdkView.sf
            text: qsTr("Close")
            onClicked: photo.visible = false
        }
    }

    // The column switches in two columns of seven, the layer and the screenshot at the right.
    Item {
        objectName: "eventSettings"
        anchors.fill: parent
        anchors.margins: 12 * sdkView.sf
        visible: page.settingsShown
        Grid {
            id: switches
            columns: 2
            rows: 7
            flow: Grid.TopToBottom
            columnSpacing: 24 * sdkView.sf
            rowSpacing: 8 * sdkView.sf
            Repeater {
                model: [
                    { key: "dateTime", text: qsTr("Date/Time") },
                    { key: "timeZone", text: qsTr("Time Zone") },
                    { key: "coords", text: qsTr("Posotion") },
                    { key: "cog", text: qsTr("COG") },
                    { key: "sog", text: qsTr("SOG") },
                    { key: "hdt", text: qsTr("HDG") },
                    { key: "number", text: qsTr("Mark number") },
                    { key: "wingRot", text: qsTr("Pitch of VPP") },
                    { key: "circulation", text: qsTr("ROT") },
                    { key: "rotation", text: qsTr("RPM") },
                    { key: "hdop", text: qsTr("HDOP") },
                    { key: "depth", text: qsTr("Depth from transducer") },
                    { key: "modeIndicator", text: qsTr("Navigational mode") }
                ]
                delegate: CheckBoxZintra {
                    objectName: modelData.key
                    width: 220 * sdkView.sf
                    text: modelData.text
                    checked: page.shown(modelData.key)
                    onClicked: LogbookEventsModel.setColumnVisibility(modelData.key, checked)
                }
            }
        }
        Column {
            anchors.left: switches.right
            anchors.leftMargin: 48 * sdkView.sf
            spacing: 8 * sdkView.sf
            SettingCheckBox {
                objectName: "showEventsLayer"
                width: 220 * sdkView.sf
                text: qsTr("Show events layer")
                source: typeof Settings !== "undefined" && Settings ? Settings.Chart : null
                setting: ChartSettings.EVENTS
            }
            SettingCheckBox {
                objectName: "saveScreenshot"
                width: 220 * sdkView.sf
                text: qsTr("Save screenshot")
                source: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
                setting: EcsSettings.EVENT_MARKS_SAVE_SCREENSHOT
            }
        }
    }
}
