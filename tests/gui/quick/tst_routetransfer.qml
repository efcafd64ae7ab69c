import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Routes"

// The route exchange page over a stand-in of its model: one received route waiting, whose
// twin the route store may hold.
Item {
    id: root
    width: 1100
    height: 500

    Component {
        id: transferComponent
        ListModel {
            property bool isReceivedPage: true
            property string twin: "uid-7"
            property var accepted: []
            property var rejected: []
            function isRouteExistInSystem(row) { return twin }
            function acceptRoute(row, uid, mode) {
                accepted.push([row, uid === undefined ? "" : uid, mode === undefined ? 0 : mode])
                setProperty(row, "StatusRole", 1)
                return true
            }
            function rejectRoute(row) { rejected.push(row); setProperty(row, "StatusRole", 2); return true }
            function removeRoute(row) { remove(row) }
            function removeAllRoutes() { clear() }
            ListElement {
                RouteNameRole: "Alpha"; RouteVersionRole: 3; RouteTimeChangedRole: "N/D"; SenderNameRole: "EI0001"
                ReceiverNameRole: ""; StatusRole: 0; TimeSentRole: ""; TimeReceivedRole: "10:00:00 01.06.2026"
                IsMonitoredRole: true
            }
            ListElement {
                RouteNameRole: "Beta"; RouteVersionRole: 1; RouteTimeChangedRole: "N/D"; SenderNameRole: "EI0003"
                ReceiverNameRole: ""; StatusRole: -1; TimeSentRole: ""; TimeReceivedRole: "10:00:00 01.06.2026"
                IsMonitoredRole: false
            }
        }
    }
    Component { id: pageComponent; RoutesTransferPage { width: 1100; height: 500 } }

    TestCase {
        name: "RoutesTransferPage"
        when: windowShown

        function makePage(twin) {
            var transfer = createTemporaryObject(transferComponent, root, { twin: twin })
            var page = createTemporaryObject(pageComponent, root, { transfer: transfer })
            waitForRendering(page)
            return page
        }

        function test_aWaitingRouteWithATwinAsksHowToSave_data() {
            return [
                { tag: "Cancel", button: "cancelButton", accepted: [], status: "Waiting" },
                { tag: "Overwrite", button: "overwriteButton", accepted: [[0, "uid-7", 1]], status: "Received" },
                { tag: "Save with a new name", button: "newNameButton", accepted: [[0, "uid-7", 2]], status: "Received" },
            ]
        }
        function test_aWaitingRouteWithATwinAsksHowToSave(data) {
            var page = makePage("uid-7")
            var row = findChild(page, "transferRow0")
            compare(findChild(row, "name").text, "(M) Alpha")
            mouseClick(row)
            var receive = findChild(page, "receive")
            verify(receive.enabled)
            mouseClick(receive)
            var dialog = findChild(page, "existDialog")
            tryCompare(dialog, "opened", true)
            verify(findChild(dialog, "overwriteButton").visible)
            mouseClick(findChild(dialog, data.button))
            compare(page.transfer.accepted, data.accepted)
            tryCompare(dialog, "visible", false)
            compare(findChild(row, "status").text, data.status)
            compare(receive.enabled, data.accepted.length === 0)
        }

        function test_aRouteWithoutTwinIsReceivedAtOnce() {
            var page = makePage("")
            mouseClick(findChild(page, "transferRow0"))
            mouseClick(findChild(page, "receive"))
            compare(page.transfer.accepted, [[0, "", 0]])
            verify(!findChild(page, "existDialog").visible)
        }

        function test_onlyAWaitingRouteCanBeReceivedOrRejected() {
            var page = makePage("")
            mouseClick(findChild(page, "transferRow1"))
            verify(!findChild(page, "receive").enabled)
            verify(!findChild(page, "reject").enabled)
            mouseClick(findChild(page, "transferRow0"))
            mouseClick(findChild(page, "reject"))
            compare(page.transfer.rejected, [0])
            compare(findChild(findChild(page, "transferRow0"), "status").text, "Reject")
            verify(!findChild(page, "reject").enabled)
        }

        function test_theSentListShowsItsOwnColumns() {
            var page = makePage("")
            page.transfer.isReceivedPage = false
            verify(!findChild(page, "receive").visible)
            compare(findChild(findChild(page, "transferRow0"), "name").text, "Alpha")
            mouseClick(findChild(page, "clear"))
            compare(page.transfer.count, 0)
        }
    }
}
