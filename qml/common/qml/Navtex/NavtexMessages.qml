import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The message table over the sorted and filtered view: a click on a header sorts by its role, a
// row opens its message, the button beside deletes the selected one.
Item {
    id: root

    property var navtex: null
    readonly property var view: navtex ? navtex.getSortFilterProxyModel() : null

    function dateText(value) { return value ? Qt.formatDateTime(value, "hh:mm dd/MM/yyyy") : "" }
    // Messages come, go and are sorted: the highlight stays with the message being read, not
    // with its row number; Open and Delete act on the row highlighted.
    function followReadMessage() {
        if (navtex)
            table.selectRow(navtex.readMessageRow())
    }

    Connections {
        target: root.view
        function onModelReset() { root.followReadMessage() }
        function onLayoutChanged() { root.followReadMessage() }
        function onRowsRemoved() { root.followReadMessage() }
        function onRowsInserted() { root.followReadMessage() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        TableViewZintra {
            id: table
            objectName: "navtexTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.view
            sortIndicatorVisible: true
            sortIndicatorColumn: 1
            sortIndicatorOrder: Qt.DescendingOrder
            onSortIndicatorColumnChanged: sortNow()
            onSortIndicatorOrderChanged: sortNow()
            onRowClicked: if (root.navtex) root.navtex.loadMessage(row)
            function sortNow() {
                if (root.navtex && sortIndicatorColumn >= 0 && sortIndicatorColumn < columnCount)
                    root.navtex.sortColumn(sortIndicatorColumn, getColumn(sortIndicatorColumn).role,
                                           sortIndicatorOrder)
            }

            C1.TableViewColumn {
                role: "UnreadRole"
                title: ""
                width: 20 * sdkView.sf
                delegate: Item {
                    Rectangle {
                        objectName: "unreadDot"
                        anchors.centerIn: parent
                        width: 8; height: 8; radius: 4
                        color: styles.alertMostDangerousWidget.colorWarning
                        visible: styleData.value === true
                    }
                }
            }
            C1.TableViewColumn {
                role: "DateTimeRole"
                title: qsTr("Time")
                width: 130 * sdkView.sf
                delegate: TableColumnDelegateZintra { text: root.dateText(styleData.value) }
            }
            C1.TableViewColumn {
                role: "TransmitterRole"
                title: qsTr("Station")
                width: 60 * sdkView.sf
                delegate: TableColumnDelegateZintra { text: styleData.value === undefined ? "" : String(styleData.value) }
            }
            C1.TableViewColumn {
                role: "SubjectRole"
                title: qsTr("Subject")
                width: 260 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    elide: Text.ElideRight
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "NumberRole"
                title: qsTr("Number")
                width: 80 * sdkView.sf
                delegate: TableColumnDelegateZintra { text: styleData.value === undefined ? "" : styleData.value }
            }
            C1.TableViewColumn {
                role: "FrequencyRole"
                title: qsTr("Frequency")
                width: 100 * sdkView.sf
                delegate: TableColumnDelegateZintra { text: styleData.value === undefined ? "" : styleData.value }
            }
            C1.TableViewColumn {
                role: "StatusRole"
                title: qsTr("Status")
                width: 80 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    text: styleData.value === undefined ? "" : styleData.value ? qsTr("Valid") : qsTr("Invalid")
                }
            }
        }

        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "openButton"
                text: qsTr("Open")
                enabled: table.currentRow >= 0
                onClicked: if (root.navtex) root.navtex.loadMessage(table.currentRow)
            }
            ButtonZintra {
                objectName: "deleteButton"
                text: qsTr("Delete")
                enabled: table.currentRow >= 0
                // The deleted message leaves no selection behind for a second press to act on.
                onClicked: {
                    if (root.navtex && root.navtex.removeMessage(table.currentRow))
                        table.selectRow(-1)
                }
            }
        }
    }
}
