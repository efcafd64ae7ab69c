import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/SencWidget"

// The certificate page against a stand-in of the page model.
Item {
    id: root
    width: 900
    height: 600

    QtObject {
        id: senc
        property bool isSearching: false
        property bool isInstalling: false
        property int scans: 0
        property var installs: []
        signal fileFounded(int type, string info)
        function btnScanCertsClicked() { scans += 1 }
        function cancelSearch() {}
        function getCertificateInfo(path) {
            if (path.indexOf(".zip") >= 0)
                return {}
            return { name: "IHO", start: "01.03.2025", end: "31.03.2035", isIHO: path.indexOf("other") < 0,
                     isInstalled: path.indexOf("installed") >= 0, isExpired: false }
        }
        function installCertificate(path) {
            installs.push(path)
            return true
        }
    }

    Install_Cert_page {
        id: page
        anchors.fill: parent
        senc: senc
    }

    SignalSpy {
        id: infoSpy
        target: page
        signalName: "showInfo"
    }

    TestCase {
        name: "InstallCertPage"
        when: windowShown

        function init() {
            page.found.clear()
            page.selected = -1
            senc.installs = []
            infoSpy.clear()
        }

        function test_scans_on_creation() {
            compare(senc.scans, 1)
        }

        function test_rows_of_found_files() {
            senc.fileFounded(0, "/media/USB/ENC_ROOT")
            senc.fileFounded(2, "/media/USB/IHO.CRT")
            senc.fileFounded(2, "/media/USB/set.zip/other.CRT")
            compare(page.found.count, 2)
            compare(page.rowTitle(page.found.get(0)), "IHO: /media/USB/IHO.CRT")
            compare(page.rowDetails(page.found.get(0)),
                    "begin:01.03.2025, end:31.03.2035, IHO, Not installed, Valid")
            compare(page.rowTitle(page.found.get(1)), "/media/USB/set.zip/other.CRT")
            compare(page.rowDetails(page.found.get(1)), "")
        }

        function test_install_marks_the_row() {
            senc.fileFounded(2, "/media/USB/IHO.CRT")
            page.selected = 0
            page.install()
            compare(senc.installs, ["/media/USB/IHO.CRT"])
            compare(page.found.get(0).installed, true)
            compare(page.selected, -1)
        }

        function test_an_installed_row_is_not_installed_again() {
            senc.fileFounded(2, "/media/USB/installed.CRT")
            page.selected = 0
            var button = findChild(page, "installButton")
            verify(button.enabled)
            mouseClick(button)
            compare(senc.installs.length, 0)
            compare(infoSpy.count, 1)
            compare(infoSpy.signalArguments[0][0], "SA Certificate is already installed")
        }
    }
}
