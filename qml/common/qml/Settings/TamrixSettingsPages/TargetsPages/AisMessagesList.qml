import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The AIS text messages, newest first: filters by class, MMSI and name; a row shows its text
// and, for a sent message, its acknowledgement; received rows can be pinned, rows not pinned
// removed, and the chart centred on the other station. Every text is plain text.
PageFrame {
    id: page
    objectName: "AisMessagesList"

    readonly property var messages: typeof AisMessagesModel !== "undefined" ? AisMessagesModel : null
    readonly property var view: typeof AisMessagesProxyModel !== "undefined" ? AisMessagesProxyModel : null
    property string shownText: ""
    property string shownStatus: ""
    property bool sending: false

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function mmsiText(mmsi) { return mmsi === 0 || mmsi === undefined ? tr("Broadcast") : String(mmsi) }
    function typeText(type) { return type === 12 || type === 14 ? tr("SRM") : tr("Usual") }
    // A role of a row of the page's view (role numbers of the message model).
    function roleAt(row, role) {
        return view && row !== undefined && row >= 0 && row < view.rowCount() ? view.data(view.index(row, 0), role)
                                                                              : undefined
    }
    function showSelected() {
        var id = messages ? messages.selectedRole : ""
        shownText = id === "" ? "" : messages.getTextById(id)
        shownStatus = id === "" ? "" : messages.getMessageStatusById(id)
    }
    // The page closes: no selection, no filter.
    function closePage() {
        if (messages)
            messages.setSelectedRole("")
        if (view) {
            view.setFilterMmsi("")
            view.setFilterName("")
            view.setShowFilter(0)
        }
    }
    Component.onDestruction: closePage()
    onVisibleChanged: if (!visible) closePage()

    Connections {
        target: page.messages
        function onSelectedRoleChanged(selectedRole) { page.showSelected() }
        function onNewMessageStatusReceived(role) { page.showSelected() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing
        visible: !page.sending

        RowLayout {
            Layout.fillWidth: true
            spacing: styles.spacing
            LabelZintra { text: page.tr("Show:") }
            ComboBoxZintra {
                objectName: "showFilter"
                model: [page.tr("All"), page.tr("Broadcast"), page.tr("Addressed"), page.tr("Safety"), page.tr("Pinned")]
                currentIndex: page.view ? page.view.showFilter : 0
                onActivated: if (page.view) page.view.setShowFilter(index)
            }
            TextEditZintra {
                objectName: "mmsiFilter"
                placeholderText: "MMSI"
                onTextChanged: if (page.view) page.view.setFilterMmsi(text)
            }
            TextEditZintra {
                objectName: "nameFilter"
                placeholderText: page.tr("Name")
                onTextChanged: if (page.view) page.view.setFilterName(text)
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "sendMessageButton"
                text: page.tr("Send message")
                onClicked: {
                    if (page.messages)
                        page.messages.setIsAddresedMessage(false)
                    page.sending = true
                }
            }
        }

        TableViewZintra {
            id: table
            objectName: "aisMessagesTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: page.view
            onRowClicked: {
                page.messages.setSelectedRole(page.roleAt(row, 268))
                page.view.setData(page.view.index(row, 0), true, 266)
                page.showSelected()
            }

            // Each column's role is the one whose change it shows; the rest is read by row.
            C1.TableViewColumn {
                role: "IsReadRole"
                title: ""
                width: 20 * sdkView.sf
                delegate: Item {
                    Rectangle {
                        objectName: "unreadDot"
                        anchors.centerIn: parent
                        width: 8; height: 8; radius: 4
                        color: styles.alertMostDangerousWidget.colorWarning
                        visible: styleData.value === false && page.roleAt(styleData.row, 267) === true
                    }
                }
            }
            C1.TableViewColumn {
                role: "SourceNameRole"
                title: page.tr("From")
                width: 170 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: styleData.value === undefined ? ""
                          : page.mmsiText(page.roleAt(styleData.row, 257)) + " " + styleData.value
                }
            }
            C1.TableViewColumn {
                role: "DestNameRole"
                title: page.tr("To")
                width: 170 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    readonly property var mmsi: styleData.value === undefined ? 0 : page.roleAt(styleData.row, 259)
                    text: styleData.value === undefined ? "" : page.mmsiText(mmsi) + (mmsi ? " " + styleData.value : "")
                }
            }
            C1.TableViewColumn {
                role: "TypeRole"
                title: page.tr("Type")
                width: 70 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    textFormat: Text.PlainText
                    text: styleData.value === undefined ? "" : page.typeText(styleData.value)
                }
            }
            C1.TableViewColumn {
                role: "TimeUtcRole"
                title: page.tr("Time")
                width: 190 * sdkView.sf
                delegate: TableColumnDelegateZintra {
                    textFormat: Text.PlainText
                    text: styleData.value === undefined ? "" : styleData.value
                }
            }
            C1.TableViewColumn {
                role: "PinnedRole"
                title: ""
                width: 110 * sdkView.sf
                delegate: Row {
                    spacing: 2
                    SmartButtonZintra {
                        objectName: "pinButton"
                        visible: page.roleAt(styleData.row, 267) === true
                        text: styleData.value ? "\u25c9" : "\u25cb"
                        onClicked: page.view.setData(page.view.index(styleData.row, 0), !styleData.value, 265)
                    }
                    SmartButtonZintra {
                        objectName: "centreButton"
                        text: "\u2295"
                        onClicked: page.messages.centerOnTarget(page.roleAt(styleData.row, 264))
                    }
                    SmartButtonZintra {
                        objectName: "removeButton"
                        visible: styleData.value === false
                        text: "\u2715"
                        onClicked: page.messages.removeMessage(page.roleAt(styleData.row, 268))
                    }
                }
            }
        }

        LabelZintra {
            objectName: "messageText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: page.shownText
        }
        LabelZintra {
            objectName: "messageStatus"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.shownStatus
        }
    }

    AisSendMessagePage {
        objectName: "aisSendMessagePage"
        anchors.fill: parent
        visible: page.sending
        onClosed: page.sending = false
    }

    ShowInfoZintra {
        objectName: "aisMessagesInfo"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        target: page.messages
    }
}
