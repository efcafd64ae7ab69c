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
            function acceptRoute(row, uid, mode, name) {
                var call = [row, uid === undefined ? "" : uid, mode === undefined ? 0 : mode]
                if (name !== undefined)
                    call.push(name)
                accepted.push(call)
                setProperty(row, "StatusRole", 1)
                return true
            }
            function suggestedRouteName(row) { return get(row).RouteNameRole + "_copy" }
            function routeNameRefusal(name) {
                return name === "" ? "Enter a name for the route"
                     : name === "Alpha" ? "A route named Alpha is stored already" : ""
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

        // The first text under `item` that starts so; "" for none.
        function textStartingWith(item, start) {
            if (typeof item.text === "string" && item.text.indexOf(start) === 0)
                return item.text
            for (var i = 0; i < item.children.length; ++i) {
                var found = textStartingWith(item.children[i], start)
                if (found !== "")
                    return found
            }
            return ""
        }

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
            compare(textStartingWith(dialog, "The route already"), "The route already exists.\nSave?")
            verify(findChild(dialog, "overwriteButton").visible)
            mouseClick(findChild(dialog, data.button))
            compare(page.transfer.accepted, data.accepted)
            tryCompare(dialog, "visible", false)
            compare(findChild(row, "status").text, data.status)
            compare(receive.enabled, data.accepted.length === 0)
        }

        function type(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // "Save with a new name" asks for the name, offering a free one; a name the model refuses
        // shows why and cannot be saved.
        function test_aNewNameIsAskedForAndARefusedOneSaysWhy() {
            var page = makePage("uid-7")
            var row = findChild(page, "transferRow0")
            mouseClick(row)
            mouseClick(findChild(page, "receive"))
            var exist = findChild(page, "existDialog")
            tryCompare(exist, "opened", true)
            mouseClick(findChild(exist, "newNameButton"))
            var dialog = findChild(page, "newNameDialog")
            tryCompare(dialog, "opened", true)
            compare(page.transfer.accepted, [])
            var field = findChild(dialog, "newRouteName")
            var reason = findChild(dialog, "nameRefusal")
            var save = findChild(dialog, "applyButton")
            compare(field.text, "Alpha_copy")
            compare(reason.text, "")
            verify(save.enabled)

            mouseClick(field)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            type("Alpha")
            compare(reason.text, "A route named Alpha is stored already")
            verify(reason.visible)
            verify(!save.enabled)
            mouseClick(save)
            compare(page.transfer.accepted, [])

            type(" west")
            compare(reason.text, "")
            verify(save.enabled)
            mouseClick(save)
            compare(page.transfer.accepted, [[0, "uid-7", 2, "Alpha west"]])
            tryCompare(dialog, "visible", false)
            compare(findChild(row, "status").text, "Received")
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
