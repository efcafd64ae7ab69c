// The odometer: counted steps, resets, its file (read, kept aside, written atomically) and the
// odometer settings page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <GeographicLib/Geodesic.hpp>

#include <memory>

#include "common/ControlStub.h"
#include "SensorRoadFixture.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "shell/MessagesModel.h"
#include "sensors/Odometer.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "widgets/NavigationWidgetModel.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::vessel::Odometer;
using korvel::ecs::vessel::OwnShip;
using road_test::RoadEnv;

namespace {

// A core with own ship at a position; the odometer starts with own ship unless told not to.
struct OdometerEnv : RoadEnv
{
    // The position last sent to own ship. start passes it on and sail advances it in place, and
    // setNoPosition on own ship does not touch it, so a later sail still goes on from the last
    // place.
    double lat = 54.0;
    double lon = 3.0;

    // Pass false when a test has to plant a file or attach a spy first. The stored distances are
    // read, and their signal sent, while own ship starts.
    explicit OdometerEnv(bool start = true)
    {
        if (start) {
            this->start();
            logger->clear();
        }
    }
    void start()
    {
        // Binding has to come before the position, because own ship drops whatever is written to
        // it while it has no engine object.
        ownShip()->initialize();
        // With zero antenna offsets the position is taken uncorrected, so the distances sailed can
        // be compared to 1e-9 NM.
        ownShip()->SetPosition(lat, lon, 0, 0, 0, 0);
    }

    Odometer* odometer() const { return ownShip()->odometer(); }
    QString dataDir() const { return QString::fromStdString(app->GetSettings()->getAppPaths().dataDir); }
    QString file() const { return dataDir() + "/Odometer/Odometer"; }
    void writeFile(const QByteArray& bytes) const
    {
        // QFile creates no missing directories, and this helper runs before own ship has started.
        QDir().mkpath(dataDir() + "/Odometer");
        QFile f(file());
        // ASSERT_TRUE works only in a function returning void, and it leaves this helper only, not
        // the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray fileBytes() const
    {
        QFile f(file());
        // A file that is missing or cannot be opened gives the same empty bytes as an empty one.
        // Tests that care about the difference ask QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A missing or unparsable file gives an empty object, whose values read as 0. A check for zero
    // therefore needs the raw bytes beside it to prove that a save took place, as the reset test
    // does.
    QJsonObject stored() const { return QJsonDocument::fromJson(fileBytes()).object(); }
    void setThreshold(double nm) const
    {
        // The setting holds nautical miles whatever unit the page shows; the page test further
        // down stores 1 km as 1 / 1.852.
        app->GetSettings()->ecsSettings()->setSetting(EcsSettings::ODOMETER_TRASHHOLD, nm, false);
    }
    // Sails due north.
    void sail(double nm)
    {
        // Azimuth 0 is north, and 1852 turns nautical miles into the metres that Direct expects:
        // 0.02 NM is 37.04 m. The start is passed by value and the end by reference, so lat and
        // lon can serve as both.
        GeographicLib::Geodesic::WGS84().Direct(lat, lon, 0, nm * 1852, lat, lon);
        ownShip()->SetPosition(lat, lon, 0, 0, 0, 0);
    }
    // Runs one odometer step at once, with no wait for the timer. The first step on a fresh
    // odometer only fixes the point from which distance is measured.
    void step() { odometer()->calcDistance(); }
};

}  // namespace

// Distance is measured from the last counted point and not added up tick by tick. A step below the
// threshold leaves that point where it is, so slow sailing is not lost but counted once the leg is
// long enough.
TEST(OdometerTest, StepsCountFromTheThreshold)
{
    OdometerEnv env;
    Odometer* odometer = env.odometer();
    ASSERT_TRUE(odometer->isInitialized());
    QSignalSpy changed(odometer, &Odometer::distanceChanged);

    env.step();  // fixes the start
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(env.file()));

    // 0.02 NM a step against 0.05: nothing twice, then the 0.06 sailed since the start.
    for (int i = 0; i < 2; ++i) {
        env.sail(0.02);
        env.step();
    }
    EXPECT_EQ(changed.count(), 0);
    env.sail(0.02);
    env.step();
    // After two steps the leg is 0.04, still short of 0.05. The third makes it 0.06, and the whole
    // leg is booked, not just the last 0.02.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_NEAR(odometer->tripDistance(), 0.06, 1e-9);
    EXPECT_NEAR(odometer->totalDistance(), 0.06, 1e-9);
    // The signal carries the trip first and the total second, the order in which the page reads
    // them.
    EXPECT_NEAR(changed.at(0).at(0).toDouble(), 0.06, 1e-9);
    EXPECT_NEAR(env.stored().value("Trip").toDouble(), 0.06, 1e-9);
    EXPECT_NEAR(env.stored().value("Full").toDouble(), 0.06, 1e-9);

    // A step equal to the threshold counts.
    const double lat0 = env.lat;
    env.sail(0.05);
    double exact = 0, azi1 = 0, azi2 = 0;
    // The length comes from the same engine routine that the odometer uses. A plain 0.05 could
    // differ from the measured leg in its last digits, and the test would then no longer hit the
    // case of equality.
    ASSERT_TRUE(env.sdk->inverseGreatCircle(exact, azi1, azi2, lat0, env.lon, env.lat, env.lon));
    env.setThreshold(exact);
    env.step();
    EXPECT_EQ(changed.count(), 2);

    // The threshold is followed as it changes.
    env.setThreshold(0.01);
    env.sail(0.02);
    env.step();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_NEAR(odometer->tripDistance(), 0.06 + exact + 0.02, 1e-9);

    // A negative threshold from a hand-edited file counts every step, standing still too.
    env.setThreshold(-1);
    // Own ship has not moved, so the leg is 0. That is not below -1, and the step is announced
    // although it adds no distance.
    env.step();
    EXPECT_EQ(changed.count(), 4);
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST(OdometerTest, ResetsAddTheDistanceSinceTheLastStepFirst)
{
    OdometerEnv env;
    Odometer* odometer = env.odometer();
    env.step();
    env.sail(0.5);
    env.step();
    ASSERT_NEAR(odometer->totalDistance(), 0.5, 1e-9);
    QSignalSpy changed(odometer, &Odometer::distanceChanged);

    env.sail(0.01);  // below the threshold
    // The reset books the pending 0.01 NM before it clears the trip, so the total goes from 0.50
    // to 0.51. Otherwise a distance below the threshold would be missing from the total.
    EXPECT_TRUE(env.ownShip()->resetTripDistance());
    EXPECT_EQ(odometer->tripDistance(), 0.0);
    EXPECT_NEAR(odometer->totalDistance(), 0.51, 1e-9);
    // Booking the rest and clearing the trip are announced together, by one signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(env.stored().value("Trip").toDouble(), 0.0);
    EXPECT_NEAR(env.stored().value("Full").toDouble(), 0.51, 1e-9);

    env.sail(0.25);
    env.step();
    EXPECT_TRUE(env.ownShip()->resetTotalDistance());
    // Exactly 0.25 also shows that the first reset moved the measuring point. Had it stayed, the
    // 0.01 NM booked then would be counted again and the trip would read 0.26.
    EXPECT_NEAR(odometer->tripDistance(), 0.25, 1e-9);  // the trip stays
    EXPECT_EQ(odometer->totalDistance(), 0.0);
    // One signal each for the trip reset, the 0.25 NM step and the total reset.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(env.stored().value("Full").toDouble(), 0.0);
    // Written as indented JSON, "Full" first.
    const QByteArray bytes = env.fileBytes();
    // QJsonObject keeps its keys sorted, hence "Full" before "Trip", and a whole number is written
    // without decimals. The bytes also prove that the zero was really saved.
    EXPECT_TRUE(bytes.startsWith("{\n    \"Full\": 0,\n    \"Trip\": ")) << bytes.toStdString();
}

TEST(OdometerTest, StoredDistancesAreReadAtTheStart)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        double trip;
        double total;
    };
    // The NUL is appended as a char so that it ends up inside the byte array with the tail behind
    // it. A value of the wrong type or a missing key sets only its own distance to 0; the other
    // one is still taken.
    const Case cases[] = {
        {"both", R"({"Trip": 1.5, "Full": 120.25})", 1.5, 120.25},
        {"up to the first NUL", QByteArray(R"({"Trip": 2, "Full": 3})") + '\0' + "tail", 2, 3},
        {"text where a number belongs", R"({"Trip": "x", "Full": 3})", 0, 3},
        {"a key missing", R"({"Full": 7})", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdometerEnv env(false);
        env.writeFile(c.bytes);
        // The spy has to be there before start, since the one signal for the loaded values is sent
        // during it.
        QSignalSpy changed(env.odometer(), &Odometer::distanceChanged);
        env.start();
        EXPECT_TRUE(env.odometer()->isInitialized());
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(env.odometer()->tripDistance(), c.trip);
        EXPECT_EQ(env.odometer()->totalDistance(), c.total);
        // A wrongly typed or missing value is accepted without a log line, unlike a file that does
        // not parse at all.
        EXPECT_TRUE(env.logger->lines().empty());
    }
    // No file: zeros, no signal, nothing written until a step counts.
    OdometerEnv env(false);
    QSignalSpy changed(env.odometer(), &Odometer::distanceChanged);
    env.start();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(env.odometer()->totalDistance(), 0.0);
    EXPECT_FALSE(QFile::exists(env.file()));
}

// A file that does not parse would read as zeros, and the first step would overwrite the one
// copy of the total: it is kept aside first.
TEST(OdometerTest, AnUnparsableFileIsKeptAsideBeforeTheFirstSave)
{
    // An object cut short, valid JSON that is not an object, and a file with no bytes. All three
    // are handled alike.
    for (const QByteArray& bytes : {QByteArray("{\"Trip\": 1.5, \"Fu"), QByteArray("[1, 2]"), QByteArray()}) {
        SCOPED_TRACE(bytes.toStdString());
        OdometerEnv env(false);
        env.writeFile(bytes);
        QSignalSpy changed(env.odometer(), &Odometer::distanceChanged);
        env.start();
        EXPECT_TRUE(env.logged("failed to parse data file"));
        EXPECT_TRUE(env.odometer()->isInitialized());
        // Nothing was loaded, so no distances are announced.
        EXPECT_EQ(changed.count(), 0);
        // The distances start again from zero: told until the officer has seen it.
        auto* board = env.app->GetGui()->messagesModel();
        EXPECT_TRUE(board->permanentMessage("OdometerNotRead").startsWith("The odometer's file could not be read"));
        EXPECT_EQ(board->answersOf("OdometerNotRead"), QStringList{"Seen"});
        const QStringList aside = QDir(env.dataDir() + "/Odometer").entryList({"Odometer.corrupt-*"}, QDir::Files);
        // Fatal, because aside.first() below needs an entry. The name is matched by pattern as its
        // ending varies.
        ASSERT_EQ(aside.size(), 1);
        QFile kept(env.dataDir() + "/Odometer/" + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);

        env.step();
        env.sail(0.1);
        env.step();
        // The first step fixes the start and the second counts 0.1 NM, which goes into a new file
        // under the usual name.
        EXPECT_NEAR(env.stored().value("Full").toDouble(), 0.1, 1e-9);
    }
}

TEST(OdometerTest, WithoutItsFileOrDirectoryTheOdometerDoesNotRun)
{
    struct Case
    {
        const char* name;
        std::function<void(OdometerEnv&)> prepare;
        const char* log;
        const char* told;  // the standing line
    };
    const Case cases[] = {
        // As root a file mode stops no read: a directory in the file's place does.
        {"file cannot be read", [](OdometerEnv& env) { QDir().mkpath(env.file()); }, "failed to read data file",
         "The odometer does not run: its file cannot be read (it is a directory)."},
        {"file is a named pipe",
         [](OdometerEnv& env) { ASSERT_TRUE(testsupport::plantHostile(env.file(), testsupport::Hostile::Pipe)); },
         "failed to read data file", "The odometer does not run: its file cannot be read (it is a named pipe)."},
        {"data directory is a file",
         [](OdometerEnv& env) {
             // The directory has to go first, as a file cannot be opened for writing where a
             // directory stands.
             QDir(env.dataDir()).removeRecursively();
             QFile f(env.dataDir());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "failed to create data dir", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdometerEnv env(false);
        // The obstacle has to be in place before start, which is when the odometer looks for its
        // directory and file.
        c.prepare(env);
        env.start();
        Odometer* odometer = env.odometer();
        EXPECT_TRUE(env.logged(c.log));
        EXPECT_FALSE(odometer->isInitialized());
        if (c.told) {
            EXPECT_EQ(env.app->GetGui()->messagesModel()->permanentMessage("OdometerNotRead"),
                      QString::fromUtf8(c.told));
        }
        // Drops the lines logged during start, so that the three counted below belong to the two
        // refused resets and the one refused step.
        env.logger->clear();
        EXPECT_FALSE(env.ownShip()->resetTripDistance());
        EXPECT_FALSE(env.ownShip()->resetTotalDistance());
        odometer->calcDistance();
        EXPECT_EQ(env.logger->lines().size(), 3u);
        EXPECT_TRUE(env.logged("odometer is uninitialized"));
    }
    // The unreadable one is left as it was.
    OdometerEnv env(false);
    QDir().mkpath(env.file());
    env.start();
    // A start that fails on the directory must neither remove nor rename it, nor write a file in
    // its place.
    EXPECT_TRUE(QFileInfo(env.file()).isDir());
}

TEST(OdometerTest, AFailedSaveKeepsTheOldFileAndTheCounters)
{
    struct Case
    {
        AtomicWriter::Step step;
        const char* log;
    };
    for (const Case& c : {Case{AtomicWriter::Step::Open, "failed to create data file"},
                          Case{AtomicWriter::Step::Write, "failed to write data file"},
                          Case{AtomicWriter::Step::Commit, "failed to write data file"}}) {
        SCOPED_TRACE(c.log);
        OdometerEnv env(false);
        env.writeFile(R"({"Trip": 1, "Full": 10})");
        env.start();
        Odometer* odometer = env.odometer();
        // The planned failure hits one save only. It can be set before the first step because that
        // step just fixes the start and writes nothing.
        odometer->writer().setFault(AtomicWriter::failAt(c.step, 0, 1));
        env.step();
        env.sail(0.1);
        QSignalSpy changed(odometer, &Odometer::distanceChanged);
        env.step();
        EXPECT_TRUE(env.logged(c.log));
        // The counters go on and are announced although the save failed. For a while they are
        // ahead of the file: 10.1 in memory against 10 on disk.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_NEAR(odometer->totalDistance(), 10.1, 1e-9);
        EXPECT_EQ(env.stored().value("Full").toDouble(), 10.0);
        // The next counted step writes them.
        env.sail(0.1);
        env.step();
        // Each save writes the full counters and not the last leg, so one successful save makes up
        // for the lost one: 10 + 0.1 + 0.1.
        EXPECT_NEAR(env.stored().value("Full").toDouble(), 10.2, 1e-9);
    }
}

TEST(OdometerTest, StepsWithoutPositionOrGeodesyCountNothing)
{
    OdometerEnv env;
    Odometer* odometer = env.odometer();
    env.step();
    QSignalSpy changed(odometer, &Odometer::distanceChanged);

    env.ownShip()->setNoPosition();
    env.step();
    env.step();
    // One line for each of the two steps, which leave the measuring point alone. That is why the
    // 0.3 NM sailed next is counted in full from the last good fix.
    EXPECT_EQ(env.logger->lines().size(), 2u);
    EXPECT_TRUE(env.logged("ownship coordinates is invalid"));
    // The way to the next fix counts in one step.
    env.sail(0.3);
    env.step();
    EXPECT_NEAR(odometer->totalDistance(), 0.3, 1e-9);

    env.sdk->setGeodesyFailing("inverseGreatCircle", true);
    env.sail(0.3);
    env.step();
    EXPECT_TRUE(env.logged("failed to calc inverseGC"));
    env.sdk->setGeodesyFailing("inverseGreatCircle", false);

    env.app->setSdkManager({});
    env.step();
    EXPECT_TRUE(env.logged("sdk is nullptr"));
    EXPECT_EQ(changed.count(), 1);
    // The second 0.3 NM stays uncounted, since no step after it could measure a leg.
    EXPECT_NEAR(odometer->totalDistance(), 0.3, 1e-9);
}

TEST(OdometerTest, TheTimerStepsEveryInterval)
{
    OdometerEnv env;
    auto* timer = env.odometer()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(env.odometer()->initialize(env.ownShip()));
    // A second initialize succeeds but adds no timer; two timers would step twice in each
    // interval.
    EXPECT_EQ(env.odometer()->findChildren<QTimer*>().size(), 1);
    env.odometer()->setStepInterval(std::chrono::milliseconds(10));
    QSignalSpy changed(env.odometer(), &Odometer::distanceChanged);
    // The first step fixes the start (the odometer took the timer's signal before this spy).
    QSignalSpy stepped(timer, &QTimer::timeout);
    ASSERT_TRUE(stepped.wait(testsupport::scaled(2000)));
    // Sailing has to wait for the first step. Done earlier, the start would be fixed at the new
    // place and there would be no leg to count.
    env.sail(1);
    EXPECT_TRUE(changed.wait(testsupport::scaled(2000)));
    // Further ticks may run before the check, but own ship stands still and a leg of 0 is below
    // the threshold.
    EXPECT_NEAR(env.odometer()->tripDistance(), 1.0, 1e-9);
}

namespace {

// The odometer page inside a window, in the core's QML context.
class OdometerPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = std::make_unique<OdometerEnv>();
        // The view models start once the chart scenes exist; here only the widget's.
        auto* widget = gui()->viewModel<korvel::ecs::gui::NavigationWidgetModel>("NavigationWidgetModel");
        ASSERT_NE(widget, nullptr);
        widget->initialize();
        // Throws away the warnings collected so far, so that TearDown judges only those from the
        // test itself.
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        // The window goes first because it was created by the engine that m_env owns. Warnings
        // raised while the page is destroyed are then still caught by the next line.
        m_window.reset();
        EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
        m_env.reset();
    }
    QObject* load()
    {
        // The page's controls take the main window's surroundings.
        testsupport::installControlStub(*m_env->app->getEngine(), m_env->app->getEngine()->rootContext(),
                                        testsupport::sourceDir());
        QQmlComponent component(m_env->app->getEngine());
        component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                          "Window { width: 900; height: 600\n"
                          "  property alias page: loader.item\n"
                          "  Loader { id: loader; anchors.fill: parent\n"
                          "    source: \"qrc:/common/qml/Settings/TamrixSettingsPages/Odometer.qml\" } }\n",
                          QUrl("qrc:/OdometerPageTest.qml"));
        // The caller owns what create returns. A second load in the same test destroys the earlier
        // window, and pointers to its items must not be used after that.
        m_window.reset(component.create());
        EXPECT_TRUE(m_window) << component.errorString().toStdString();
        return m_window ? m_window->property("page").value<QObject*>() : nullptr;
    }
    QObject* child(QObject* page, const char* name) const
    {
        QObject* found = page->findChild<QObject*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(QObject* page, const char* name) const { return child(page, name)->property("text").toString(); }
    // Emits the signal directly, with no mouse event, so a disabled button would react as well.
    // Tests therefore check "enabled" on its own.
    static void click(QObject* button) { QMetaObject::invokeMethod(button, "clicked"); }
    EcsSettings* ecs() const { return m_env->app->GetSettings()->ecsSettings(); }
    korvel::ecs::gui::GuiBase* gui() const { return m_env->app->GetGui(); }

    std::unique_ptr<OdometerEnv> m_env;
    std::unique_ptr<QObject> m_window;
};

}  // namespace

TEST_F(OdometerPageTest, ShowsBothDistancesInTheChosenUnit)
{
    QObject* page = load();
    ASSERT_TRUE(page);
    EXPECT_EQ(text(page, "tripDistance"), "0.0 NM");
    // Sent by hand to feed the page chosen numbers; the odometer's own counters stay at zero.
    emit m_env->odometer()->distanceChanged(1.24, 120.25);
    EXPECT_EQ(text(page, "tripDistance"), "1.2 NM");
    EXPECT_EQ(text(page, "totalDistance"), "120.3 NM");
    ecs()->setSetting(EcsSettings::UNITS_DISTANCE, 1, false);
    // 120.25 * 1.852 is 222.703. Converting the rounded 120.3 would give 222.8, so the page has to
    // convert the full value and round last.
    EXPECT_EQ(text(page, "totalDistance"), "222.7 km");
}

TEST_F(OdometerPageTest, WithoutTheWidgetModelTheDistancesAreNotKnown)
{
    // Has to be done before load, so that the page's bindings find no model from the start.
    // TearDown also demands that they raise no warning.
    m_env->app->getEngine()->rootContext()->setContextProperty("NavigationWidgetModel", static_cast<QObject*>(nullptr));
    QObject* page = load();
    ASSERT_TRUE(page);
    EXPECT_EQ(text(page, "tripDistance"), "N/D");
    EXPECT_EQ(text(page, "totalDistance"), "N/D");
}

TEST_F(OdometerPageTest, ThresholdIsShownAndStoredInTheDistanceUnit)
{
    ecs()->setSetting(EcsSettings::ODOMETER_TRASHHOLD, 0.05, false);
    QObject* page = load();
    ASSERT_TRUE(page);
    QObject* spin = child(page, "threshold");
    EXPECT_DOUBLE_EQ(spin->property("value").toDouble(), 0.05);
    EXPECT_EQ(spin->property("from").toInt(), 0);
    EXPECT_EQ(spin->property("to").toInt(), 999);
    EXPECT_DOUBLE_EQ(spin->property("step").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(spin->property("controlStep").toDouble(), 0.01);

    QMetaObject::invokeMethod(spin, "stepBy", Q_ARG(QVariant, 0.1));  // the "+" face
    EXPECT_NEAR(ecs()->getSetting(EcsSettings::ODOMETER_TRASHHOLD).toDouble(), 0.15, 1e-12);

    ecs()->setSetting(EcsSettings::UNITS_DISTANCE, 1, false);
    // Only the display is rounded, from 0.2778 to two decimals. The stored value remains 0.15 NM,
    // so changing the unit does not shift the threshold.
    EXPECT_DOUBLE_EQ(spin->property("value").toDouble(), 0.28);  // 0.15 NM is 0.28 km
    QMetaObject::invokeMethod(spin, "setValue", Q_ARG(QVariant, QString("1")));
    // An entry in kilometres is stored as nautical miles without rounding: 1 km becomes about
    // 0.53996.
    EXPECT_NEAR(ecs()->getSetting(EcsSettings::ODOMETER_TRASHHOLD).toDouble(), 1 / 1.852, 1e-12);
}

TEST_F(OdometerPageTest, ResetsAskFirstAndTheTotalNeedsPrivileges)
{
    Odometer* odometer = m_env->odometer();
    m_env->step();
    m_env->sail(1);
    m_env->step();
    QObject* page = load();
    ASSERT_TRUE(page);
    // One dialog serves both resets. The button pressed decides its title and what "Reset" does,
    // so the confirm button found below is used again for the total.
    QObject* dialog = child(page, "resetDialog");

    click(child(page, "resetTrip"));
    EXPECT_TRUE(dialog->property("opened").toBool() || dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "Reset trip distance?");
    QObject* confirm = child(dialog, "applyButton");
    EXPECT_EQ(confirm->property("text").toString(), "Reset");
    click(confirm);
    EXPECT_EQ(odometer->tripDistance(), 0.0);
    EXPECT_NEAR(odometer->totalDistance(), 1.0, 1e-9);
    EXPECT_EQ(text(page, "tripDistance"), "0.0 NM");

    QObject* total = child(page, "resetTotal");
    EXPECT_FALSE(total->property("enabled").toBool());
    gui()->setIsAdminPrivilegesEnabled(true);
    EXPECT_TRUE(total->property("enabled").toBool());
    click(total);
    EXPECT_EQ(dialog->property("title").toString(), "Reset total distance?");
    click(child(dialog, "cancelButton"));
    // Cancelling leaves the total alone; only the second round, with the confirm button, clears
    // it.
    EXPECT_NEAR(odometer->totalDistance(), 1.0, 1e-9);
    click(total);
    click(confirm);
    EXPECT_EQ(odometer->totalDistance(), 0.0);
}

TEST_F(OdometerPageTest, PrivilegesButtonGrantsOrDropsThem)
{
    QObject* page = load();
    ASSERT_TRUE(page);
    QObject* button = child(page, "privileges");
    EXPECT_TRUE(button->property("visible").toBool());
    EXPECT_EQ(button->property("text").toString(), "Service privileges");
    QSignalSpy opened(gui(), &korvel::ecs::gui::GuiBase::openWidget);
    click(button);
    ASSERT_EQ(opened.count(), 1);
    // The click grants nothing by itself. It asks for the password dialog by name, and the test
    // then sets the privileges directly.
    EXPECT_EQ(opened.at(0).at(0).toString(), "adminPassDialog");

    gui()->setIsAdminPrivilegesEnabled(true);
    EXPECT_EQ(button->property("text").toString(), "Cancel privileges");
    click(button);
    EXPECT_FALSE(gui()->isAdminPrivilegesEnabled());

    // Not on the tour application.
    m_env->app->m_applicationType = korvel::ecs::App::Zintra_Tour;
    // The page is loaded anew after the type has changed. The earlier page and its button are gone
    // from here on.
    page = load();
    ASSERT_TRUE(page);
    EXPECT_FALSE(child(page, "privileges")->property("visible").toBool());
}
