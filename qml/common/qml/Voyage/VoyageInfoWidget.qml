import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "VoyageFormat.js" as Format

// The route page beside the chart: the active route with its check status, the waypoint to
// steer to (a choice restarts the voyage from it), and the figures of the moment.
Rectangle {
    id: root

    property alias model: source.model
    property alias processor: source.processor

    readonly property bool active: source.active
    readonly property var waypoints: { source.rowsRevision; return source.value("getWpList", []) }
    readonly property int nextIndex: { source.revision; return source.value("nextWpIndex", 0) }
    // A restart for the officer's choice is under way: the figures still come from before it.
    readonly property bool restarting: !!source.processor && source.processor.isVoyageStatusProcessing === true
    readonly property int checkStatus: { source.rowsRevision; return source.value("voyageCheckStatus", 0) }
    // The figures, in the order shown: object name and label; their texts follow each step.
    readonly property var figureNames: [
        ["bearing", qsTr("BRG to WP")], ["wheelOver", qsTr("Dist to WOL")], ["nextLeg", qsTr("Next leg")],
        ["timeToPoint", qsTr("Time to WP")], ["timeToEnd", qsTr("Time to end")], ["eta", qsTr("ETA")],
        ["course", qsTr("CRS")], ["nextCourse", qsTr("Next CRS")]
    ]
    readonly property var figureTexts: {
        source.revision
        var nd = source.noData
        var unit = source.distanceUnit
        return [
            Format.course(source.value("bearingToNextWp", NaN), nd),
            Format.distance(source.value("distanceToWOL", NaN), unit, nd),
            Format.distance(source.value("nextLegDistance", NaN), unit, nd),
            root.active ? Format.duration(source.value("secsToNextPoint", NaN), nd) : nd,
            root.active ? Format.duration(source.value("secsToEnd", NaN), nd) : nd,
            source.value("etaTime", nd) + " " + source.value("etaDate", ""),
            Format.course(source.value("currentLagDirection", NaN), nd),
            Format.course(source.value("nextLagDirection", NaN), nd)
        ]
    }

    // The list shows the waypoint steered to: after the officer's choice once the voyage has
    // taken it, and at once after a refused one.
    function followNext() {
        waypointList.currentIndex = root.nextIndex
    }

    color: styles.sideWidget.colorBackground

    onWaypointsChanged: Qt.callLater(followNext)

    VoyageSource { id: source }
    // Every step: the waypoint steered to may be the same number while the list shows another.
    Connections {
        target: source
        function onRevisionChanged() {
            if (!root.restarting)
                Qt.callLater(root.followNext)
        }
    }

    // Scrolls where the panel leaves less room than the figures need (a tall alert row on a small
    // screen); the bar along its edge then says that more lies below.
    Flickable {
        id: scroller
        objectName: "routePageScroller"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: figures.implicitHeight + 2 * styles.padding

        // In the page's right margin, a finger's width on a touch screen: the figures keep their
        // width whether it shows or not (their height follows their width).
        ScrollBar.vertical: ScrollBarZintra {
            id: bar
            objectName: "routePageScrollBar"
        }

        // Takes its own implicit height: bound to the view's, a layout's height loops through the
        // implicit height it lays out.
        ColumnLayout {
            id: figures
            x: styles.padding
            y: styles.padding
            width: scroller.width - styles.padding - Math.max(styles.padding, bar.thickness)
            spacing: styles.padding

            RowLayout {
                Layout.fillWidth: true
                spacing: styles.padding
                LabelZintra {
                    objectName: "routeName"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    color: styles.sideWidget.colorTextValue
                    text: { source.rowsRevision; return source.value("voyageName", "") }
                }
                // The route check's verdict: grey not checked, green clear, yellow warning, red alarm.
                Rectangle {
                    objectName: "checkStatus"
                    Layout.preferredWidth: styles.indicatorSize * 0.7
                    Layout.preferredHeight: Layout.preferredWidth
                    radius: width / 2
                    border.color: styles.sideWidget.colorBorder
                    color: root.checkStatus === 1 ? styles.voyageWidget.colorXtdStarboard
                         : root.checkStatus === 2 || root.checkStatus === 3 ? styles.voyageWidget.colorWarning
                         : root.checkStatus === 4 ? styles.voyageWidget.colorAlarm
                         : styles.sideWidget.colorTextDisabled
                }
            }
            ComboBoxZintra {
                id: waypointList
                objectName: "waypointList"
                Layout.fillWidth: true
                autoWidth: false
                enabled: root.active
                model: root.waypoints
                onActivated: function (index) {
                    if (!root.model || !root.model.newWaypointSelected(index))
                        root.followNext()
                }
            }
            Repeater {
                model: root.figureNames
                // The value beside its caption where both fit whole, else under it (a narrow
                // page, a finger's scroll bar beside it).
                GridLayout {
                    objectName: modelData[0]
                    Layout.fillWidth: true
                    // Judged on the page's width, which no layout pass moves: the grid's own would
                    // loop through the height it lays out.
                    columns: caption.implicitWidth + columnSpacing + value.implicitWidth <= figures.width ? 2 : 1
                    columnSpacing: styles.padding
                    rowSpacing: 0
                    LabelZintra {
                        id: caption
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font.pixelSize: styles.smallFontSize
                        color: styles.sideWidget.colorText
                        text: modelData[1]
                    }
                    LabelZintra {
                        id: value
                        objectName: "value"
                        Layout.alignment: Qt.AlignRight
                        font.pixelSize: styles.smallFontSize
                        color: styles.sideWidget.colorTextValue
                        text: root.figureTexts[index]
                    }
                }
            }
        }
    }
}
