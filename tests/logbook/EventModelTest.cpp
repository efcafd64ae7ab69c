// Event marks over a started chart window (without OpenGL), own ship, the SQLite logbook stand-in
// and the events layer: what a press stores, draws and tells, the screenshots and their
// clean-up, the table's texts and edits, showing and centring.
#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

#include "FakeLayers.h"
#include "Gate.h"
#include "LogbookFixture.h"
#include "chart/ChartFixture.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "logbook/DataDisk.h"
#include "logbook/EventModel.h"
#include "plugin/Gui.h"
#include "safety/EchoSounderDiagramModel.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using namespace std::chrono_literals;
using korvel::ecs::AtomicWriter;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::DataDisk;
using korvel::ecs::gui::EventModel;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using Mark = LogRecordOperationalMark;
namespace lookup = korvel::ecs::lookup;

// 2026-07-01 12:00:00 UTC and 2026-01-15 12:00:00 UTC.
constexpr int64_t kSummer = 1782907200000;
// The two instants stand for daylight saving time and standard time in northern zones. Berlin's
// clock at kSummer is two hours ahead of UTC, yet the offset test expects 60 minutes, so a summer
// instant shows whether the extra hour is wrongly counted.
constexpr int64_t kWinter = 1768478400000;

// Marks as the logbook numbers them, from 1.
std::vector<Mark> numbered(std::vector<Mark> marks)
{
    // The index starts at 0 and the numbers at 1, so the mark in row 0 gets number 1. Calls that
    // take a row and calls that take a number therefore differ by one in tests that seed this way.
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i].number = static_cast<uint32_t>(i + 1);
    return marks;
}

// Sets only what a drawable mark needs and leaves the optional texts and readings absent, so each
// test adds just the fields it checks. The position reads 54°30.000'N, 003°15.000'E in the table.
Mark markAt(int64_t time, int32_t utcOffset = 0)
{
    Mark m;
    m.time = time;
    m.utcOffset = utcOffset;
    m.lat = 54.5;
    m.lon = 3.25;
    return m;
}

// Gives each test its own directory tree, chart window, logbook, ship and model, so stored marks
// and their numbers start afresh. The model captures marks on a thread of its own; tests therefore
// wait for a signal or for the idle state before they look at the logbook or the layer.
class EventMarks : public ::testing::Test
{
protected:
    // The order matters for whoever adds a step: the logbook is handed over before the window
    // loads and starts, the ship and settings are in a known state before the model is built, and
    // the log is cleared last.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The screenshot directory's parent exists, as on the console.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(shots()).path()));
        env.app->setLogBook(book);
        ASSERT_NE(env.load(charttest::kMainOnly), nullptr);
        env.startUp();
        main = env.item("main");
        ASSERT_NE(main, nullptr);
        layer = dynamic_cast<sim::FakeEventMarksLayer*>(main->fakeScene()->layer(CLT_EventMarks));
        ship = lookup::ownShip();
        // The cast gives null when the scene's layer is not the fake one, and the tests read that
        // layer's marks directly, so the set-up stops here instead of crashing later.
        ASSERT_TRUE(layer && ship);
        ship->SetPosition(54.5, 3.25, 0, 0, 0, 0);
        ship->setCog(78.5);
        ship->setSog(10.0);
        ship->setHdg(77.0, 0);
        ship->setHdop(0.9);
        ship->setGnssModeIndicator(korvel::sensors::GnssModeIndicator::Autonomous);
        // Screenshots are off unless a test asks for them, because the offscreen platform has no
        // screen to grab and a screenshot also moves the chart.
        setScreenshots(false);
        model = std::make_unique<EventModel>();
        model->setScreenshotWait(0ms);
        // The lambda reads the member at each call, so a test moves time by assigning now, in
        // milliseconds since the epoch, before it presses.
        model->setClock([this] { return now; });
        // Lines logged during start-up are dropped so that a later search of the log finds only
        // what the test itself caused.
        env.logger->clear();
    }

    // The model goes first, while the chart, the logbook and the ship it works with still exist,
    // and a Qt warning from its destruction still counts in the check that follows. A test that
    // provokes a warning on purpose has to take it itself, or it fails here.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << env.logText();
        model.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    QString shots() const { return SystemPaths::current().screenshotsDir; }
    void setScreenshots(bool on)
    {
        lookup::settings()->ecsSettings()->setSetting(EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT, on, false);
    }
    // Presses `presses` times and waits for the end of every capture.
    bool press(int presses = 1)
    {
        // The spy is made before the first press, so no signal can be missed however quickly a
        // capture ends.
        QSignalSpy done(model.get(), &EventModel::markCaptured);
        for (int i = 0; i < presses; ++i)
            model->addEventMark();
        // The signal comes for a press that stores nothing as well, so true means that the
        // captures ended, not that marks were saved. Tests must look in the logbook for that.
        return testsupport::waitFor([&] { return done.count() >= presses; }, 30000);
    }
    // The layer is written from the capture's thread, so its marks are read under its mutex. A
    // caller that already holds the lock must not call this, since std::mutex cannot be locked
    // twice by one thread.
    size_t drawn() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->marks.size();
    }
    // Messages pile up over a test with the newest last, which is why a test with several cases
    // compares the count before and after.
    QStringList messages() const
    {
        return qobject_cast<korvel::ecs::gui::GuiBase*>(env.app->GetGui())->messagesModel()->messageTexts();
    }
    bool refreshed() { return refreshAll(*model); }
    // Showing and hiding marks finishes in the background, so a test waits here before it counts
    // what is drawn. The result is false if the model is still busy after ten seconds.
    bool idleModel() const
    {
        return testsupport::waitFor([&] { return !model->isBusy(); }, 10000);
    }

    // Members are built from top to bottom and destroyed in reverse. The directory must come
    // before the paths, which are made from its name, and the paths before the chart environment
    // that runs under them.
    QTemporaryDir root;
    ScopedSystemPaths paths{SystemPaths::under(root.path())};
    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
    // These three pointers are borrowed and are filled in by SetUp; the fixture deletes none of
    // them.
    sim::SceneFBO* main = nullptr;
    sim::FakeEventMarksLayer* layer = nullptr;
    korvel::ecs::vessel::OwnShip* ship = nullptr;
    std::unique_ptr<EventModel> model;
    int64_t now = kSummer;
};

TEST_F(EventMarks, PressStoresTheShipsStateDrawsItAndSaysSo)
{
    auto* chart = lookup::settings()->chartSettings();
    // The events display is switched off first; otherwise finding it on after the press would
    // prove nothing.
    chart->setSetting(ChartSettings::EVENTS, false, true);
    ASSERT_TRUE(press());
    const auto marks = storedMarks(*book);
    ASSERT_EQ(marks.size(), 1u);
    const Mark& m = marks[0];
    EXPECT_EQ(m.time, kSummer);
    EXPECT_DOUBLE_EQ(m.lat, 54.5);
    EXPECT_DOUBLE_EQ(m.lon, 3.25);
    EXPECT_DOUBLE_EQ(m.cog, 78.5);
    // A knot is 1852 m per hour, so 10 kn is 18520 / 3600 = 5.1444 m/s, which lies within the
    // tolerance of 5.144.
    EXPECT_NEAR(m.sog, 5.144, 0.001) << "10 kn in m/s";
    EXPECT_DOUBLE_EQ(m.hdop, 0.9);
    EXPECT_EQ(m.hdt, 77.0);
    EXPECT_EQ(m.modeIndicator, 'A');
    EXPECT_EQ(m.number, 1u);
    // Readings that no sensor has given are absent, not zero. The name is absent too, which
    // differs from the present but empty name that clearing it in the table leaves.
    EXPECT_FALSE(m.name || m.description || m.screenshotPath || m.rotation || m.wingRot || m.circulation);
    EXPECT_TRUE(chart->getSetting(ChartSettings::EVENTS).toBool()) << "a mark switches the events display on";
    EXPECT_EQ(drawn(), 1u);
    // Drawing happens away from the thread that pressed, which is why the layer's marks need their
    // lock.
    EXPECT_NE(layer->lastThread(), std::this_thread::get_id());
    EXPECT_TRUE(messages().contains("Added event"));
    EXPECT_EQ(model->rowCount(), 0) << "the table waits for its refresh";
}

TEST_F(EventMarks, RecordFollowsWhatOwnShipAndTheEchoSounderGive)
{
    auto* echo = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->echoSounderDiagramModel();
    ASSERT_NE(echo, nullptr);
    const double nan = qQNaN();
    const struct
    {
        const char* what;
        korvel::sensors::GnssModeIndicator mode;
        double hdg, depth, hdop;
        // This holds a character code: an unknown mode such as 'X' is stored as the character '0',
        // not as the number zero, while 'V' is kept as it is.
        int32_t storedMode;
        bool hdt, hasDepth;
    } cases[] = {
        {"mode V kept", korvel::sensors::GnssModeIndicator('V'), 10.0, 12.5, 1.2, 'V', true, true},
        {"unknown mode", korvel::sensors::GnssModeIndicator('X'), 10.0, 12.5, 1.2, '0', true, true},
        {"no heading", korvel::sensors::GnssModeIndicator('D'), nan, 12.5, 1.2, 'D', false, true},
        {"no depth, no GNSS yet", korvel::sensors::GnssModeIndicator('E'), 10.0, nan, 99999, 'E', true, false},
    };
    // Each case sets mode, heading, HDOP and depth anew, since the ship and the sounder keep their
    // values from one case to the next. In the last case the NaN point has to replace the 12.5 m
    // left by the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ship->setGnssModeIndicator(c.mode);
        ship->setHdg(c.hdg, 0);
        ship->setHdop(c.hdop);
        echo->addDbtPoint(c.depth, nan, nan);
        ASSERT_TRUE(press());
        // The logbook grows by one mark per case, so the newest is the one this case stored.
        const Mark m = storedMarks(*book).back();
        EXPECT_EQ(m.modeIndicator, c.storedMode);
        EXPECT_EQ(m.hdt.has_value(), c.hdt);
        EXPECT_EQ(m.depth.has_value(), c.hasDepth);
        if (c.hasDepth) {
            EXPECT_DOUBLE_EQ(*m.depth, c.depth);
        }
        // The HDOP of 99999 is stored unchanged; it is the table that turns this value into N/D.
        EXPECT_DOUBLE_EQ(m.hdop, c.hdop);
    }
}

// The sounder in use is the one the depth diagram shows, DPT or DBT; one that sends only DPT (the
// common case) gives its depth whatever the diagram is set to.
TEST_F(EventMarks, DepthComesFromTheSounderInUse)
{
    auto* echo = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->echoSounderDiagramModel();
    ASSERT_NE(echo, nullptr);
    const double nan = qQNaN();
    const struct
    {
        const char* what;
        int sentence;  // the diagram's: 0 DPT, 1 DBT
        double dpt, dbt;
        double stored;  // NaN: none
    } cases[] = {
        {"DPT only", 0, 57.6, nan, 57.6},
        {"DPT only, the diagram on DBT", 1, 57.6, nan, 57.6},
        {"DBT only", 0, nan, 12.5, 12.5},
        {"both, the diagram on DPT", 0, 57.6, 12.5, 57.6},
        {"both, the diagram on DBT", 1, 57.6, 12.5, 12.5},
        {"neither", 0, nan, nan, nan},
    };
    // The chosen sentence wins only when it has a depth. With the diagram on DBT, 57.6 and 12.5
    // store 12.5, but 57.6 and NaN store 57.6. Both sounders are fed in every case, so that an
    // earlier depth does not linger.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        echo->setCalculateSentence(c.sentence);
        // The second argument does not enter the stored depth: 57.6 goes in with 0.5 beside it,
        // and 57.6 is expected back.
        echo->addDptPoint(c.dpt, 0.5, 100);
        echo->addDbtPoint(c.dbt, nan, nan);
        ASSERT_TRUE(press());
        const Mark m = storedMarks(*book).back();
        // NaN is unequal even to itself, so a missing depth is checked through isnan and
        // has_value; the value is compared only when there is one.
        ASSERT_EQ(m.depth.has_value(), !std::isnan(c.stored));
        if (m.depth) {
            EXPECT_DOUBLE_EQ(*m.depth, c.stored);
        }
    }
}

// A captured mark is drawn with the number the logbook gave it, so that the chart's edit box,
// which names the mark by its number, renames it.
TEST_F(EventMarks, ACapturedMarkIsDrawnWithItsNumberAndEditableFromTheChart)
{
    // Each press is waited for before the ship moves on, so the first position surely gets number
    // 1 and the second number 2.
    for (int i = 0; i < 2; ++i) {
        ship->SetPosition(54.5 + i * 0.001, 3.25, 0, 0, 0, 0);
        ASSERT_TRUE(press());
    }
    {
        // The inner block releases the lock before updateMark, which changes this same layer.
        // Keeping the lock across that call could stall it.
        std::lock_guard<std::mutex> lock(layer->mutex);
        ASSERT_EQ(layer->marks.size(), 2u);
        EXPECT_EQ(layer->marks[0].number, 1u);
        EXPECT_EQ(layer->marks[1].number, 2u);
    }
    // The mark is found by its number, not by a row. The table has not been refreshed in this test
    // and has no rows, and the edit must work all the same.
    ASSERT_TRUE(model->updateMark(2, "Pilot", "Boarded at the fairway buoy"));
    EXPECT_EQ(storedMarks(*book).back().name, std::string("Pilot"));
    std::lock_guard<std::mutex> lock(layer->mutex);
    EXPECT_EQ(layer->marks[1].name, std::string("Pilot"));
    EXPECT_FALSE(layer->marks[0].name);
}

// The offset is expected without daylight saving. St John's has 210 minutes west of UTC in both
// seasons, though its summer clock is only 150 behind, and Berlin gives 60 in July.
TEST_F(EventMarks, OffsetIsTheZonesStandardOffsetAtThePress)
{
    const struct
    {
        const char* zone;
        int64_t at;
        int32_t minutes;
    } cases[] = {
        {"Europe/Moscow", kSummer, 180},     {"Europe/Moscow", kWinter, 180}, {"America/St_Johns", kSummer, -210},
        {"America/St_Johns", kWinter, -210}, {"Europe/Berlin", kSummer, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.at));
        // The zone has to be in force before the press, because the offset is worked out for the
        // capture and not when the mark is read back.
        ScopedZone zone(c.zone);
        now = c.at;
        ASSERT_TRUE(press());
        EXPECT_EQ(storedMarks(*book).back().utcOffset, c.minutes);
    }
}

TEST_F(EventMarks, ConcurrentPressesQueueInPressOrderAndReturnAtOnce)
{
    auto gate = std::make_shared<sim::Gate>();
    // The hook holds its own share of the gate, so the gate lives as long as a capture may still
    // pass through it.
    model->setCaptureHook([gate] { gate->pass(); });
    QSignalSpy done(model.get(), &EventModel::markCaptured);
    for (int i = 0; i < 3; ++i) {
        // The clock and the ship both move between presses. When the first capture goes on, they
        // already stand at 600 ms and 54.502, so a capture that read them late would store the
        // wrong values.
        now = kSummer + i * 300;
        ship->SetPosition(54.5 + i * 0.001, 3.25, 0, 0, 0, 0);
        model->addEventMark();
    }
    // Waits until a capture really stands at the gate. Without this the checks for no signal and
    // no stored mark could pass merely because the thread had not started.
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_EQ(done.count(), 0) << "the presses returned while the first capture is held";
    EXPECT_TRUE(storedMarks(*book).empty());
    gate->open();
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 3; }, 30000));
    const auto marks = storedMarks(*book);
    ASSERT_EQ(marks.size(), 3u);
    // The stored order proves the queue: times 0, 300 and 600 ms after kSummer must carry the
    // numbers 1, 2 and 3.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].time, kSummer + int64_t(i) * 300) << "each keeps its press's time";
        EXPECT_DOUBLE_EQ(marks[i].lat, 54.5 + double(i) * 0.001) << "and its press's position";
        EXPECT_EQ(marks[i].number, i + 1);
    }
}

// Every press that stores nothing tells the officer so, and why.
TEST_F(EventMarks, FailedCapturesTellWhatTheOfficerMustKnow)
{
    ASSERT_TRUE(storedMarks(*book).empty());  // the logbook's file is made
    book->setLogger(env.logger);  // where the logbook says why it refused a write
    // The file size limit belongs to the whole process, so the old values are kept for the case
    // that lowers it to put back.
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // The data disk: its free bytes as the filesystem would tell them.
    auto disk = std::make_shared<DataDisk>();
    disk->setDirectory(root.path());
    qint64 freeBytes = qint64(1) << 30;
    // The probe reads the variable by reference, so a case fills or empties the disk by assigning
    // freeBytes; 1 << 30 is 1 GiB.
    disk->setProbe([&freeBytes](const QString&) { return freeBytes; });
    model->setDataDisk(disk);
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        const char* logged;
        size_t drawn;
        QString message;
        // Most cases need no mending, because the loop sets logbook, write result and position
        // again before each one. Only what the loop does not reset, the free bytes and the file
        // size limit, is put back here.
        std::function<void()> mend = [] {};
    } cases[] = {
        {"no position", [&] { ship->setNoPosition(); }, "Coordinates invalid", 0,
         "Event was not added.\nCoordinates missed"},
        {"closed logbook", [&] { book->setOpen(false); }, "Logbook database is not open", 0,
         "Event was not added.\nLogbook is not open"},
        // A logbook that cannot even open its file on a full disk.
        {"closed logbook on a full disk",
         [&] {
             // Two causes hold at once here, and the officer must be told of the full disk, not of
             // the closed logbook that follows from it.
             book->setOpen(false);
             freeBytes = 0;
         },
         "Logbook database is not open", 0, "Event was not added.\nThe disk is full",
         [&] { freeBytes = qint64(1) << 30; }},
        {"no logbook", [&] { env.app->setLogBook({}); }, "External logbook is nullptr", 0,
         "Event was not added.\nLogbook is not available"},
        // Drawn only once stored: the chart shows no mark the logbook does not hold.
        {"write refused", [&] { book->setMarkWriteResult(false); }, "insert failed", 0,
         "Event was not added.\nLogbook did not store it"},
        {"full disk",
         [&] {
             // A write past the file size limit raises SIGXFSZ, which by default ends the process.
             // Ignored, the signal lets the write fail with an error that the logbook can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit drops to one byte. The hard limit stays, since an ordinary
             // process could not raise it again afterwards.
             const rlimit full{1, unlimited.rlim_max};
             setrlimit(RLIMIT_FSIZE, &full);
             // The disk counts as full although 4096 bytes are still free, so the message does not
             // wait for an exact zero.
             freeBytes = 4096;
         },
         "insert failed", 0, "Event was not added.\nThe disk is full",
         [&] {
             setrlimit(RLIMIT_FSIZE, &unlimited);
             freeBytes = qint64(1) << 30;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.app->setLogBook(book);
        book->setOpen(true);
        book->setMarkWriteResult(true);
        ship->SetPosition(54.5, 3.25, 0, 0, 0, 0);
        layer->setMarks({});
        const int shown = messages().size();
        env.logger->clear();
        c.spoil();
        // The result is kept and the case mended before the assertion. A failed ASSERT returns at
        // once and would leave the tiny file size limit in force for every later test.
        const bool pressed = press();
        c.mend();
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(env.logger->contains(c.logged)) << env.logText();
        // The logbook is opened again before it is read, so that the empty result speaks of what
        // was stored and not of a logbook that is shut.
        book->setOpen(true);
        EXPECT_TRUE(storedMarks(*book).empty());
        EXPECT_EQ(drawn(), c.drawn);
        ASSERT_GT(messages().size(), shown);
        EXPECT_EQ(messages().last(), c.message);
    }
}

TEST_F(EventMarks, ScreenshotCentresTheChartAndIsNamedAfterThePressInUtc)
{
    // The chart starts well away from the ship's 54.5, 3.25, so that both staying put and being
    // centred can be told apart.
    main->fakeScene()->setCenter(QGeoCoordinate(50.0, 1.0));
    int grabs = 0;
    // A small picture made in memory takes the place of the screen grab, and the counter shows how
    // many presses asked for one.
    model->setGrabber([&] {
        ++grabs;
        QImage shot(8, 6, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        return shot;
    });
    ASSERT_TRUE(press());
    EXPECT_FALSE(QFileInfo::exists(shots())) << "no directory while screenshots are off";
    EXPECT_EQ(charttest::sceneCentre(main), QGeoCoordinate(50.0, 1.0));
    EXPECT_FALSE(storedMarks(*book).back().screenshotPath);

    setScreenshots(true);
    // The name runs day, month, year, then the time: 9 December 2026 at 15:30:05.120 gives
    // 09_12_2026_15_30_05. The milliseconds are left out, so 120 ms and the later 620 ms ask for
    // the same name and the second file gets _2.
    now = QDateTime(QDate(2026, 12, 9), QTime(15, 30, 5, 120), Qt::UTC).toMSecsSinceEpoch();
    ASSERT_TRUE(press());
    now += 500;  // the same second
    ASSERT_TRUE(press());
    const QString stamp = shots() + "/09_12_2026_15_30_05";
    // Three presses but two grabs, since the first came while screenshots were off. That press is
    // marks[0] below and has no path.
    EXPECT_EQ(grabs, 2);
    for (const QString& file : {stamp + ".png", stamp + "_2.png"})
        EXPECT_EQ(QImage(file).size(), QSize(8, 6)) << "the later file keeps the earlier: " << file.toStdString();
    const auto marks = storedMarks(*book);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].screenshotPath, (stamp + ".png").toStdString());
    EXPECT_EQ(marks[2].screenshotPath, (stamp + "_2.png").toStdString());
    const QGeoCoordinate centre = charttest::sceneCentre(main);
    EXPECT_NEAR(centre.latitude(), 54.5, 1e-9);
    EXPECT_NEAR(centre.longitude(), 3.25, 1e-9);
}

TEST_F(EventMarks, FailedScreenshotStoresTheMarkWithoutIt)
{
    setScreenshots(true);
    const auto picture = [] {
        QImage shot(8, 6, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        return shot;
    };
    const struct
    {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        // The offscreen platform has no screen to grab.
        {"grab fails", [] {}},
        {"directory cannot be made", [&] { QDir(QFileInfo(shots()).path()).removeRecursively(); }},
        // A full disk or a kill: the picture never stands at its name part-written.
        {"file not written whole",
         [&] {
             // The case before removed this directory, so it is made again; with a working grabber
             // as well, the writer is the only thing left to fail.
             ASSERT_TRUE(QDir().mkpath(QFileInfo(shots()).path()));
             model->setGrabber(picture);
             // The writer fails at its commit step, after the picture's data was handled but
             // before the file stands under its final name.
             model->setScreenshotWriter(AtomicWriter(AtomicWriter::failAt(AtomicWriter::Step::Commit)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        env.logger->clear();
        ASSERT_TRUE(press());
        EXPECT_TRUE(env.logger->contains("failed to make screenshot"));
        EXPECT_FALSE(storedMarks(*book).back().screenshotPath);
        EXPECT_TRUE(messages().contains("Added event"));
        // Listing a directory that does not exist gives an empty list as well, so one check serves
        // all the cases.
        EXPECT_EQ(QDir(shots()).entryList(QDir::Files), QStringList());
    }
}

TEST_F(EventMarks, ConcurrentCaptureSkipsAGuiThreadThatDoesNotAnswer)
{
    // The GUI thread is kept busy past the hand-over's bound: the step is skipped, not waited
    // for, and the mark is still stored.
    setScreenshots(true);
    // The bound is far shorter than the time this thread stays asleep, so the capture surely gives
    // up on the GUI step.
    model->setGuiStepWait(50ms);
    model->setGrabber([] {
        QImage shot(8, 6, QImage::Format_RGB32);
        shot.fill(Qt::darkCyan);
        return shot;
    });
    QSignalSpy done(model.get(), &EventModel::markCaptured);
    model->addEventMark();
    // This thread is the GUI thread: it takes no event while it sleeps here.
    for (int i = 0; i < 600 && book->count(int(LogRecordType::EventMarks)) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(book->count(int(LogRecordType::EventMarks)), 1);
    EXPECT_TRUE(env.logger->contains("skipped: the GUI thread did not take it"));
    EXPECT_FALSE(storedMarks(*book).back().screenshotPath) << "no grab without the GUI thread";
    // Events are served again only now, and the signal for the finished capture can arrive.
    ASSERT_TRUE(testsupport::waitFor([&] { return done.count() == 1; }, 10000));
}

TEST_F(EventMarks, CleanUpDeletesOnlyFilesOlderThanNinetyDays)
{
    ASSERT_TRUE(QDir().mkpath(shots() + "/sub"));
    const QDateTime today = QDateTime::currentDateTime();
    const struct
    {
        const char* name;
        int age;
        bool kept;
    } cases[] = {
        {"90.png", 90, true},
        {"91.png", 91, false},
        {"old.vdr", 400, false},
        {".hidden.png", 400, true},
    };
    // The limit is strict: 90 days is kept and 91 goes. The .vdr file shows that the ending does
    // not matter, and the hidden file is spared at any age.
    for (const auto& c : cases) {
        QFile file(shots() + "/" + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file must be open for its time to be set, and the age is taken from this
        // modification time.
        ASSERT_TRUE(file.setFileTime(today.addDays(-c.age), QFileDevice::FileModificationTime));
    }
    // The link itself is new; only the file it points to is 91 days old.
    ASSERT_TRUE(QFile::link(shots() + "/91.png", shots() + "/link.png"));
    // Building a model is what runs the clean-up. The fixture's own model was made before these
    // files existed, so a second one plays the restart.
    EventModel restarted;
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(shots() + "/" + c.name), c.kept) << c.name;
    // exists() follows a link and would be false for one whose target is gone, so it could not
    // show that the link was deleted. isSymLink looks at the link itself.
    EXPECT_FALSE(QFileInfo(shots() + "/link.png").isSymLink()) << "a link to an old file counts as one";
    EXPECT_TRUE(QFileInfo(shots() + "/sub").isDir());
    EXPECT_EQ(restarted.screenshotDir(), shots() + "/");
}

// The table.

TEST_F(EventMarks, RowTexts)
{
    ScopedZone zone("Europe/Moscow");
    // Midnight UTC reads 03:00 in Moscow's local time, while the stored offset is shown apart:
    // -330 minutes is 5 × 60 + 30, hence -05:30.
    Mark full = markAt(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), -330);
    full.name = "Anchorage";
    // With one decimal 359.96 would round to 360.0, which is no valid course text, so the table
    // must wrap it to 0.0.
    full.cog = 359.96;
    // The stored speed is in m/s and the table shows knots: 5.144 × 3600 / 1852 = 9.999, shown as
    // 10.0.
    full.sog = 5.144;
    // This lies just under 99999, the value shown as N/D, and must still appear as a number.
    full.hdop = 99998.9;
    full.hdt = 77.04;
    full.rotation = 1200;
    full.wingRot = 12;
    full.circulation = -3;
    full.depth = 12.34;
    full.modeIndicator = 'E';
    Mark empty = markAt(kWinter, 180);
    empty.lat = 99999;
    empty.lon = 99999;
    empty.cog = qQNaN();
    empty.sog = qQNaN();
    empty.hdop = 99999;
    empty.modeIndicator = 'V';
    // Less than an hour west: -30 / 60 is 0 in whole numbers and loses its sign, so the minus has
    // to come from the whole offset to give -00:30.
    Mark other = markAt(kWinter, -30);
    other.modeIndicator = 'Q';
    ASSERT_TRUE(book->seed(numbered({full, empty, other, markAt(kWinter, 0)})));
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(model->rowCount(), 4);
    const struct
    {
        // The expected type is part of the check. A missing speed or rotation comes back as the
        // number -1, whereas the other missing readings are the text N/D.
        int row, role;
        QVariant expected;
    } cases[] = {
        {0, EventModel::NameRole, "Anchorage"},
        {0, EventModel::DateTimeRole, "01.01.2026 03:00:00"},  // local time, whatever the offset
        {0, EventModel::TimeZoneRole, "-05:30"},
        {0, EventModel::LatRole, "54°30.000'N"},
        {0, EventModel::LonRole, "003°15.000'E"},
        {0, EventModel::CogRole, "0.0"},  // 359.96: north, never 360.0
        {0, EventModel::SogRole, "10.0"},
        {0, EventModel::HdtRole, "77.0"},
        {0, EventModel::NumberRole, 1u},
        {0, EventModel::WingRotRole, "12.0"},
        {0, EventModel::CirculationRole, "-3.0"},
        {0, EventModel::RotationRole, "1200.0"},
        {0, EventModel::HdopRole, "99998.9"},
        {0, EventModel::DepthRole, "12.3"},
        {0, EventModel::ModeIndicatorRole, "Dead Reckoning"},
        {1, EventModel::NameRole, ""},
        {1, EventModel::TimeZoneRole, "+03:00"},
        {1, EventModel::LatRole, "N/D"},
        {1, EventModel::LonRole, "N/D"},
        {1, EventModel::CogRole, "N/D"},
        {1, EventModel::SogRole, -1},
        {1, EventModel::HdtRole, "N/D"},
        {1, EventModel::WingRotRole, "N/D"},
        {1, EventModel::CirculationRole, "N/D"},
        {1, EventModel::RotationRole, -1},
        {1, EventModel::HdopRole, "N/D"},
        {1, EventModel::DepthRole, "N/D"},
        {1, EventModel::ModeIndicatorRole, "N/D"},
        {2, EventModel::TimeZoneRole, "-00:30"},
        {2, EventModel::ModeIndicatorRole, "N/D"},
        {3, EventModel::TimeZoneRole, "00:00"},
        {3, EventModel::ModeIndicatorRole, "N/D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->data(model->index(c.row, 0), c.role), c.expected) << c.row << " " << c.role;
    EXPECT_EQ(model->columnCount(), 5);
    // A row has no children, so below a valid index the column count is zero although the table
    // itself has five.
    EXPECT_EQ(model->columnCount(model->index(0, 0)), 0);
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(model->index(4, 0), EventModel::NameRole).isValid());
    EXPECT_EQ(model->roleNames().value(EventModel::ModeIndicatorRole), "modeIndicatorRole");
    EXPECT_EQ(lastTableCall(*book).operation, "getOperationalMarks");
}

TEST_F(EventMarks, ShortNamesAndTextsOfARow)
{
    Mark described = markAt(1000);
    described.name = "Fuelling";
    described.description = "Bunker barge alongside";
    described.screenshotPath = "/x/01_01_2026_00_00_00.png";
    Mark pilot = markAt(2000);
    pilot.name = "Pilot";
    Mark anchorage = markAt(3000);
    anchorage.name = "Anchorage";
    ASSERT_TRUE(book->seed(numbered({described, pilot, anchorage, markAt(4000)})));
    ASSERT_TRUE(refreshed());
    const struct
    {
        int row;
        // Anchorage, nine letters, is cut to its first eight and gets dots, while Pilot stays
        // whole. Fuelling keeps all eight of its letters but gets the dots too. Rows -1 and 4 lie
        // outside the four rows and give empty texts, not errors.
        const char *shortName, *description, *screenshot;
    } cases[] = {
        {0, "Fuelling...", "Bunker barge alongside", "/x/01_01_2026_00_00_00.png"},
        {1, "Pilot", "", ""},
        {2, "Anchorag...", "", ""},
        {3, "", "", ""},
        {-1, "", "", ""},
        {4, "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->getMarkShortName(c.row), c.shortName) << c.row;
        EXPECT_EQ(model->getMarkDescription(c.row), c.description) << c.row;
        EXPECT_EQ(model->getScreenshotPath(c.row), c.screenshot) << c.row;
    }
}

TEST_F(EventMarks, RenamingAndDescribingGoToTheLogbookTheRowAndTheChart)
{
    Mark named = markAt(1000);
    named.name = "Pilot";
    ASSERT_TRUE(book->seed(numbered({named})));
    ASSERT_TRUE(refreshed());
    ScopedZone zone("Europe/Moscow");
    // The tester watches the model's signals and indexes during the edits and ends the run at the
    // first breach of Qt's model rules.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    const int layerCalls = layer->calls();

    EXPECT_TRUE(model->setMarkDescription(0, "Boarded at the fairway buoy"));
    // The arguments are time, offset, number, name and description. The time is that of the edit,
    // kSummer with Moscow's 180 minutes, not the 1000 the mark was seeded with. The unchanged name
    // travels along, so that describing a mark does not lose it.
    EXPECT_EQ(lastTableCall(*book).arguments, std::to_string(kSummer) + ", 180, 1, Pilot, Boarded at the fairway buoy");
    EXPECT_TRUE(model->setMarkName(0, ""));
    EXPECT_EQ(lastTableCall(*book).arguments, std::to_string(kSummer) + ", 180, 1, , Boarded at the fairway buoy")
        << "an empty name is sent, present";
    EXPECT_EQ(changed.count(), 2);
    LogRecordOperationalMark back;
    ASSERT_TRUE(book->getOperationalMark(1, back));
    EXPECT_EQ(back.name, std::string());
    EXPECT_EQ(model->data(model->index(0, 0), EventModel::NameRole), "");
    EXPECT_EQ(model->getMarkDescription(0), "Boarded at the fairway buoy");
    EXPECT_EQ(layer->calls(), layerCalls + 2) << "the chart's mark redrawn each time";

    const size_t calls = tableCalls(*book).size();
    // Only row 0 exists, so row 1 is the first one past the end. Both bad rows must be turned down
    // before the logbook is asked.
    EXPECT_FALSE(model->setMarkName(1, "Outside"));
    EXPECT_FALSE(model->setMarkDescription(-1, "Outside"));
    EXPECT_EQ(tableCalls(*book).size(), calls) << "no host call for a row outside the list";

    book->setOpen(false);
    env.logger->clear();
    EXPECT_FALSE(model->setMarkName(0, "Refused"));
    EXPECT_TRUE(env.logger->contains("update failed"));
    // The row changes only after the logbook has accepted the edit, so a refused name never shows
    // in the table.
    EXPECT_EQ(model->data(model->index(0, 0), EventModel::NameRole), "") << "the row is unchanged";
    env.app->setLogBook({});
    EXPECT_FALSE(model->setMarkName(0, "No logbook"));
}

TEST_F(EventMarks, EditBoxUpdatesTheMarkByNumberAndRedrawsTheReadBack)
{
    ASSERT_TRUE(press());
    ASSERT_TRUE(refreshed());
    model->setObjectsVisibility(true);
    ASSERT_TRUE(idleModel());
    EXPECT_TRUE(model->updateMark(1, "Pilot on board", "Ladder starboard"));
    Mark back;
    ASSERT_TRUE(book->getOperationalMark(1, back));
    EXPECT_EQ(back.name, std::string("Pilot on board"));
    EXPECT_EQ(back.description, std::string("Ladder starboard"));
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        ASSERT_EQ(layer->marks.size(), 1u);
        EXPECT_EQ(layer->marks[0].name, std::string("Pilot on board"));
    }
    // An edit by number reaches the logbook and the chart but not the rows, unlike setMarkName,
    // which changes its row at once.
    EXPECT_EQ(model->data(model->index(0, 0), EventModel::NameRole), "") << "the list waits for its refresh";
    env.logger->clear();
    EXPECT_FALSE(model->updateMark(7, "Unknown", ""));
    EXPECT_TRUE(env.logger->contains("update failed"));
    testsupport::takeQtWarnings();  // the stand-in's own line on the unknown number
}

TEST_F(EventMarks, ShowingDrawsTheWindowsMarksAndHidingEmptiesTheLayer)
{
    ASSERT_TRUE(book->seed(numbered({markAt(1000), markAt(2000)})));
    ASSERT_TRUE(refreshed());
    QSignalSpy busy(model.get(), &EventModel::busyChanged);
    model->setObjectsVisibility(true);
    EXPECT_TRUE(model->isObjectsVisible());
    ASSERT_TRUE(idleModel());
    // One signal for becoming busy and one for becoming idle again.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(drawn(), 2u);
    ASSERT_TRUE(press());
    EXPECT_EQ(drawn(), 3u) << "a capture adds its mark";
    // The table still lists two marks while three are drawn. Hiding must empty the whole layer,
    // not just take away the marks the table knows.
    model->setObjectsVisibility(false);
    ASSERT_TRUE(idleModel());
    EXPECT_EQ(drawn(), 0u) << "the captured mark goes too";

    model->setObjectsVisibility(true);
    ASSERT_TRUE(idleModel());
    // The refresh is made while marks are shown, since it must both clear the layer and switch the
    // choice off.
    ASSERT_TRUE(refreshed());
    EXPECT_FALSE(model->isObjectsVisible()) << "a refresh hides the marks";
    EXPECT_EQ(drawn(), 0u);
}

TEST_F(EventMarks, CentringOnARow)
{
    Mark far = markAt(1000);
    far.lat = 55.0;
    far.lon = 4.0;
    ASSERT_TRUE(book->seed(numbered({far})));
    ASSERT_TRUE(refreshed());
    main->fakeScene()->setCenter(QGeoCoordinate(50.0, 1.0));
    // The row count is the first row past the end, here 1, and must leave the chart where it was.
    model->centerByMark(model->rowCount());
    EXPECT_EQ(charttest::sceneCentre(main), QGeoCoordinate(50.0, 1.0));
    model->centerByMark(0);
    EXPECT_NEAR(charttest::sceneCentre(main).latitude(), 55.0, 1e-9);
    EXPECT_NEAR(charttest::sceneCentre(main).longitude(), 4.0, 1e-9);
}

TEST_F(EventMarks, ColumnSwitchesLiveInMemoryOnly)
{
    const QVariantMap defaults = model->visibilityColumns();
    EXPECT_EQ(defaults.size(), 13);
    EXPECT_TRUE(defaults.value("dateTime").toBool());
    EXPECT_TRUE(defaults.value("coords").toBool());
    EXPECT_FALSE(defaults.value("depth").toBool());
    QSignalSpy changed(model.get(), &EventModel::visibilityColumnsChanged);
    model->setColumnVisibility("depth", true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model->visibilityColumns().value("depth").toBool());
    // A second model starts from the defaults, which shows that the switch set on the first was
    // not written anywhere the new one reads.
    EXPECT_FALSE(EventModel().visibilityColumns().value("depth").toBool()) << "after a restart";
}

TEST_F(EventMarks, RefreshFailureKeepsWhatTheQueryLeft)
{
    ASSERT_TRUE(book->seed(numbered({markAt(1000), markAt(2000)})));
    // The query fails after giving one row of the two. The refresh still ends as usual, and the
    // row already read stays in the table.
    book->failAfter("getOperationalMarks", 1);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(env.logger->contains("failed to read from database"));
    testsupport::takeQtWarnings();  // the stand-in's line on the injected failure
}

TEST_F(EventMarks, RenameWithoutTheChartReportsItAndKeepsTheName)
{
    // Takes the chart away while the model and the logbook live on. The test must not touch main
    // or layer after this, since both came from that window.
    delete env.window;
    Mark named = markAt(1000);
    named.name = "Pilot";
    ASSERT_TRUE(book->seed(numbered({named})));
    ASSERT_TRUE(refreshed());
    env.logger->clear();
    // False here means that the chart could not be redrawn, not that the name was lost: the row
    // and the logbook both hold it. With a closed logbook the same false leaves the old name, so
    // the return value alone does not tell the two apart.
    EXPECT_FALSE(model->setMarkName(0, "Pilot aboard"));
    EXPECT_TRUE(env.logger->contains("main scene is nullptr"));
    EXPECT_EQ(model->data(model->index(0, 0), EventModel::NameRole), "Pilot aboard");
    Mark back;
    ASSERT_TRUE(book->getOperationalMark(1, back));
    EXPECT_EQ(back.name, std::string("Pilot aboard"));

    model->setObjectsVisibility(true);
    ASSERT_TRUE(idleModel());
    EXPECT_TRUE(model->isObjectsVisible()) << "the choice stays";
    env.logger->clear();
    model->centerByMark(0);
    EXPECT_TRUE(env.logger->contains("main scene is nullptr"));
}

}  // namespace
}  // namespace logbook_test
