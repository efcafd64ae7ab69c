import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/qml/Components/RangePicker"

// Every house control once, on the lower panel's face, for review in each palette.
Rectangle {
    id: gallery
    width: 1500
    height: 900
    color: styles.bottomWidget.colorBackground

    ListModel {
        id: rows
        Component.onCompleted: {
            for (var i = 0; i < 6; ++i)
                append({ time: "12:0" + i, text: "Event mark " + (i + 1), source: i % 2 ? "GNSS" : "Manual" })
        }
    }

    Column {
        x: 12
        y: 12
        spacing: 12
        Row {
            spacing: 12
            BarLabelZintra { text: "Buttons" }
            ButtonZintra { text: "Apply" }
            ButtonZintra { text: "Disabled"; enabled: false }
            BarButtonZintra { text: "Routes" }
            BarButtonZintra { text: "Pressed"; press: true }
            SmartButtonZintra { text: "Smart" }
            SmartButtonZintra { text: "High"; buttonHighlighted: true }
            ButtonDialogZintra { text: "Dialog" }
            ListButtonZintra { source: "qrc:/common/images/Components/" + styles.paletteString + "/Export.png" }
            TableSmartButton { buttonIconSource: "qrc:/common/images/Components/" + styles.paletteString + "/share.png" }
            ImageButton { width: 24; height: 24; source: "qrc:/common/images/Components/" + styles.paletteString + "/usb.png" }
            ImageButtonZintra { source: "qrc:/common/images/Components/" + styles.paletteString + "/chat.png" }
            RadioButtonZintra { text: "Radio"; checked: true }
            RadioButtonZintra { text: "Other" }
            ConfirmIcon { confirmed: true }
            ConfirmIcon { confirmed: false }
            WidgetSpecButtons {}
            ShareControl { expanded: true; width: 150 }
        }
        Row {
            spacing: 12
            TabButtonZintra { text: "First tab"; isCurrentTab: true; width: 100 }
            TabButtonZintra { text: "Second tab"; width: 100 }
            LabelZintra { text: "Label COG"; tooltipId: 8 }
            TextEditZintra { text: "Text entry" }
            TextEditZintra { text: "Rejected"; isValidate: false }
            TableTextEditZintra { text: "Cell" }
            TextAreaZintra { text: "Several lines of\ntext"; width: 160; height: 50 }
        }
        Row {
            spacing: 12
            SpinBoxZintra { from: 0; to: 10; value: 5 }
            SpinBoxLoopZintra { from: 0; to: 359.9; value: 359.9 }
            SliderZintra { objectName: "gallerySlider"; text: "Brightness"; units: "%"; value: 40; width: 260
                           property int moves: 0; onValueModified: moves++ }
            CheckBoxZintra { text: "Check box"; checked: true }
            CheckBoxZintra { text: "Unchecked" }
            SwitchZintra { active: true }
            SwitchZintra { objectName: "gallerySwitch"; property int clicks: 0; onClicked: clicks++ }
            SwitchZintra { active: true; isTableColors: true }
            ComboBoxZintra { objectName: "galleryCombo"; model: ["Day", "Dusk", "Night"] }
            LatitudeEdit { latitude: "59\u00b026.120'N" }
            LongitudeEdit { longitude: "010\u00b030.500'E" }
            CalendarRangeLabel { startDate: "01.05.2025"; stopDate: "07.05.2025" }
        }
        Row {
            spacing: 12
            TableViewZintra {
                width: 420
                height: 240
                model: rows
                Component.onCompleted: setRows([2])
                C1.TableViewColumn { role: "time"; title: "UTC"; width: 90; delegate: TableColumnDelegateZintra {} }
                C1.TableViewColumn { role: "text"; title: "Text"; width: 200; delegate: TableColumnDelegateZintra {} }
                C1.TableViewColumn { role: "source"; title: "Source"; width: 110; delegate: TableColumnDelegateZintra {} }
            }
            CalendarZintra { isTime: true }
            AccordionZintraV2 {
                width: 220
                height: 240
                AccordionPage { width: 220; title: "Open section"; delegate: Component { LabelZintra { text: "Content" } } }
                AccordionPage { width: 220; title: "Closed section"; isColapsed: true; delegate: Component { LabelZintra { text: "Hidden" } } }
            }
            Item {
                width: 60
                height: 240
                Rectangle { anchors.fill: parent; color: "#7f9fb0" }
                ScaleBarZintra { x: 10; y: 10; scale: 25000; common: QtObject { function getOneNmInPixels(scene) { return 200 } } }
            }
            Column {
                spacing: 8
                ShowInfoZintra { id: info; objectName: "galleryInfo"; width: 300; showTime: 3600000; Component.onCompleted: showInfo("Information strip") }
                InfoDialog { visible: true; anchors.centerIn: undefined; opacity: 1; width: 300; title: "Information dialog" }
            }
        }
        Row {
            spacing: 12
            // What a page puts between a dialog's title and its buttons.
            SimpleDialog {
                visible: true; anchors.centerIn: undefined; width: 300; title: "Send the route?"
                Column {
                    spacing: 6
                    Row { spacing: 8; LabelZintra { text: "Format:" } ComboBoxZintra { model: ["RTZ", "RTZP"] } }
                    LabelZintra { text: "Wing (EI0002)" }
                    CheckBoxZintra { text: "Zipped"; checked: true }
                    RadioButtonZintra { text: "All stations" }
                    SmartButtonZintra { text: "Charts" }
                }
            }
            ListDialog { visible: true; anchors.centerIn: undefined; width: 260; title: "Choose"; listModel: ["One", "Two"]; selectedItems: [1] }
            Calendars { isTime: false }
        }
    }
}
