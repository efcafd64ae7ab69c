// The system pages offscreen on a started core's engine and models: each loads without a QML
// warning and shows what its model holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "sensors/DataServer.h"
#include "system/Licenses.h"
#include "system/LoggerModel.h"
#include "system/SystemInfoModel.h"
#include "system/TimeSettingModel.h"

// Loads the system pages' QML in the engine of a started core and compares named items with the
// values behind them. SetUp() prepares the paths, a fake volume tool and the library edition
// before the core starts, then adds the control stub to the engine. Tests usually change a model
// or the host, build a page with load() and read it through text(), waiting where the page follows
// later. TearDown() destroys the window and fails the test on any Qt warning collected since
// SetUp().
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::GuiBase;
using testsupport::HostEnv;

// The environment is a member and is constructed before SetUp() moves the paths, but the core is
// started only afterwards. The paths sit behind a pointer because the volume tool's location is
// known only once the fake has been written.
class SystemPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        SystemPaths moved = SystemPaths::under(m_root.path());
        // Writing the fake gives back its path. It prints 35, the value the volume test later
        // expects on the page.
        moved.volumeTool = m_fakes.write({"paudio-volume", 0, "35\n"});
        m_paths = std::make_unique<ScopedSystemPaths>(moved);
        // Set before the core starts, so that a model made during the start can already read it.
        env.sdk->setPresentationLibraryEdition("PresLib e4.0");
        env.initializeCore();
        env.app->GetDataServer()->talker = "EI";
        m_gui = env.app->GetGui();
        ASSERT_NE(m_gui, nullptr);
        QQmlApplicationEngine* engine = env.app->getEngine();
        ASSERT_NE(engine, nullptr);
        // The stub has to be in the engine before the first page is loaded, because the pages are
        // built by this same engine.
        ASSERT_TRUE(testsupport::installControlStub(*engine, engine->rootContext(), testsupport::sourceDir()));
        // Throws away the warnings of the start itself, so that TearDown() judges only those
        // raised by the test.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // The window goes first, so that warnings raised while its items are being destroyed are
        // still collected by the next line. It also must not outlive the engine that made it.
        m_window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
    }

    // The page in a window of the core's engine, as the settings page shows it.
    QObject* load(const QString& file)
    {
        // A page from an earlier call is destroyed before the new one is built, so two never exist
        // side by side.
        m_window.reset();
        QQmlComponent component(env.app->getEngine());
        component.setData(QString("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                                  "Window { width: 900; height: 640\n"
                                  "  property alias page: loader.item\n"
                                  "  Loader { id: loader; anchors.fill: parent; "
                                  "source: \"qrc:/common/qml/Settings/TamrixSettingsPages/%1\" } }\n")
                              .arg(file)
                              .toUtf8(),
                          QUrl("qrc:/SystemPagesTest.qml"));
        m_window.reset(component.create());
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        QObject* page = m_window ? m_window->property("page").value<QObject*>() : nullptr;
        EXPECT_NE(page, nullptr) << file.toStdString();
        return page;
    }
    // Finds an item at any depth by its objectName. A null page or an absent item records a
    // failure and gives an empty string, so the test goes on without a crash. When the expected
    // text is itself empty, it is that recorded failure which tells the two apart.
    static QString text(QObject* page, const char* name)
    {
        QObject* item = page ? page->findChild<QObject*>(name) : nullptr;
        EXPECT_NE(item, nullptr) << name;
        return item ? item->property("text").toString() : QString();
    }
    template<class T> T* model(const char* name) const { return m_gui->viewModel<T>(name); }
    // A licence directory with the Qt licence, scanned by the GUI root's licences.
    bool loadQtLicence()
    {
        QFile file(m_licences.filePath("01Лицензия Qt"));
        if (!file.open(QIODevice::WriteOnly) || file.write("Qt licence text") < 0)
            return false;
        // Closing flushes the buffered text to disk; the model opens the file by itself on the
        // next line and could otherwise find it empty.
        file.close();
        return model<korvel::ecs::gui::Licenses>("LicensesModel")->loadLicenses(m_licences.path());
    }

    QTemporaryDir m_root;
    QTemporaryDir m_licences;
    testsupport::FakePrograms m_fakes;
    std::unique_ptr<ScopedSystemPaths> m_paths;
    HostEnv env;
    GuiBase* m_gui = nullptr;
    std::unique_ptr<QObject> m_window;
};

TEST_F(SystemPagesTest, InformationShowsTheApplicationLibraryAndSfi)
{
    // The SFI is set as one string and the page shows it in two parts, EI and 0001.
    env.sensorManager->setSfi("EI0001");
    QObject* page = load("Information.qml");
    EXPECT_EQ(text(page, "presLib"), "PresLib e4.0");
    EXPECT_EQ(text(page, "sfiTalker"), "EI");
    EXPECT_EQ(text(page, "sfiNumber"), "0001");
}

TEST_F(SystemPagesTest, InformationHoldsTheServiceFunctionsOfTheGuiRoot)
{
    QObject* page = load("Information.qml");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->findChild<QObject*>("serviceAccess"), nullptr);
    EXPECT_EQ(text(page, "privilegesButton"), "Service privileges");
    // The page is not loaded again between these checks: the button's text must follow the GUI
    // root's property by binding, at once.
    m_gui->setIsAdminPrivilegesEnabled(true);
    EXPECT_EQ(text(page, "privilegesButton"), "Cancel privileges");
    m_gui->setIsAdminPrivilegesEnabled(false);
    // The current password is checked against the console's password file.
    QObject* current = page->findChild<QObject*>("currentPassword");
    ASSERT_NE(current, nullptr);
    current->setProperty("text", "Tirmel=3");
    EXPECT_TRUE(page->findChild<QObject*>("newPassword")->property("enabled").toBool());
}

TEST_F(SystemPagesTest, UnitsShowsTheGnssTimeAndTheZone)
{
    auto* time = model<korvel::ecs::gui::TimeSettingModel>("TimeSettingModel");
    ASSERT_NE(time, nullptr);
    time->setSyncGnssTime5secsDiff(false);
    QObject* page = load("Units.qml");
    // Before any receiver time has come in, the page shows a placeholder instead of a time.
    EXPECT_EQ(text(page, "gnssTime"), "N/D");
    // Only the time is filled in and the other fields keep their defaults. The page must show the
    // time even so, together with the reason it is not used.
    auto gnss = std::make_shared<korvel::sensors::GnssDatetime>();
    // Given in UTC as milliseconds since the epoch, so 13:05:09 does not depend on the zone of the
    // machine running the test.
    gnss->utcMs = QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9), Qt::UTC).toMSecsSinceEpoch();
    time->setGnssTime(gnss);
    // Only the start of the text is compared, up to the space after the seconds; what follows the
    // time is left open.
    EXPECT_TRUE(testsupport::waitFor([&] { return text(page, "gnssTime").startsWith("13:05:09 "); }, 5000))
        << text(page, "gnssTime").toStdString();
    // The receiver had no fix: the page says why its time does not set the clock.
    EXPECT_EQ(text(page, "gnssTimeState"), "Not used: the receiver has no valid fix");
    EXPECT_EQ(text(page, "timeZoneDescription"), time->getCurrentTimeZoneDescription());
}

TEST_F(SystemPagesTest, OperationalSettingsShowTheApplicationAndTheLibrary)
{
    QObject* page = load("OperationalSettings.qml");
    EXPECT_EQ(text(page, "presLib"), "PresLib e4.0");
    // Compared with the model's own value and not with a fixed text, so the test holds whatever
    // name and version the test program carries.
    EXPECT_EQ(text(page, "applicationName"),
              model<korvel::ecs::gui::SystemInfoModel>("SystemInfoModel")->applicationName());
}

TEST_F(SystemPagesTest, LoggerTracesTheLastHundredLines)
{
    auto* logger = model<korvel::ecs::gui::LoggerModel>("LoggerModel");
    ASSERT_NE(logger, nullptr);
    QObject* page = load("Logger.qml");
    auto* trace = page->findChild<QObject*>("trace");
    ASSERT_NE(trace, nullptr);
    // Watching starts before the first line is logged. It is switched on through the model and not
    // by the page's button, whose text must still change to "Stop trace".
    logger->watchSystemlog();
    // 105 lines are five more than the trace keeps, so the count has to stand at 100.
    for (int i = 0; i < 105; ++i)
        env.logger->log(korvel::logger::Info, "line " + std::to_string(i));
    EXPECT_TRUE(testsupport::waitFor([&] { return trace->property("count").toInt() == 100; }, 5000));
    EXPECT_EQ(text(page, "traceLog"), "Stop trace");
    // Stopped before the fixture takes the page and the host apart.
    logger->stopWatchingSystemlog();
}

TEST_F(SystemPagesTest, InterfaceReadsTheVolume)
{
    QObject* page = load("Interface.qml");
    QObject* volume = page ? page->findChild<QObject*>("volume") : nullptr;
    ASSERT_NE(volume, nullptr);
    // The 35 comes from the fake tool written in SetUp(), read by way of the model when the page
    // is built.
    EXPECT_EQ(volume->property("value").toInt(), 35);
}

TEST_F(SystemPagesTest, LicensesShowTheChosenText)
{
    QObject* page = load("Licenses.qml");
    // The page is loaded before the licences are scanned. It must be empty now and take up the
    // text when the scan announces itself, with no click and no second load.
    EXPECT_EQ(text(page, "licenseText"), "");
    ASSERT_TRUE(loadQtLicence());
    EXPECT_EQ(text(page, "licenseText"), "Qt licence text");
}

// The dialog at start takes the first document once the licences are scanned.
TEST_F(SystemPagesTest, TheLicenceDialogShowsTheFirstDocument)
{
    // The dialog is not one of the settings pages, so load() with its fixed path does not fit. The
    // window is built here and handed to m_window, so that TearDown() destroys it in the same way.
    QQmlComponent component(env.app->getEngine());
    component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\nimport \"qrc:/Ecdis\"\n"
                      "Window { width: 900; height: 640\n"
                      "  property alias dialog: licence\n"
                      "  LicenseWindow { id: licence; licenses: LicensesModel; visible: loaded } }\n",
                      QUrl("qrc:/LicenceDialogTest.qml"));
    m_window.reset(component.create());
    ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
    auto* dialog = m_window->property("dialog").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->property("visible").toBool());
    ASSERT_TRUE(loadQtLicence());
    EXPECT_TRUE(dialog->property("visible").toBool());
    // The file is named "01Лицензия Qt": the title drops the leading number and gives the Russian
    // word in English.
    EXPECT_EQ(dialog->property("title").toString(), "License Qt");
}

// The search lists the backups on the medium; one of them exported onto that medium, whose name
// is taken there, fails and the page says why.
TEST_F(SystemPagesTest, BackupListsTheBackupsItsSearchFindsOnTheMediaAndSaysWhyAnExportFails)
{
    const QString stick = SystemPaths::current().mediaRoot + "/usb0";
    ASSERT_TRUE(QDir().mkpath(stick));
    // Only names ending in .tar count as backups, so two of the three are listed. The files are
    // empty, since the listing needs no more than their names.
    for (const char* name : {"120000-01012025_1.tar", "130000-01012025_1.tar", "notes.tar.txt"}) {
        QFile file(stick + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QObject* page = load("Backup.qml");
    auto* list = page ? page->findChild<QObject*>("backups") : nullptr;
    ASSERT_NE(list, nullptr);
    // Nothing is clicked before this: the page starts the search by itself when it is loaded.
    EXPECT_TRUE(testsupport::waitFor([&] { return list->property("count").toInt() == 2; }, 20000));
    // The list can be full while the search is still closing down, so the clicks below wait until
    // the page is no longer busy.
    EXPECT_TRUE(testsupport::waitFor([&] { return !page->property("busy").toBool(); }, 20000));
    EXPECT_EQ(text(page, "makeBackup"), "Create backup");

    auto* window = qobject_cast<QQuickWindow*>(m_window.get());
    ASSERT_NE(window, nullptr);
    // The clicks are real mouse events sent to coordinates, which needs a window that is shown and
    // exposed, unlike the property reads of the other tests.
    window->show();
    ASSERT_TRUE(testsupport::waitExposed(window));
    // Exactly one item of the name must be found within the given parent, so a click cannot land
    // on a namesake elsewhere. A failed check leaves only this lambda, and the test continues
    // without that click.
    const auto click = [&](const QString& name, QQuickItem* within) {
        const QList<QQuickItem*> found = testsupport::quickItems(within, name);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {}, testsupport::centreOf(found.first()));
    };
    // Row 0 is 130000-01012025_1.tar, as the message at the end shows, although that file was
    // written second.
    click("backupRow0", window->contentItem());
    click("exportBackup", window->contentItem());
    auto* media = page->findChild<QQuickItem*>("mediaDialog");
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return media->isVisible(); }, 20000));
    // The dialog offers the one directory under the media root, by its full path.
    EXPECT_EQ(media->property("listModel").toStringList(), QStringList{stick});
    click("listItem0", media);
    click("applyButton", media);
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return text(page, "infoText") == "Export failed: 130000-01012025_1.tar is already on the medium"; },
        20000))
        << text(page, "infoText").toStdString();
}

// Without the service nothing is known of the media: the page says the service is not available,
// not that there are none.
TEST_F(SystemPagesTest, RemovableMediaWithoutTheServiceIsNotAvailable)
{
    QObject* page = load("MediaDevices.qml");
    auto* empty = page ? page->findChild<QObject*>("empty") : nullptr;
    auto* unavailable = page ? page->findChild<QObject*>("serviceUnavailable") : nullptr;
    // Both items exist on the page in either state; what tells the states apart is which of them
    // is visible.
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(unavailable, nullptr);
    EXPECT_TRUE(unavailable->property("visible").toBool());
    EXPECT_FALSE(empty->property("visible").toBool());
}

}  // namespace
