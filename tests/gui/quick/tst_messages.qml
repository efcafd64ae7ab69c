import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/MessageWidgets"

Item {
    id: page
    width: 800
    height: 600

    Column {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 2
        spacing: 2
        MessageWidget { id: newest; objectName: "temproraryMessageWidget" }
        PermanentMessageWidget { id: permanent; objectName: "permanentMessageWidget" }
    }

    Component {
        id: emptyWidget
        PermanentMessageWidget { model: QtObject { property var permanentMessagesList: [] } }
    }

    TestCase {
        name: "Messages"
        when: windowShown

        function cleanup() {
            while (newest.visible)
                MessagesModel.removeNewestMessage()
            MessagesModel.removePermanentMessage("a")
            MessagesModel.removePermanentMessage("b")
        }

        function test_timeLabel_data() {
            return [ { tag: "seconds", seconds: 5, text: "+ 05" },
                     { tag: "75 s", seconds: 75, text: "+ 01:15" },
                     { tag: "an hour and 5 s", seconds: 3605, text: "+ 01:05" },
                     { tag: "an hour and a minute", seconds: 3660, text: "+ 01:01:00" } ]
        }
        function test_timeLabel(data) {
            compare(newest.timeString(data.seconds), data.text)
        }

        function test_newestMessageWithItsAgeAndClose() {
            verify(!newest.visible)
            compare(newest.width, 300)
            MessagesModel.addMessage("Image generation time exceeded 1 second", 15)
            verify(newest.visible)
            compare(findChild(newest, "messageText").text, "Image generation time exceeded 1 second")
            compare(findChild(newest, "messageText").font.pixelSize, 16)
            verify(findChild(newest, "messageText").font.bold)
            compare(newest.timeText, "")
            for (var i = 0; i < 5; ++i)
                MessagesModel.checkMessageTimeout()
            // The age is shown on the display's pace, the newest of the ticks between.
            tryCompare(newest, "timeText", "+ 05", 2000)
            var close = findChild(newest, "messageCloseButton")
            compare(close.source, "qrc:/common/icons/close.svg")
            compare(close.width, 40)
            compare(close.height, 27)
            mouseClick(close)
            verify(!newest.visible)
        }

        function test_permanentMessagesInKeyOrder() {
            MessagesModel.addPermanentMessage("b", "Radar recording")
            MessagesModel.addPermanentMessage("a", "No UKC safety")
            verify(permanent.visible)
            var texts = permanent.texts
            verify(texts.indexOf("No UKC safety") >= 0)
            verify(texts.indexOf("No UKC safety") < texts.indexOf("Radar recording"))
            MessagesModel.removePermanentMessage("a")
            verify(permanent.texts.indexOf("No UKC safety") < 0)
            // Hidden while there is none.
            var empty = createTemporaryObject(emptyWidget, page)
            verify(!empty.visible)
        }

        function test_backgroundAtThirdOpacity() {
            MessagesModel.addMessage("Added event", 15)
            waitForRendering(newest)
            var background = findChild(newest, "messageBackground")
            compare(background.opacity, 0.3)
            compare(background.color, styles.controls.colorMessageBackground)
        }
    }
}
