// The bridge workstations on a real (virtual) display with the whole core started: the master's
// confirmation dialog in the main window, the workstations page with its hand-over and
// synchronisation, and the result of a synchronisation. With ECS_SCREENSHOT_DIR set, each step
// leaves a screenshot there.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/StubWindow.h"
#include "common/TestSupport.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "plugin/Gui.h"
#include "sensors/BridgeFixture.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

using korvel::ecs::MasterSlaveHandler;
using korvel::ecs::gui::GuiBase;
using namespace bridge_test;

namespace {

// Starts the core with two other stations online: b is the master with sync flags 1, c is an
// ordinary station. Tests hand bridge events straight to the handler, then read the effect from
// QML items found by object name and from the events posted to the dispatcher.
class WorkstationsPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's QML types have to be registered before the core starts, because its main
        // window does not load without them. The bridge module and this station's SFI are likewise
        // set before initializeCore, so the core finds them when it comes up.
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
        m_bridge->setOnlineNodes(std::map<std::string, NodeInfo>{
            {"b", node("b", "EI0002", L"Wing", {"10.0.0.2"}, true, 1)}, {"c", node("c", "EI0003", L"Aft")}});
        m_env.app->setBridgeModule(m_bridge);
        m_env.sensorManager->setSfi("EI0001");
        m_env.initializeCore();
        m_gui = m_env.app->GetGui();
        ASSERT_TRUE(m_gui);
        // A signal spy sees only what is emitted after it was made, so scenesReady has to come
        // later, from the event loop that wait() runs.
        QSignalSpy ready(m_gui, &GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        // Whatever was posted during start-up is dropped, so a test counts only the events that
        // follow.
        m_env.dispatcher->clear();
        m_ownName = m_env.app->GetSettings()
                        ->sensorSettings()
                        ->getSetting(korvel::ecs::settings::SensorSettings::DEVICE_NAME)
                        .toString();
    }
    void TearDown() override
    {
        // The page window goes first, so that warnings raised while its items are destroyed are
        // still caught by the check below. A single Qt warning fails the test.
        m_page.reset();
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }

    MasterSlaveHandler* handler() const { return m_env.app->GetMasterSlaveHandler(); }
    void receive(const BridgeEvent& event) { handler()->handleBridgeEvent(event); }

    // Builds the settings page in a stub window on the core's own engine, without going through
    // the main window's menus. Returns null if the page did not load, so callers assert on the
    // result before using it.
    QQuickItem* showPage()
    {
        QString error;
        m_page = testsupport::stubWindow(
            *m_env.app->getEngine(), "import \"qrc:/common/qml/Settings/TamrixSettingsPages\"",
            "DeviceNodesSettings { objectName: \"page\"; anchors.fill: parent }", {900, 640}, &error);
        EXPECT_TRUE(m_page) << error.toStdString();
        return m_page ? m_page->findChild<QQuickItem*>("page") : nullptr;
    }
    static QList<QQuickItem*> items(QQuickItem* root, const QString& name)
    {
        return testsupport::quickItems(root, name);
    }
    static QStringList texts(const QList<QQuickItem*>& found)
    {
        QStringList out;
        for (QQuickItem* item : found)
            out << item->property("text").toString();
        return out;
    }
    // Reads effective visibility: in Qt Quick an item below a hidden parent is not visible either,
    // whatever its own property was set to.
    static QList<bool> shown(const QList<QQuickItem*>& found)
    {
        QList<bool> out;
        for (QQuickItem* item : found)
            out << item->isVisible();
        return out;
    }
    // Emits the button's clicked signal directly, with no mouse event. That also works on a
    // disabled button, which is why the tests look at isEnabled separately.
    static void click(QObject* button) { QMetaObject::invokeMethod(button, "clicked"); }
    void screenshot(QQuickWindow* window, const char* name)
    {
        EXPECT_TRUE(testsupport::screenshotIfAsked(window, name));
    }
    // What the handler and the pages did is laid out and drawn.
    void settle() { ASSERT_TRUE(testsupport::waitFramesEverywhere()); }

    // Members are destroyed in reverse order, so a page window that is still there goes before the
    // environment whose engine it was built on, and the environment goes before the bridge module.
    std::shared_ptr<sim::FakeBridgeModule> m_bridge = std::make_shared<sim::FakeBridgeModule>();
    testsupport::HostEnv m_env;
    GuiBase* m_gui = nullptr;
    std::unique_ptr<QQuickWindow> m_page;
    QString m_ownName;
};

}  // namespace

TEST_F(WorkstationsPagesTest, MasterConfirmsOrTheRequestIsWithdrawn)
{
    QQuickWindow* window = m_gui->getQuickWindow(0);
    QObject* dialog = window->findChild<QObject*>("masterRequestDialog");
    ASSERT_TRUE(dialog);
    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("", "EI0001")));
    receive(bridgeEvent(BridgeEventType::MasterRequest, true, node("c", "EI0003", L"Aft")));
    // The dialog opens from the event loop, so its state is waited for and not read at once.
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    EXPECT_EQ(dialog->property("title").toString(),
              "Workstation [Aft; EI0003] requests the Master rights.\nConfirm the transfer?");
    screenshot(window, "master-request");

    // The time-out withdraws it, and an empty request does not open it again.
    receive(bridgeEvent(BridgeEventType::RequestTimeout));
    ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->property("visible").toBool(); }, 5000));
    receive(bridgeEvent(BridgeEventType::RequestTimeout));
    // That something does not happen cannot be waited for, so frames are drawn first to give a
    // wrongly opened dialog the chance to show.
    settle();
    EXPECT_FALSE(dialog->property("visible").toBool());

    receive(bridgeEvent(BridgeEventType::MasterRequest, true, node("c", "EI0003", L"Aft")));
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    // Clears the earlier posts, so that a reply found below can only come from the confirmation
    // that follows.
    m_env.dispatcher->clear();
    // Confirms by name on the dialog itself, without looking up its button.
    QMetaObject::invokeMethod(dialog, "apply");
    // Only the reply counts: the handler's own announcements may go out meanwhile.
    std::vector<BridgeEvent> replies;
    for (const auto& posted : m_env.dispatcher->posted(61)) {
        const auto event = std::any_cast<BridgeEvent>(posted.payload);
        if (event.type == static_cast<int32_t>(BridgeEventType::MasterReply))
            replies.push_back(event);
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].result);
}

// Another station's name is its text, never markup read into the title.
TEST_F(WorkstationsPagesTest, RequestingStationsNameIsShownAsItIs)
{
    QQuickWindow* window = m_gui->getQuickWindow(0);
    QObject* dialog = window->findChild<QObject*>("masterRequestDialog");
    ASSERT_TRUE(dialog);
    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("", "EI0001")));
    // Runs one whole request for a name and returns the title's text and natural width. The width
    // is read while the dialog is open, and the time-out then closes it so that the next call
    // starts from a closed dialog. EXPECT is used throughout because ASSERT cannot be used in a
    // function that returns a value.
    const auto titleWidth = [&](const std::wstring& name) {
        receive(bridgeEvent(BridgeEventType::MasterRequest, true, node("c", "EI0003", name)));
        EXPECT_TRUE(testsupport::waitFor([&] { return dialog->property("opened").toBool(); }, 5000));
        auto* title = qobject_cast<QQuickItem*>(dialog->findChild<QObject*>("dialogTitle"));
        EXPECT_TRUE(title);
        const double width = title ? title->implicitWidth() : 0.0;
        receive(bridgeEvent(BridgeEventType::RequestTimeout));
        EXPECT_TRUE(testsupport::waitFor([&] { return !dialog->property("opened").toBool(); }, 5000));
        return std::make_pair(title ? title->property("text").toString() : QString(), width);
    };
    const auto plain = titleWidth(L"Aft");
    // The text property returns the source string however it is drawn, so only the width tells
    // markup from plain text. Read as markup, this name would be a bold Aft, hardly wider than the
    // plain one; the margin of 10 is there to exceed that difference.
    const auto marked = titleWidth(L"<b>Aft</b>");
    EXPECT_TRUE(marked.first.contains("[<b>Aft</b>; EI0003]")) << marked.first.toStdString();
    // The tags take room of their own: they are drawn, not obeyed.
    EXPECT_GT(marked.second, plain.second + 10);
    screenshot(window, "master-request-markup");
}

TEST_F(WorkstationsPagesTest, PageListsStationsAndOffersTheMastersActions)
{
    QQuickItem* page = showPage();
    ASSERT_TRUE(page);
    settle();
    // The other stations come first, b before c, and this station's row is last. The lists below
    // follow the same row order.
    EXPECT_EQ(texts(items(page, "nodeName")), (QStringList{"Wing - Master", "Aft", m_ownName}));
    // Every SFI written alike, this station's too; the addresses without a trailing separator.
    EXPECT_EQ(texts(items(page, "nodeSfi")), (QStringList{"EI0002", "EI0003", "EC0001"}));
    EXPECT_EQ(shown(items(page, "nodeIps")), (QList<bool>{true, false, false}));
    EXPECT_EQ(texts(items(page, "nodeIps")).value(0), "10.0.0.2");
    EXPECT_EQ(shown(items(page, "transferButton")), (QList<bool>{false, false, false})) << "not the master";
    QQuickItem* request = page->findChild<QQuickItem*>("masterRequestButton");
    QQuickItem* accept = page->findChild<QQuickItem*>("acceptMasterButton");
    QQuickItem* synchronize = page->findChild<QQuickItem*>("synchronizeButton");
    ASSERT_TRUE(request && accept && synchronize);
    // As a slave with a master online, this station may ask for the role but not simply take it.
    EXPECT_TRUE(request->isEnabled());
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(synchronize->isEnabled());
    screenshot(m_page.get(), "workstations-slave");

    click(request);
    auto posted = m_env.dispatcher->posted(61);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::any_cast<BridgeEvent>(posted[0].payload).type, static_cast<int32_t>(BridgeEventType::MasterRequest));

    // With the master gone there is nobody to ask or to synchronise from, so both of those buttons
    // go off and taking over the role becomes possible.
    receive(bridgeEvent(BridgeEventType::MasterLost));
    settle();
    EXPECT_FALSE(request->isEnabled());
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_FALSE(synchronize->isEnabled());
    EXPECT_EQ(texts(items(page, "nodeName")), (QStringList{"Wing", "Aft", m_ownName}));

    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("", "EI0001")));
    settle();
    EXPECT_EQ(shown(items(page, "transferButton")), (QList<bool>{true, true, false})) << "never on the own row";
    EXPECT_EQ(texts(items(page, "nodeName")), (QStringList{"Wing", "Aft", m_ownName + " - Master"}));
    screenshot(m_page.get(), "workstations-master");
    // The master request posted above has the same id 61 and would otherwise be counted again.
    m_env.dispatcher->clear();
    // Row 1 is station c, so the node id in the event shows that the button hands over to the
    // station of its own row.
    click(items(page, "transferButton").at(1));
    posted = m_env.dispatcher->posted(61);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::any_cast<BridgeEvent>(posted[0].payload).node.id, "c");
}

TEST_F(WorkstationsPagesTest, SynchronisationIsOfferedStartedAndReported)
{
    QQuickItem* page = showPage();
    ASSERT_TRUE(page);
    QObject* dialog = m_page->findChild<QObject*>("syncDialog");
    QObject* unavailable = m_page->findChild<QObject*>("syncUnavailableDialog");
    ASSERT_TRUE(dialog && unavailable);
    click(page->findChild<QQuickItem*>("synchronizeButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    // The master (flags 1) offers charts but no settings sets.
    auto* contents = qobject_cast<QQuickItem*>(dialog);
    // Kind 1 is not offered for flags 1, so applying it opens the second dialog and posts nothing.
    // Looking items up with value(0) gives null for an empty list, where at(0) would be out of
    // range.
    click(items(contents, "syncKind1").value(0));
    click(items(contents, "applyButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return unavailable->property("opened").toBool(); }, 5000));
    EXPECT_TRUE(dialog->property("visible").toBool()) << "the choice stays open";
    EXPECT_TRUE(m_env.dispatcher->posted(68).empty());
    screenshot(m_page.get(), "sync-unavailable");
    click(items(qobject_cast<QQuickItem*>(unavailable), "applyButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !unavailable->property("visible").toBool(); }, 5000));

    // Kind 0 is offered for flags 1, so the same dialog, still open, now closes and posts one
    // event.
    click(items(contents, "syncKind0").value(0));
    click(items(contents, "applyButton").value(0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->property("visible").toBool(); }, 5000));
    const auto posted = m_env.dispatcher->posted(68);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(posted[0].payload), 0);

    // The host reports progress: the page waits, then the main window tells the result.
    auto* sync = static_cast<korvel::ecs::gui::Gui*>(m_gui)->syncModel();
    korvel::sync::SyncProcessStatusStruct status;
    // Status 1 puts the page in its busy state, with the button off so that no second run can be
    // started meanwhile. Status 2 below ends it with the success text.
    status.status = 1;
    sync->onSyncStatusChanged(status);
    settle();
    EXPECT_TRUE(page->findChild<QQuickItem*>("syncBusy")->isVisible());
    EXPECT_FALSE(page->findChild<QQuickItem*>("synchronizeButton")->isEnabled());
    screenshot(m_page.get(), "sync-running");
    status.status = 2;
    sync->onSyncStatusChanged(status);
    // The result is told by the main window's dialog, so it is looked up there and not in the
    // page's window.
    QObject* info = m_gui->getQuickWindow(0)->findChild<QObject*>("infoDialog");
    ASSERT_TRUE(info);
    ASSERT_TRUE(testsupport::waitFor([&] { return info->property("opened").toBool(); }, 5000));
    // The text item is found by how its text begins. Objects without a text property give an empty
    // string and are passed over.
    QObject* infoText = nullptr;
    for (QObject* o : info->findChildren<QObject*>())
        if (o->property("text").toString().startsWith("Synchronization"))
            infoText = o;
    ASSERT_TRUE(infoText);
    EXPECT_EQ(infoText->property("text").toString(),
              "Synchronization finished successfully.\nChanges will be applied after system reboot.");
    EXPECT_FALSE(page->findChild<QQuickItem*>("syncBusy")->isVisible());
}
