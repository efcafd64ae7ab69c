import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/VirtKeyboard"

// The on-screen keyboard's key pages on a recording model: the codes and texts each key sends,
// shift, the one-second holds, the repeating keys, and the panel loading the model's page.
Item {
    id: root
    width: 900
    height: 500

    QtObject {
        id: fake
        property bool isShiftPressed: false
        property url kbdSource: ""
        property var calls: []
        function btnClicked(code, text) {
            calls = calls.concat([[code, text === undefined ? "" : text]])
        }
    }

    Component { id: engComponent; KbdEng { keyboard: fake } }
    Component { id: rusComponent; KbdRus { keyboard: fake } }
    Component { id: figureComponent; KbdFigureSign { keyboard: fake } }
    Component { id: signComponent; KbdSign { keyboard: fake } }
    Component { id: widgetComponent; VirtualKbdWidget { keyboard: fake; visible: false } }
    Component { id: editComponent; TextEditZintra { width: 200 } }
    Component {
        id: underComponent
        MouseArea {
            property int clicks: 0
            anchors.fill: parent
            onClicked: clicks++
        }
    }

    TestCase {
        name: "VirtualKeyboardPages"
        when: windowShown

        function init() {
            fake.calls = []
            fake.isShiftPressed = false
            fake.kbdSource = ""
        }

        function page(component) {
            var p = createTemporaryObject(component, root)
            verify(p)
            return p
        }
        function key(p, name) {
            var k = findChild(p, "key_" + name)
            verify(k, "key " + name)
            return k
        }
        function tap(p, name) {
            var k = key(p, name)
            mouseClick(k, k.width / 2, k.height / 2)
        }

        function test_keysSendTheirCodeAndText_data() {
            var rows = []
            function add(component, tagPrefix, cases) {
                for (var i = 0; i < cases.length; ++i)
                    rows.push({ tag: tagPrefix + " " + cases[i][0], page: component, key: cases[i][0],
                                code: cases[i][1], text: cases[i].length > 2 ? cases[i][2] : cases[i][0] })
            }
            add(engComponent, "eng", [
                ["q", Qt.Key_Q], ["p", Qt.Key_P], ["a", Qt.Key_A], ["l", Qt.Key_L], ["z", Qt.Key_Z],
                ["m", Qt.Key_M], ["/", Qt.Key_Slash], [".", Qt.Key_Period], ["close", Qt.Key_Escape, ""],
                ["language", 9999, ""], ["page", 0, "?123"], ["enter", Qt.Key_Return, ""]])
            add(rusComponent, "rus", [
                ["ё", Qt.Key_Atilde], ["й", Qt.Key_Q], ["ц", Qt.Key_W], ["у", Qt.Key_E], ["к", Qt.Key_R],
                ["е", Qt.Key_T], ["н", Qt.Key_Y], ["г", Qt.Key_U], ["ш", Qt.Key_I], ["щ", Qt.Key_O],
                ["з", Qt.Key_P], ["х", Qt.Key_BraceLeft], ["ф", Qt.Key_A], ["ы", Qt.Key_S], ["в", Qt.Key_D],
                ["а", Qt.Key_F], ["п", Qt.Key_G], ["р", Qt.Key_H], ["о", Qt.Key_J], ["л", Qt.Key_K],
                ["д", Qt.Key_L], ["ж", Qt.Key_Semicolon], ["э", Qt.Key_Apostrophe], ["ъ", Qt.Key_BraceRight],
                ["я", Qt.Key_Z], ["ч", Qt.Key_X], ["с", Qt.Key_C], ["м", Qt.Key_V], ["и", Qt.Key_B],
                ["т", Qt.Key_N], ["ь", Qt.Key_M], ["б", Qt.Key_Comma], ["ю", Qt.Key_Period],
                ["close", Qt.Key_Escape, ""], ["language", 9999, ""], ["page", 0, "?123"],
                ["enter", Qt.Key_Return, ""]])
            add(figureComponent, "figures", [
                ["1", Qt.Key_1], ["0", Qt.Key_0], ["@", Qt.Key_At], ["#", Qt.Key_NumberSign],
                ["$", Qt.Key_Dollar], ["_", Qt.Key_Underscore], ["&", Qt.Key_Ampersand], ["-", Qt.Key_Minus],
                ["+", Qt.Key_Plus], ["(", Qt.Key_ParenLeft], [")", Qt.Key_ParenRight], ["/", Qt.Key_Slash],
                ["*", Qt.Key_Asterisk], ["\"", Qt.Key_QuoteDbl], ["'", Qt.Key_Apostrophe], [":", Qt.Key_Colon],
                [";", Qt.Key_Semicolon], ["!", Qt.Key_Exclam], ["?", Qt.Key_Question], [",", Qt.Key_Comma],
                [".", Qt.Key_Period], ["page", 0, "=/<"], ["abc", 0], ["close", Qt.Key_Escape, ""],
                ["enter", Qt.Key_Return, ""]])
            add(signComponent, "signs", [
                ["~", Qt.Key_AsciiTilde], ["`", Qt.Key_QuoteLeft], ["|", Qt.Key_Bar], ["\u221a", 0],
                ["\u03c0", 0], ["\u00f7", Qt.Key_division], ["\u00d7", Qt.Key_multiply],
                ["\u00b6", Qt.Key_paragraph], ["\u0394", 0], ["/", Qt.Key_Slash], ["\u00a3", Qt.Key_sterling],
                ["\u00a2", Qt.Key_cent], ["\u20ac", 0], ["\u00a5", Qt.Key_yen], ["^", Qt.Key_AsciiCircum],
                ["\u00b0", Qt.Key_degree], ["=", Qt.Key_Equal], ["{", Qt.Key_BraceLeft], ["}", Qt.Key_BraceRight],
                ["\\", Qt.Key_Backslash], ["%", Qt.Key_Percent], ["\u00a9", Qt.Key_copyright],
                ["\u00ae", Qt.Key_registered], ["\u2122", 0], ["\u2713", 0], ["[", Qt.Key_BracketLeft],
                ["]", Qt.Key_BracketRight], ["<", Qt.Key_Less], [">", Qt.Key_Greater], ["page", 0, "?123"],
                ["abc", 0], ["close", Qt.Key_Escape, ""]])
            return rows
        }

        function test_keysSendTheirCodeAndText(data) {
            var p = page(data.page)
            tap(p, data.key)
            compare(fake.calls.length, 1)
            compare(fake.calls[0][0], data.code)
            compare(fake.calls[0][1], data.text)
        }

        function test_pagesHaveTheirWidth_data() {
            return [{ tag: "eng", page: engComponent, width: 400 }, { tag: "rus", page: rusComponent, width: 470 },
                    { tag: "figures", page: figureComponent, width: 400 },
                    { tag: "signs", page: signComponent, width: 400 }]
        }
        function test_pagesHaveTheirWidth(data) {
            var p = page(data.page)
            compare(p.keyboardWidth, data.width)
            compare(p.implicitHeight, 160 * sdkView.sf)
        }

        function test_shiftSendsCapitalsAndToggles_data() {
            return [{ tag: "eng", page: engComponent, key: "a", code: Qt.Key_A, capital: "A" },
                    { tag: "rus", page: rusComponent, key: "я", code: Qt.Key_Z, capital: "Я" },
                    { tag: "rus ё", page: rusComponent, key: "ё", code: Qt.Key_Atilde, capital: "Ё" }]
        }
        function test_shiftSendsCapitalsAndToggles(data) {
            var p = page(data.page)
            var shift = key(p, "shift")
            verify(!shift.checked)
            tap(p, "shift")
            compare(fake.calls, [[Qt.Key_Shift, "true"]])
            // The model latches shift; the keys follow it.
            fake.isShiftPressed = true
            verify(shift.checked)
            tap(p, data.key)
            tap(p, data.key)
            tap(p, "shift")
            compare(fake.calls, [[Qt.Key_Shift, "true"], [data.code, data.capital], [data.code, data.capital],
                                 [Qt.Key_Shift, "false"]])
        }

        function test_holdTypesTheAlternate_data() {
            return [{ tag: "eng q", page: engComponent, key: "q", code: Qt.Key_1, text: "1" },
                    { tag: "eng p", page: engComponent, key: "p", code: Qt.Key_0, text: "0" },
                    { tag: "rus ё", page: rusComponent, key: "ё", code: Qt.Key_AsciiTilde, text: "~" },
                    { tag: "rus й", page: rusComponent, key: "й", code: Qt.Key_1, text: "1" },
                    { tag: "rus з", page: rusComponent, key: "з", code: Qt.Key_0, text: "0" }]
        }
        function test_holdTypesTheAlternate(data) {
            var p = page(data.page)
            var k = key(p, data.key)
            mousePress(k, k.width / 2, k.height / 2)
            tryVerify(function() { return fake.calls.length > 0 }, 10000)
            mouseRelease(k, k.width / 2, k.height / 2)
            // Only the alternate: nothing on release.
            compare(fake.calls, [[data.code, data.text]])
        }

        function test_repeatingKeys_data() {
            return [{ tag: "eng space", page: engComponent, key: "space", code: Qt.Key_Space, text: " " },
                    { tag: "rus space", page: rusComponent, key: "space", code: Qt.Key_Space, text: " " },
                    { tag: "eng backspace", page: engComponent, key: "backspace", code: Qt.Key_Backspace, text: "" },
                    { tag: "figures backspace", page: figureComponent, key: "backspace", code: Qt.Key_Backspace,
                      text: "" },
                    { tag: "signs space", page: signComponent, key: "space", code: Qt.Key_Space, text: " " },
                    { tag: "signs enter", page: signComponent, key: "enter", code: Qt.Key_Return, text: "" }]
        }
        function test_repeatingKeys(data) {
            var p = page(data.page)
            var k = key(p, data.key)
            mousePress(k, k.width / 2, k.height / 2)
            // At once (a slow machine may already have repeated).
            verify(fake.calls.length >= 1)
            compare(fake.calls[0], [data.code, data.text])
            tryVerify(function() { return fake.calls.length >= 3 }, 10000)
            mouseRelease(k, k.width / 2, k.height / 2)
            verify(!findChild(k, "repeatTimer").running)
            var sent = fake.calls.length
            for (var i = 0; i < sent; ++i)
                compare(fake.calls[i], [data.code, data.text])
        }

        function test_enterOfTheLetterPagesSendsOnRelease() {
            var p = page(engComponent)
            var k = key(p, "enter")
            mousePress(k, k.width / 2, k.height / 2)
            compare(fake.calls.length, 0)
            mouseRelease(k, k.width / 2, k.height / 2)
            compare(fake.calls, [[Qt.Key_Return, ""]])
        }

        function test_spaceLabels() {
            compare(key(page(engComponent), "space").label, "english")
            compare(key(page(rusComponent), "space").label, "русский")
        }

        function test_panelLoadsTheModelsPage() {
            var under = createTemporaryObject(underComponent, root)
            // A page chosen before the panel existed comes when it is first shown.
            fake.kbdSource = "qrc:/common/qml/VirtKeyboard/KbdRus.qml"
            var widget = createTemporaryObject(widgetComponent, root)
            verify(!widget.page)
            widget.visible = true
            tryVerify(function() { return widget.page !== null }, 5000)
            compare(widget.width, 470 * sdkView.sf)
            compare(widget.height, 160 * sdkView.sf)
            tap(widget.page, "й")
            compare(fake.calls, [[Qt.Key_Q, "й"]])
            // Every change of the model's page is loaded.
            fake.kbdSource = "qrc:/common/qml/VirtKeyboard/KbdEng.qml"
            tryCompare(widget, "width", 400 * sdkView.sf)
            verify(findChild(widget.page, "key_q"))
            // Without a page, taps on the panel stay there.
            fake.kbdSource = ""
            tryVerify(function() { return widget.page === null }, 5000)
            compare(widget.width, 400 * sdkView.sf)
            mouseClick(widget, widget.width / 2, widget.height / 2)
            compare(under.clicks, 0)
            mouseClick(root, root.width - 5, root.height - 5)
            compare(under.clicks, 1)
        }
    }

    // The core's own keyboard model types into the focused text entry.
    TestCase {
        name: "VirtualKeyboardTyping"
        when: windowShown

        function cleanup() {
            KeyboardModel.btnClicked(Qt.Key_Shift, "false")
            KeyboardModel.forceClose()
        }

        function test_tapsTypeIntoTheFocusedEntry() {
            var edit = createTemporaryObject(editComponent, root)
            // The taps go to the application's focus object: the active window's focused item.
            tryVerify(function() { return root.Window.active }, 10000)
            edit.forceActiveFocus()
            KeyboardModel.btnClicked(Qt.Key_A, "a")
            KeyboardModel.btnClicked(Qt.Key_Shift, "true")
            KeyboardModel.btnClicked(Qt.Key_B, "B")
            KeyboardModel.btnClicked(0, "\u221a")
            tryCompare(edit, "text", "aB\u221a", 5000)
            KeyboardModel.btnClicked(Qt.Key_Shift, "false")
            KeyboardModel.btnClicked(Qt.Key_Backspace)
            tryCompare(edit, "text", "aB", 5000)
            // The page keys and shift type nothing.
            KeyboardModel.btnClicked(0, "?123")
            KeyboardModel.btnClicked(0, "abc")
            KeyboardModel.btnClicked(Qt.Key_Space, " ")
            tryCompare(edit, "text", "aB ", 5000)
        }
    }
}
