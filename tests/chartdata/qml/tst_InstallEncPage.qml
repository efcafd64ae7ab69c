import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/SencWidget"
import "qrc:/common/qml/SencWidget/InstallEnc.js" as InstallEnc

// The install page against stand-ins of its two models.
Item {
    id: root
    width: 900
    height: 600

    QtObject {
        id: senc
        property bool isSearching: false
        property bool isInstalling: false
        property int scans: 0
        property var installed: []
        signal fileFounded(int type, string info)
        function btnScanEncsClicked() { scans += 1 }
        function cancelSearch() {}
        function installCharts(path, name) {
            installed.push(path + "|" + name)
            return true
        }
    }
    QtObject {
        id: tree
        function datasetNames() { return ["Demo", "\u0413\u0430\u0432\u0430\u043d\u044c"] }
        function lockedToModify(name) { return name === "OVERVIEW" }
    }

    Install_Enc_Page {
        id: page
        anchors.fill: parent
        senc: senc
        tree: tree
    }

    TestCase {
        name: "InstallEncPage"
        when: windowShown

        function init() {
            page.found.clear()
            page.selected = -1
            senc.installed = []
            if (page.nameDialog.opened)
                page.nameDialog.close()
        }

        function test_found_items_split_at_the_last_two_commas_data() {
            return [
                { tag: "plain", info: "/media/USB/ENC_ROOT,ENC,Unencrypted",
                  path: "/media/USB/ENC_ROOT", kind: "ENC", encryption: "Unencrypted" },
                { tag: "commas in the path", info: "/media/a,b/c,d/ENC_ROOT,ENC SENC,Encrypted",
                  path: "/media/a,b/c,d/ENC_ROOT", kind: "ENC SENC", encryption: "Encrypted" },
                { tag: "empty kind", info: "/media/x,,Unencrypted", path: "/media/x", kind: "", encryption: "Unencrypted" },
                { tag: "archive", info: "/media/x.zip,Archive,Unknown", path: "/media/x.zip", kind: "Archive",
                  encryption: "Unknown" },
                { tag: "two parts", info: "/media/x,ENC", path: null },
                { tag: "no path", info: ",ENC,Unknown", path: null },
            ]
        }
        function test_found_items_split_at_the_last_two_commas(data) {
            var row = InstallEnc.parseFound(data.info)
            if (data.path === null) {
                compare(row, null)
                senc.fileFounded(0, data.info)
                compare(page.found.count, 0)
                return
            }
            compare(row.path, data.path)
            compare(row.kind, data.kind)
            compare(row.encryption, data.encryption)
            senc.fileFounded(0, data.info)
            senc.fileFounded(2, data.info)   // certificate items are another page's
            compare(page.found.count, 1)
            compare(page.found.get(0).path, data.path)
        }

        function test_dataset_names_data() {
            return [
                { tag: "plain", name: "Demo", accepted: "Demo" },
                { tag: "cyrillic and the dash", name: "\u041a\u0430\u0440\u0442\u044b_\u0401\u0451-2", accepted: "\u041a\u0430\u0440\u0442\u044b_\u0401\u0451-2" },
                { tag: "forty", name: "a".repeat(40), accepted: "a".repeat(40) },
                { tag: "forty-one", name: "a".repeat(41), accepted: "" },
                { tag: "empty", name: "", accepted: "" },
                { tag: "blank", name: "a b", accepted: "" },
                { tag: "brace, inside _ to \u0451", name: "a{b", accepted: "" },
                { tag: "tilde", name: "a~b", accepted: "" },
                { tag: "greek", name: "\u03a3", accepted: "" },
                { tag: "slash", name: "a/b", accepted: "" },
                { tag: "locked", name: "OVERVIEW", accepted: "" },
                { tag: "not locked in lower case", name: "overview", accepted: "overview" },
            ]
        }
        function test_dataset_names(data) {
            compare(InstallEnc.acceptedName(data.name, tree.lockedToModify), data.accepted)
        }

        function test_the_dialog_installs_the_row_under_the_typed_name() {
            senc.fileFounded(0, "/media/a,b/ENC_ROOT,ENC,Unencrypted")
            page.selected = 0
            page.nameDialog.open()
            tryCompare(page.nameDialog, "opened", true)
            compare(page.nameDialog.names, ["Demo", "\u0413\u0430\u0432\u0430\u043d\u044c"])
            page.nameField.forceActiveFocus()
            keyClick(Qt.Key_N)
            keyClick(Qt.Key_Space)        // refused by the field
            keyClick(Qt.Key_BraceLeft)    // likewise
            keyClick(Qt.Key_Minus)
            keyClick(Qt.Key_1)
            compare(page.nameField.text, "n-1")
            page.nameDialog.confirm()
            compare(senc.installed, ["/media/a,b/ENC_ROOT|n-1"])
            tryCompare(page.nameDialog, "opened", false)
        }

        function test_a_locked_or_empty_name_keeps_the_dialog_open() {
            senc.fileFounded(0, "/media/USB/ENC_ROOT,ENC,Unencrypted")
            page.selected = 0
            page.nameDialog.open()
            tryCompare(page.nameDialog, "opened", true)
            page.nameField.text = "OVERVIEW"
            page.nameDialog.confirm()
            page.nameField.text = ""
            page.nameDialog.confirm()
            compare(senc.installed, [])
            verify(page.nameDialog.opened)
        }
    }
}
