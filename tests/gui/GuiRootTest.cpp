// The GUI root offscreen: what it publishes to QML, window and scene lookup, messages, the
// service privileges, screenshots and the once-only start-up of the view models.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include "FakeApplicationSettings.h"
#include "FakeLogger.h"
#include "SceneFBO.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/utils/ImageFile.h"
#include "common/CoreFixture.h"
#include "core/utils/SystemPaths.h"
#include "plugin/Gui.h"
#include "planning/RoutesEditModel.h"
#include "routes/VoyageProcessor.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "safety/AlertModel.h"
#include "shell/MessagesModel.h"
#include "shell/ShortcutsManager.h"
#include "targets/RadarRecordModel.h"

ECS_STARTS_THREADS;

using coretest::count;
using korvel::ecs::App;
using korvel::ecs::gui::Gui;
using korvel::ecs::gui::GuiBase;

namespace {

// Built from the source directory, so a test finds its document wherever the test program is run.
// The result is a file URL as text, the form setMainWindowUrl gets in these tests.
QString fixture(const char* name)
{
    return QUrl::fromLocalFile(testsupport::sourceDir() + "/tests/gui/fixtures/" + name).toString();
}

// A route editor whose event model could not be made.
class RoutesEditWithoutEvents : public korvel::ecs::gui::RoutesEditModel
{
public:
    using RoutesEditModel::RoutesEditModel;
    // Gives null while the rest of the route editor stays real, so the publishing code meets one
    // missing sub-model next to working ones such as the hazards model.
    korvel::ecs::gui::RoutesEventModel* eventModel() const override { return nullptr; }
};

// The real GUI root with a small window document and a licences directory that does not exist. It
// also opens up the protected parts the tests drive by hand: the replacing of models, the
// privileges tick and its timer.
class TestGui : public Gui
{
public:
    TestGui() : m_paths(missingLicences(m_noLicenses.path())) { setMainWindowUrl(fixture("PlainWindow.qml")); }
    // As if these allocations had failed.
    void dropModels()
    {
        // The replaced model comes back to the caller, which has to delete it. This must run
        // before initialize, because that is where the models are published to QML.
        delete replaceViewModel("AlertModel", nullptr);
        delete replaceViewModel("RoutesEditModel", new RoutesEditWithoutEvents(this));
    }
    using Gui::onServicePrivilegesTick;
    // Lets a test read the interval and whether the countdown runs, without waiting for a real
    // minute.
    QTimer* privilegesTimer() const { return m_servicePrivilegesTimer; }

private:
    // Static because it is called from the member initialisers, before the object is complete. It
    // copies the current paths and changes only the licences root.
    static korvel::ecs::SystemPaths missingLicences(const QString& dir)
    {
        korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
        // The temporary directory is real and empty, and this subdirectory is not created, so
        // loading licences fails the same way on every machine. ScenesReadyStartsTheModelsOnce
        // looks for "/missing/" in the log, so the name and both slashes matter.
        paths.licensesRoot = dir + "/missing/";
        return paths;
    }

    // Must stay declared before m_paths: members are built in declaration order, and the
    // initialiser of m_paths asks this directory for its path. The Gui base is built before both,
    // so its constructor still runs with the earlier system paths.
    QTemporaryDir m_noLicenses;
    const korvel::ecs::ScopedSystemPaths m_paths;
};

// The base alone: no countdown timer.
class BareGui : public GuiBase
{
public:
    // Reports success without loading anything, as the tests of this class need no window.
    bool initializeWindow(QQmlApplicationEngine*) override { return true; }
};

// The names as QML sees them, matched by exact spelling and case ("windModel" starts with a small
// letter). The first entry is the GUI root itself. A name added here also needs the static_assert
// in PublishesEveryModelAndOpensTheWindow changed.
const char* const kBaseNames[] = {"Gui",
                                  "LogbookModel",
                                  "LogbookTrackModel",
                                  "LogbookSentencesModel",
                                  "LogbookENCModel",
                                  "LogbookAlertsModel",
                                  "LogbookSettingsModel",
                                  "LogbookEventsModel",
                                  "LogbookObservationsModel",
                                  "LogbookLOPsModel",
                                  "AlertModel",
                                  "KeyboardModel",
                                  "NetworkDevicesModel",
                                  "NetworkConnModel",
                                  "LicensesModel",
                                  "CommonModel",
                                  "RoutesEditModel",
                                  "RoutesEventModel",
                                  "RoutesHazardsModel",
                                  "RoutesListModel",
                                  "RoutesEncsModel",
                                  "VoyageModel",
                                  "GroundCheckModel",
                                  "SencModel",
                                  "SACertsModel",
                                  "SencTreeModel",
                                  "JournalModel",
                                  "SencUpdateListModel",
                                  "UpdateRecordsModel",
                                  "ObjectTreeModel",
                                  "ObjectTableModel",
                                  "MarkersModel",
                                  "TimeSettingModel",
                                  "AisModel",
                                  "EchoSounderDiagramModel",
                                  "SensorsSettings",
                                  "NavigationWidgetModel",
                                  "MessagesModel",
                                  "SystemInfoModel",
                                  "LoggerModel",
                                  "RadarListModel",
                                  "SARModel",
                                  "RadarSensorSettingsModel",
                                  "RadarTargetModel",
                                  "PasswordController",
                                  "TooltipControllerObj",
                                  "ToolsModel",
                                  "ChartObjectsModel",
                                  "SystemStatusModel",
                                  "BackupModel",
                                  "TargetsTableProxyModel",
                                  "TargetsTableModel",
                                  "DeadReconingModel",
                                  "windModel",
                                  "VncModel",
                                  "ShortcutsModel",
                                  "RadarRecordModel",
                                  "TableViewManager",
                                  "SettingsModel",
                                  "DocsModel"};

// Checked only where every model is present; the test with a missing model walks kBaseNames alone.
const char* const kAppNames[] = {"ObservationModel",
                                 "RoutesTransferModel",
                                 "DeviceNodeSettingsModel",
                                 "NavtexModel",
                                 "AisMessagesModel",
                                 "AisMessagesProxyModel",
                                 "SyncModel",
                                 "ManualUpdates",
                                 "ManualUpdatesDatasetTableModel",
                                 "ManualUpdatesObjectEditorModel",
                                 "ManualUpdatesDictionaryModel",
                                 "ManualUpdatesObjectAttributesModel",
                                 "ManualUpdatesSlavesEditorModel",
                                 "ManualUpdatesSlaveAttributesModel",
                                 "ManualUpdatesHistoryModel",
                                 "PrintController",
                                 "CommunicationModel",
                                 "MediaDevicesModel",
                                 "WaterpostsModel",
                                 "WaterpostsController"};

// Each test gets a fresh logger and a fresh engine. A GUI made in a test body is destroyed before
// TearDown runs, and the engine and logger go after TearDown.
class GuiRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Released before the test as well as after it, so that a test does not rely on the one
        // before having cleaned up.
        testsupport::releaseCore();
        // QML types have to be registered before a document that uses them is loaded, or the load
        // fails.
        sim::registerEngineQmlTypes();
        // The result is dropped on purpose: warnings gathered earlier must not count in tests that
        // expect an empty list at their end.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        testsupport::releaseCore();
        // The application object outlives the test. Setting an invalid QVariant removes the
        // dynamic property, so the next test does not inherit a language list.
        QCoreApplication::instance()->setProperty("supportedLanguages", QVariant());
    }

    // An unknown name gives an invalid QVariant, which converts to a null pointer. A name
    // published with a null object therefore counts as not published too.
    bool published(const char* name) const
    {
        return m_engine.rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>() != nullptr;
    }
    // Takes the base type so that it serves both TestGui and BareGui.
    QString permanent(GuiBase& gui, const QString& key) const { return gui.messagesModel()->permanentMessage(key); }

    // Declared before the engine, so it is destroyed after it and is still there for anything
    // logged while the engine goes down.
    coretest::BoundLogger m_log;
    QQmlApplicationEngine m_engine;
};

TEST_F(GuiRootTest, PublishesEveryModelAndOpensTheWindow)
{
    TestGui gui;
    ASSERT_TRUE(gui.initialize(&m_engine));
    // Pins the sizes of both lists, so a name dropped by accident stops the build instead of
    // quietly narrowing the test.
    static_assert(std::size(kBaseNames) == 60 && std::size(kAppNames) == 20);
    for (const char* name : kBaseNames)
        EXPECT_TRUE(published(name)) << name;
    for (const char* name : kAppNames)
        EXPECT_TRUE(published(name)) << name;
    // published("Gui") only shows that some object has the name; this shows it is the very root
    // made above.
    EXPECT_EQ(m_engine.rootContext()->contextProperty("Gui").value<QObject*>(), &gui);
    EXPECT_EQ(count(*m_log.logger, "Failed create"), 0u);
    // The window is there and the shortcuts listen to it.
    EXPECT_NE(gui.getQuickWindow(0), nullptr);
    EXPECT_TRUE(gui.shortcutsManager()->isReady());
}

TEST_F(GuiRootTest, AMissingModelIsLoggedOnceAndTheRestIsStillPublished)
{
    TestGui gui;
    // Before initialize, so that publishing already meets the gaps.
    gui.dropModels();
    ASSERT_TRUE(gui.initialize(&m_engine));
    EXPECT_FALSE(published("AlertModel"));
    EXPECT_EQ(count(*m_log.logger, "Failed create AlertModel", 4), 1u);
    // A missing event sub-model is skipped without a word.
    EXPECT_FALSE(published("RoutesEventModel"));
    EXPECT_TRUE(published("RoutesEditModel"));
    // A sibling of the missing event model, taken from the same route editor: the gap must not end
    // the publishing of the others.
    EXPECT_TRUE(published("RoutesHazardsModel"));
    EXPECT_EQ(count(*m_log.logger, "RoutesEventModel"), 0u);
    for (const char* name : kBaseNames) {
        // Compared as std::string because == on two const char pointers would compare addresses,
        // not text.
        if (std::string(name) != "AlertModel" && std::string(name) != "RoutesEventModel") {
            EXPECT_TRUE(published(name)) << name;
        }
    }
    EXPECT_NE(gui.getQuickWindow(0), nullptr);
}

TEST_F(GuiRootTest, NoEngineOrNoWindowDocument)
{
    {
        TestGui gui;
        // The null engine is refused at two levels, each with its own log line. The qualified call
        // below goes past the override and reaches the check in the base. The searched texts are
        // the logged wording letter for letter, so both have to change together.
        EXPECT_FALSE(gui.initialize(nullptr));
        EXPECT_EQ(count(*m_log.logger, "enigne is nullptr", 4), 1u);
        EXPECT_FALSE(gui.GuiBase::initialize(nullptr));
        EXPECT_EQ(count(*m_log.logger, "QQmlApplicationEngine nullptr", 4), 1u);
    }
    // Both documents end the same way, with no root object in the engine. Each round has its own
    // engine and GUI, so nothing from the first document can help or spoil the second.
    for (const char* document : {"Broken.qml", "Missing.qml"}) {
        SCOPED_TRACE(document);
        // Without this the second round would find the lines of the first as well and count 2
        // instead of 1.
        m_log.logger->clear();
        QQmlApplicationEngine engine;
        TestGui gui;
        gui.setMainWindowUrl(fixture(document));
        EXPECT_FALSE(gui.initialize(&engine));
        // One failure gives two lines: the empty list of root objects, then the failed start of
        // the base that follows from it.
        EXPECT_EQ(count(*m_log.logger, "Qml rootObjects is empty", 5), 1u);
        EXPECT_EQ(count(*m_log.logger, "failet ot init gui base", 4), 1u);
        EXPECT_FALSE(gui.shortcutsManager()->isReady());
        EXPECT_EQ(gui.getQuickWindow(0), nullptr);
        testsupport::takeQtWarnings();  // the engine's own report of the broken document
    }
}

TEST_F(GuiRootTest, WindowAndSceneLookup)
{
    TestGui gui;
    EXPECT_EQ(gui.getScene("main", 0), nullptr);  // before initialize: no engine
    EXPECT_EQ(gui.getQuickWindow(0), nullptr);
    ASSERT_TRUE(gui.initialize(&m_engine));

    struct Case
    {
        const char* name;
        unsigned window;
        bool found;
    };
    // Found are the two scenes of window 0. The other rows miss on one part each: "radar" is no
    // scene there, and "main" is asked for in window 1, which does not exist.
    const Case cases[] = {{"main", 0, true}, {"overview", 0, true}, {"radar", 0, false}, {"main", 1, false}};
    for (const Case& c : cases) {
        QObject* scene = gui.getScene(c.name, c.window);
        EXPECT_EQ(scene != nullptr, c.found) << c.name << " " << c.window;
        // EXPECT lets the test go on after a failure, so a null scene must be kept from the name
        // check.
        if (scene) {
            EXPECT_EQ(scene->objectName(), c.name);
        }
    }
    // Kept once found, but never a scene that has gone or taken another name since.
    QObject* main = gui.getScene("main", 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(gui.getScene("main", 0), main);
    // The kept pointer is still valid here and only its name has changed, so a lookup has to
    // compare the name again, not just check that the object lives.
    main->setObjectName("renamed");
    EXPECT_EQ(gui.getScene("main", 0), nullptr);
    EXPECT_EQ(gui.getScene("renamed", 0), main);
    // Now the object itself is gone: the lookup must notice this and not hand out a dangling
    // pointer.
    delete gui.getScene("overview", 0);
    EXPECT_EQ(gui.getScene("overview", 0), nullptr);
    // The former main scene takes the name of the deleted one. It must be found although the
    // lookup just before gave null, so a miss must not be remembered.
    main->setObjectName("overview");
    EXPECT_EQ(gui.getScene("overview", 0), main);
    EXPECT_EQ(gui.getQuickWindow(1), nullptr);
    // A plain window is no chart window.
    EXPECT_NE(gui.getQuickWindow(0), nullptr);
    EXPECT_EQ(gui.getWindow(0), nullptr);
    // Renaming and deleting scenes under a live window must not raise Qt warnings either.
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(GuiRootTest, MessagesGoThroughTheMessagesModel)
{
    TestGui gui;
    // The messages model is there from construction on; initialize is not needed for messages.
    auto* messages = gui.messagesModel();
    QSignalSpy shown(messages, &korvel::ecs::gui::MessagesModel::showMessage);

    // The second argument is the life of the message in ticks, here 2. The next call leaves it out
    // and gets the default of 15.
    gui.addMessage("short", 2);
    gui.addMessage("default");
    ASSERT_EQ(messages->messageCount(), 2);
    EXPECT_EQ(shown.last().at(0).toString(), "default");
    // The ticks are called directly, so no time passes. After two of them "short" has run out and
    // "default" is left.
    for (int i = 0; i < 2; ++i)
        messages->checkMessageTimeout();
    ASSERT_EQ(messages->messageCount(), 1);
    // 2 + 13 = 15 ticks, the full default life. When the last message goes, an empty text is
    // signalled so that the display is cleared.
    for (int i = 0; i < 13; ++i)  // 15 ticks after it came
        messages->checkMessageTimeout();
    EXPECT_EQ(messages->messageCount(), 0);
    EXPECT_EQ(shown.last().at(0).toString(), "");

    // The same key twice: the second text replaces the first and does not add a line.
    gui.addPermanentMessage("stab", "one");
    gui.addPermanentMessage("stab", "two");
    EXPECT_EQ(messages->permanentMessagesList(), QStringList{"two"});
    gui.removePermanentMessage("stab");
    EXPECT_TRUE(messages->permanentMessagesList().isEmpty());
}

TEST_F(GuiRootTest, MessagesFromAnotherThreadArriveOnTheMainThread)
{
    TestGui gui;
    auto* messages = gui.messagesModel();
    // The lambda holds references to locals of the test, so the thread must be joined before they
    // go out of scope.
    std::thread worker([&] {
        gui.addMessage("from the bus", 60);
        gui.addPermanentMessage("RadarRecord", "recording");
    });
    // After the join both calls have surely been made, yet the main thread has not handled events.
    // The zero count below therefore proves that they were queued, not that the worker was late.
    worker.join();
    // Nothing touched the model from the worker.
    EXPECT_EQ(messages->messageCount(), 0);
    EXPECT_FALSE(messages->hasPermanentMessage("RadarRecord"));
    // Delivers the queued calls at once, without running an event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(messages->messageCount(), 1);
    EXPECT_TRUE(messages->hasPermanentMessage("RadarRecord"));
}

TEST_F(GuiRootTest, ServicePrivilegesSwitching)
{
    TestGui gui;
    // Running count through the test: 1 after switching on, still 1 after the repeated switch-on,
    // 2 after switching off, 3 after the repeated switch-off.
    QSignalSpy changed(&gui, &GuiBase::isAdminPrivilegesEnabledChanged);
    const QString key = GuiBase::kServicePrivilegesKey;

    gui.setIsAdminPrivilegesEnabled(true);
    EXPECT_TRUE(gui.isAdminPrivilegesEnabled());
    EXPECT_EQ(permanent(gui, key), "Service privileges are granted for 10 minutes");
    EXPECT_TRUE(gui.privilegesTimer()->isActive());
    // In milliseconds: one tick a minute, so ten ticks make the ten minutes.
    EXPECT_EQ(gui.privilegesTimer()->interval(), 60000);

    // A second switch-on neither restarts the countdown nor signals.
    gui.onServicePrivilegesTick();
    gui.setIsAdminPrivilegesEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(gui.servicePrivilegesMinutesLeft(), 9);

    gui.setIsAdminPrivilegesEnabled(false);
    EXPECT_FALSE(gui.privilegesTimer()->isActive());
    EXPECT_FALSE(gui.messagesModel()->hasPermanentMessage(key));
    EXPECT_EQ(changed.count(), 2);
    // Switching off while off still tells the QML.
    gui.setIsAdminPrivilegesEnabled(false);
    EXPECT_EQ(changed.count(), 3);
    // On again: the full ten minutes.
    gui.setIsAdminPrivilegesEnabled(true);
    EXPECT_EQ(permanent(gui, key), "Service privileges are granted for 10 minutes");

    // Without a countdown the privileges stay until switched off.
    BareGui bare;
    bare.setIsAdminPrivilegesEnabled(true);
    EXPECT_EQ(permanent(bare, key), "Service privileges are granted");
    EXPECT_TRUE(bare.isAdminPrivilegesEnabled());
}

TEST_F(GuiRootTest, ServicePrivilegesLastTenMinutesCountingDown)
{
    TestGui gui;
    const QString key = GuiBase::kServicePrivilegesKey;
    gui.setIsAdminPrivilegesEnabled(true);
    // Minute by minute: the line shows what is left, the tenth tick (600 s) ends them.
    for (int minute = 1; minute <= 9; ++minute) {
        gui.onServicePrivilegesTick();
        EXPECT_EQ(permanent(gui, key), QString("Service privileges are granted for %1 minutes").arg(10 - minute));
        EXPECT_TRUE(gui.isAdminPrivilegesEnabled());
    }
    // The tenth tick takes the count from 1 to 0: privileges, message line and timer all end
    // together.
    gui.onServicePrivilegesTick();
    EXPECT_FALSE(gui.isAdminPrivilegesEnabled());
    EXPECT_FALSE(gui.messagesModel()->hasPermanentMessage(key));
    EXPECT_FALSE(gui.privilegesTimer()->isActive());

    // The same with the real timer, its minute shortened.
    gui.setServicePrivilegesTickInterval(5);
    // Made while the privileges are off, so the changes of the hand-driven run above are not
    // counted.
    QSignalSpy texts(gui.messagesModel(), &korvel::ecs::gui::MessagesModel::permanentMessagesListChanged);
    gui.setIsAdminPrivilegesEnabled(true);
    // Runs the event loop, which the real timer needs to fire. Ten ticks of 5 ms take about 50 ms;
    // the 5000 ms only limit how long a failing run waits.
    QTRY_VERIFY_WITH_TIMEOUT(!gui.isAdminPrivilegesEnabled(), 5000);
    // The first line, nine updates and the removal.
    EXPECT_EQ(texts.count(), 11);
}

TEST_F(GuiRootTest, OtherOperations)
{
    TestGui gui;
    // The languages are read from a property of the application object; with the property removed
    // the list is empty.
    QCoreApplication::instance()->setProperty("supportedLanguages", QStringList{"en", "de"});
    EXPECT_EQ(gui.getDefaultLanguages(), (QStringList{"en", "de"}));
    QCoreApplication::instance()->setProperty("supportedLanguages", QVariant());
    EXPECT_TRUE(gui.getDefaultLanguages().isEmpty());

    App::GetInstance()->m_applicationType = App::Zintra_VARUVO;
    // Checked as a plain number, so renumbering the application types fails here.
    EXPECT_EQ(gui.getApplicationType(), 3);

    ASSERT_TRUE(gui.initialize(&m_engine));
    // Called after initialize, when there is an engine. It gives no result to check; it only has
    // to return.
    gui.clearCache();

    // Whatever the screen gives, an unwritable place is a failure (a real grab: window tests).
    QTemporaryDir dir;
    // The directories in this path do not exist and must not be created by the write, so the
    // result does not depend on the grabbed image.
    EXPECT_FALSE(
        korvel::ecs::writeImage(korvel::ecs::AtomicWriter(), dir.filePath("no/such/dir/screen.png"), gui.grabScreen()));

    // The recordings model belongs to the GUI root (and goes with it).
    EXPECT_EQ(gui.radarRecordModel()->parent(), &gui);
}

TEST_F(GuiRootTest, ScenesReadyStartsTheModelsOnce)
{
    TestGui gui;
    ASSERT_TRUE(gui.initialize(&m_engine));
    // Drops what initialize logged, so the counts below belong to the two signals alone.
    m_log.logger->clear();
    // Emitted by hand, twice, as if the scenes had become ready a second time. Only the first may
    // start the models.
    emit gui.scenesReady();
    emit gui.scenesReady();
    // The licence directory is looked at once, under the licences root of the system paths.
    EXPECT_EQ(count(*m_log.logger, "Failed to load licenses:", 4), 1u);
    EXPECT_EQ(count(*m_log.logger, "/missing/", 4), 1u);
    EXPECT_EQ(permanent(gui, Gui::kStabilisationKey), "Stabilisation: ground-stabilised");
}

TEST_F(GuiRootTest, ShutdownAndDestruction)
{
    // A QPointer turns null when its object is destroyed, so it can be asked after the GUI is
    // gone.
    QPointer<korvel::ecs::gui::RadarRecordModel> record;
    {
        TestGui gui;
        record = gui.radarRecordModel();
        // Shutdown must stand being called twice, and also on a root that was never initialised.
        gui.shutdown();
        gui.shutdown();
    }
    EXPECT_TRUE(record.isNull());
}

// With the whole core: the settings rules of the GUI root.
class GuiRootWithCoreTest : public GuiRootTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it releases the core; after Initialize it would take
        // away the core just made.
        GuiRootTest::SetUp();
        m_app = App::GetInstance();
        m_app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
        // A fatal failure in SetUp keeps the test body from running, so no test meets the null
        // pointers below.
        ASSERT_NE(m_app->GetSettings(), nullptr);
        m_ecs = m_app->GetSettings()->ecsSettings();
        m_common = m_app->GetSettings()->commonData();
        m_log.logger->clear();
    }
    void TearDown() override
    {
        // The core's real main window loaded here too, offscreen.
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        GuiRootTest::TearDown();
    }
    // Reads the orientation from the configuration file on disk, not from the settings object, to
    // show that a change was really saved. A file that does not open, broken JSON, or a missing or
    // non-numeric value gives -1, which no case expects.
    int savedOrientation()
    {
        QFile file(QString::fromStdString(m_paths.getApplicationPaths().configRoot) +
                   "/application-ecs/current_config/ecs.json");
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QJsonDocument::fromJson(file.readAll()).object().value("CHART_ORIENTATION").toInt(-1);
    }

    // Still alive while TearDown releases the core, as members are destroyed only after it.
    sim::FakeApplicationSettings m_paths;
    // This and the two pointers below are borrowed from the core: do not delete them, and do not
    // use them after TearDown has released it.
    App* m_app = nullptr;
    korvel::ecs::settings::EcsSettings* m_ecs = nullptr;
    korvel::ecs::settings::CommonData* m_common = nullptr;
};

TEST_F(GuiRootWithCoreTest, VoyageEndResetsTheVoyageOnlyOrientation)
{
    using korvel::ecs::settings::EcsSettings;
    auto* voyage = m_app->GetVoyageProcessor();
    ASSERT_NE(voyage, nullptr);
    struct Case
    {
        int before;
        bool active;
        int after;
    };
    // Only orientation 3 depends on the voyage: it falls back to 0 when the voyage ends.
    // Orientation 2 survives the end, and 3 stays while the voyage is active.
    const Case cases[] = {{3, false, 0}, {2, false, 2}, {3, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        m_ecs->setSetting(EcsSettings::CHART_ORIENTATION, c.before, true);
        // Emitted directly on the processor, so no route or voyage is needed. The handler has to
        // act within the emit, since the value is checked on the next line.
        emit voyage->isVoyageActivatedChanged(c.active);
        EXPECT_EQ(m_ecs->getSetting(EcsSettings::CHART_ORIENTATION).toInt(), c.after);
        // The file must agree with the settings object in all cases, also where the signal changes
        // nothing.
        EXPECT_EQ(savedOrientation(), c.after);
    }
}

TEST_F(GuiRootWithCoreTest, TheLastPageIsReopenedOnce)
{
    using korvel::ecs::settings::CommonData;
    // The GUI made by the core itself, not a TestGui, as the stored page comes from the core's
    // settings.
    GuiBase* gui = m_app->GetGui();
    QSignalSpy opened(gui, &GuiBase::openWidget);
    // Has to be stored before the first scenesReady, because the second one opens nothing more.
    m_common->setCommonData(CommonData::OPENED_BASEMENT_WIDGET, "Logbook");
    emit gui->scenesReady();
    emit gui->scenesReady();
    // Fatal, as the next line takes the first signal and would read past an empty list.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "Logbook");
}

TEST_F(GuiRootWithCoreTest, NoPageStoredNoPageOpened)
{
    using korvel::ecs::settings::CommonData;
    GuiBase* gui = m_app->GetGui();
    QSignalSpy opened(gui, &GuiBase::openWidget);
    // Set explicitly, so the result does not hang on what the configuration holds by default.
    m_common->setCommonData(CommonData::OPENED_BASEMENT_WIDGET, "");
    emit gui->scenesReady();
    EXPECT_EQ(opened.count(), 0);
}

}  // namespace
