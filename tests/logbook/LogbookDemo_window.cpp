// The logbook in the real main window under Xvfb: the demo voyage played fast into the host
// logbook's recorder, the Logbook page of the lower panel, "Update", the track drawn with "Show on
// ENC", the export page and an export to a temporary medium; a long track scrolled to its end.
// Screenshots go to $ECS_SCREENSHOT_DIR when it is set.
#include <atomic>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "LogbookFixture.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "logbook/LogbookModel.h"
#include "logbook/LogbookRecorder.h"
#include "nmea/NmeaFeeder.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

class LogbookWindow : public TrackTable, protected MainWindowParts
{
protected:
    LogbookWindow() : TrackTable(true) {}

    void SetUp() override
    {
        TrackTable::SetUp();
        takeMainWindow(env);
    }

    // Opens the Logbook page of the lower panel and waits for its track table.
    void openLogbook()
    {
        korvel::ecs::lookup::guiRoot()->showWidget("Logbook");
        ASSERT_TRUE(testsupport::waitFor([&] { return item("LogbookTrackTable") != nullptr; }, 10000));
        ASSERT_TRUE(idle(*hub->logbookStandartPosModel()));
    }
};

TEST_F(LogbookWindow, VoyageListedDrawnAndExported)
{
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    if (!QFileInfo::exists(voyage))
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();

    // The host logbook records the voyage as it is played, on today's clock.
    const QDateTime from(QDate::currentDate(), QTime(1, 0));
    auto recorder = std::make_shared<sim::LogbookRecorder>(book, env.sensorManager);
    std::atomic<int64_t> clock{from.toMSecsSinceEpoch()};
    recorder->setClock([&clock] { return clock += 250; });
    env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    env.dispatcher->setLoopBack(true);
    recorder->subscribe(env.dispatcher);
    sim::NmeaFeeder feeder(env.dispatcher);
    ASSERT_TRUE(feeder.start(voyage, 50.0));
    // Played until the recorder's clock is past the two-minute window read below, however slow
    // the machine.
    const int64_t pastTheWindow = from.addSecs(150).toMSecsSinceEpoch();
    const bool played = testsupport::waitFor([&] { return clock > pastTheWindow && book->count(1) > 10; }, 120000);
    feeder.stop();
    ASSERT_TRUE(played) << feeder.played() << " played, " << book->count(1) << " track records";
    // The demo voyage carries one corrupt sentence on purpose; the player warns of it and of
    // nothing else.
    for (const QString& warning : testsupport::takeQtWarnings())
        EXPECT_TRUE(warning.contains("bad checksum")) << warning.toStdString();
    ASSERT_GT(book->count(1), 10) << feeder.played() << " played, " << book->count(12) << " sentences";

    openLogbook();
    auto* track = hub->logbookStandartPosModel();
    EXPECT_TRUE(hub->widgetVisible());
    EXPECT_EQ(item("basementButtons")->isVisible(), false) << "the frame carries the window buttons";
    click("updateButton");
    ASSERT_TRUE(idle(*track));
    EXPECT_GT(track->rowCount(), 10);
    QMetaObject::invokeMethod(item("basement"), "maximize");
    shoot("logbook-track.png");
    QMetaObject::invokeMethod(item("basement"), "minimize");

    // A window of two minutes through the range picker, then one row a minute.
    QQuickItem* modal = item("modalLayer");
    ASSERT_NE(modal, nullptr);
    const int layers = modal->childItems().size();
    click("rangeLabel");
    ASSERT_TRUE(testsupport::waitFor([&] { return modal->childItems().size() > layers; }, 5000));
    QQuickItem* picker = modal->childItems().last();
    QMetaObject::invokeMethod(picker, "setStartDateTime", Q_ARG(QVariant, from));
    QMetaObject::invokeMethod(picker, "setStopDateTime", Q_ARG(QVariant, from.addSecs(120)));
    QMetaObject::invokeMethod(findNamed(picker, "applyButton"), "clicked");
    ASSERT_TRUE(testsupport::waitFor([&] { return modal->childItems().size() == layers; }, 5000))
        << "the picker closes";
    ASSERT_TRUE(idle(*track));
    EXPECT_EQ(track->getFromUInt(), quint64(from.toMSecsSinceEpoch()));
    EXPECT_EQ(track->getToUInt(), quint64(from.addSecs(120).toMSecsSinceEpoch()));
    const int everyRecord = track->rowCount();
    EXPECT_GT(everyRecord, 3);
    QMetaObject::invokeMethod(item("intervalSelector"), "activated", Q_ARG(int, 5));  // "1 min"
    ASSERT_TRUE(testsupport::waitFor([&] { return track->getOffset() == 60000; }, 5000));
    ASSERT_TRUE(idle(*track));
    EXPECT_LE(track->rowCount(), 3);

    // "Show on ENC": layer 4 gets the track, the button reads "Hide"; the chart is centred on it.
    sim::FakeLogbookTrackLayer* layer = trackLayer();
    ASSERT_NE(layer, nullptr);
    click("showButton");
    ASSERT_TRUE(idle(*track));
    ASSERT_TRUE(testsupport::waitFor([&] { return item("showButton")->property("text").toString() == "Hide"; }, 5000));
    QGeoCoordinate middle;
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        ASSERT_FALSE(layer->track.empty());
        const LogRecordTrack& record = layer->track[layer->track.size() / 2];
        middle = QGeoCoordinate(*record.lat, *record.lon);
    }
    // Not under the layer's lock: a frame takes the scene's lock and then the layer's.
    ISDKScene* scene = korvel::ecs::lookup::sdkScene("main");
    ASSERT_NE(scene, nullptr);
    scene->setCenter(middle);
    shoot("logbook-track-drawn.png");

    // The export page, and an export of the track in both formats to a medium.
    QMetaObject::invokeMethod(frame(), "openExport");
    ASSERT_TRUE(testsupport::waitFor([&] { return item("export_track") != nullptr; }, 5000));
    shoot("logbook-export.png");

    QTemporaryDir medium;
    hub->setMediaSource([&medium] { return QStringList{medium.path()}; });
    ASSERT_TRUE(hub->processExport(medium.path(), {"track"}, true, true, false));
    ASSERT_TRUE(testsupport::waitFor([&] { return !hub->isBusy(); }, 10000));
    const QStringList files = QDir(medium.filePath("zintra_export")).entryList(QDir::Files, QDir::Name);
    for (const char* pattern : {"^track_.*\\.csv$", "^header_.*\\.csv$", "^logbook_.*\\.sqlite$"})
        EXPECT_EQ(files.filter(QRegularExpression(pattern)).size(), 1)
            << pattern << " in " << files.join(" ").toStdString();

    // Closing the panel tells the hub.
    korvel::ecs::lookup::guiRoot()->showWidget("Logbook");
    ASSERT_TRUE(testsupport::waitFor([&] { return !hub->widgetVisible(); }, 5000));
}

TEST_F(LogbookWindow, ALongTrackScrollsToItsLastRow)
{
    const int64_t start = QDateTime(QDate::currentDate(), QTime(1, 0)).toMSecsSinceEpoch();
    std::vector<LogRecordTrack> rows;
    for (int64_t t = 0; t < 10'000; ++t)
        rows.push_back(track(start + t * 1000, 60.0 + t * 1e-5));
    ASSERT_TRUE(book->seed(rows));

    openLogbook();
    auto* track = hub->logbookStandartPosModel();
    EXPECT_LT(track->rowCount(), 10'000) << "rows are exposed in batches";

    // Scrolling to the end makes the view fetch the next batch until none is left.
    QQuickItem* table = item("LogbookTrackTable");
    ASSERT_NE(table, nullptr);
    // Waits as long as each scroll still brings rows: a loaded machine is slow, a stuck view is not.
    for (int rows = track->rowCount(); rows < 10'000; rows = track->rowCount()) {
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                QMetaObject::invokeMethod(table, "positionViewAtRow", Q_ARG(QVariant, track->rowCount() - 1),
                                          Q_ARG(QVariant, 2 /* ListView.End */));
                return track->rowCount() > rows;
            },
            30000))
            << "no more rows after " << rows;
    }
    EXPECT_EQ(table->property("rowCount").toInt(), 10'000);
}

}  // namespace
}  // namespace logbook_test
