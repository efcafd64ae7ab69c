import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Reception filters of the NAVTEX receiver, one per frequency: the stations (A to X) and the
// subjects (A to L) whose messages are received.
PageFrame {
    id: page
    objectName: "navtexFilterPage"
    title: qsTr("NAVTEX filter")

    readonly property var navtex: typeof NavtexModel !== "undefined" ? NavtexModel : null
    readonly property var stationLetters: letters(65, 88)
    readonly property var subjectLetters: letters(65, 76)
    property int frequency: 2
    property string stations: ""
    property string subjects: ""

    function letters(first, last) {
        var list = []
        for (var c = first; c <= last; ++c)
            list.push(String.fromCharCode(c))
        return list
    }
    function toggled(text, letter) {
        return text.indexOf(letter) >= 0 ? text.replace(letter, "") : text + letter
    }
    function sorted(text) { return text.split("").sort().join("") }
    // The boxes keep their state when the receiver cannot tell its filter.
    function load() {
        var filters = navtex ? navtex.getFilters(frequency) : []
        if (filters.length === 2) {
            stations = filters[0]
            subjects = filters[1]
        }
    }
    function store() {
        if (navtex && !navtex.setFilters(frequency, sorted(stations), sorted(subjects)))
            notice.text = qsTr("The filter was not stored")
    }

    Component.onCompleted: load()
    onFrequencyChanged: load()

    // Scrolls where the panel is lower than the page.
    Flickable {
        id: pageScroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: pageColumn.height

        ColumnLayout {
            id: pageColumn
            width: parent.width
            height: implicitHeight
            spacing: styles.spacing

            RowLayout {
                spacing: styles.spacing
                LabelZintra { text: qsTr("Frequency") + ":" }
                ComboBoxZintra {
                    objectName: "filterFrequency"
                    model: page.navtex ? page.navtex.frequencies() : []
                    currentIndex: page.frequency
                    onActivated: page.frequency = index
                }
            }
            LabelZintra { text: qsTr("Stations") + ":" }
            GridLayout {
                columns: 12
                columnSpacing: styles.spacing
                Repeater {
                    model: page.stationLetters
                    delegate: CheckBoxZintra {
                        objectName: "station_" + modelData
                        text: modelData
                        checked: page.stations.indexOf(modelData) >= 0
                        onClicked: page.stations = page.toggled(page.stations, modelData)
                    }
                }
            }
            LabelZintra { text: qsTr("Subjects") + ":" }
            GridLayout {
                columns: 2
                columnSpacing: styles.spacing
                Repeater {
                    model: page.subjectLetters
                    delegate: CheckBoxZintra {
                        objectName: "subject_" + modelData
                        text: modelData + " - " + (page.navtex ? page.navtex.subjects()[index] : "")
                        checked: page.subjects.indexOf(modelData) >= 0
                        onClicked: page.subjects = page.toggled(page.subjects, modelData)
                    }
                }
            }
            ButtonZintra {
                objectName: "applyFilter"
                text: qsTr("Apply")
                onClicked: page.store()
            }
        }
    }
    ShowInfoZintra {
        id: notice
        target: page
    }
}
