// The logbook hub: what it publishes, the export header and the export through the SQLite
// stand-in onto a temporary medium, with one outcome message per export.
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "LogbookFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "logbook/DataDisk.h"
#include "logbook/LogBookAlertModel.h"
#include "logbook/LogbookModel.h"
#include "logbook/StandartPositionModel.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::LogbookModel;
using korvel::ecs::settings::VesselSettings;

// Each test gets its own hub and medium, but messages are read from the GUI root's list, so m_seen
// marks where the current export's messages begin.
class LogbookHub : public LogbookFixture
{
protected:
    void SetUp() override
    {
        LogbookFixture::SetUp();
        ASSERT_TRUE(medium.isValid());
        hub.initialize(nullptr);
        // An export path is checked against this list, so the temporary directory has to be on it;
        // other paths are refused before a worker starts.
        hub.setMediaSource([this] { return QStringList{medium.path()}; });
        VesselSettings* vessel = env.app->GetSettings()->vesselSettings();
        vessel->setSetting(VesselSettings::SHIP_NAME, "Tern");
        vessel->setSetting(VesselSettings::MMSI, "257000000");
        // Deliberately unparsable: the header must then carry 0 for this number while the other
        // fields stay intact.
        vessel->setSetting(VesselSettings::IMO, "not a number");
        vessel->setSetting(VesselSettings::CALL_SIGN, "LAXY");
        ASSERT_TRUE(book->seed({track(1000), track(2000)}));
        // The window is given in seconds and kept in milliseconds: "0" and "10" become the 0-10000
        // expected in the export criteria. Both seeded records, at 1000 and 2000 ms, lie inside
        // it.
        hub.logbookStandartPosModel()->refresh("0", "10", 0);
        ASSERT_TRUE(idle(*hub.logbookStandartPosModel()));
    }

    // Arguments of the exportRecords calls in the order they were made. The journal grows through
    // the whole test, so callers remember the size beforehand and look at the tail.
    std::vector<std::string> exportCalls() const
    {
        std::vector<std::string> args;
        for (const auto& call : book->journal())
            if (call.operation == "exportRecords")
                args.push_back(call.arguments);
        return args;
    }

    // The transient messages shown so far.
    QStringList shown() const
    {
        auto* gui = dynamic_cast<korvel::ecs::gui::GuiBase*>(korvel::ecs::lookup::guiRoot());
        QStringList texts;
        if (gui && gui->messagesModel())
            texts = gui->messagesModel()->messageTexts();
        // Skips the messages already accounted for; with three texts in the list and m_seen at 2,
        // the third alone is returned.
        return texts.mid(m_seen);
    }

    // Runs an export to its end; the messages it showed.
    QStringList exportAndWait(const QString& path, const QStringList& tables, bool db = true, bool text = true)
    {
        // shown() is already relative to m_seen, so its size is added, not assigned: with m_seen
        // at 2 and one newer text, the mark moves to 3 and the next export starts from an empty
        // list.
        m_seen += shown().size();
        // A refused request returns false and has no worker to wait for; its message is there on
        // return.
        if (hub.processExport(path, tables, db, text, false)) {
            EXPECT_TRUE(testsupport::waitFor([&] { return !hub.isBusy(); }, 10000));
        }
        QTest::qWait(20);  // a second outcome would have come by now
        return shown();
    }

    // Declared before the hub, so the directory is removed after the hub is destroyed.
    QTemporaryDir medium;
    LogbookModel hub;
    int m_seen = 0;
};

TEST_F(LogbookHub, PublishesTheTablesUnderTheirNames)
{
    QQmlApplicationEngine engine;
    LogbookModel published;
    EXPECT_TRUE(published.initialize(engine.rootContext()));
    const char* names[] = {"LogbookModel",       "LogbookTrackModel",        "LogbookSentencesModel",
                           "LogbookENCModel",    "LogbookAlertsModel",       "LogbookSettingsModel",
                           "LogbookEventsModel", "LogbookObservationsModel", "LogbookLOPsModel"};
    for (const char* name : names)
        EXPECT_NE(engine.rootContext()->contextProperty(name).value<QObject*>(), nullptr) << name;
    EXPECT_EQ(engine.rootContext()->contextProperty("LogbookTrackModel").value<QObject*>(),
              published.logbookStandartPosModel());
    auto* track = published.logbookStandartPosModel();
    // A second initialize() must hand out the same table object, because QML bindings and the
    // pointers taken earlier still refer to the first one.
    published.initialize(engine.rootContext());
    EXPECT_EQ(published.logbookStandartPosModel(), track) << "made once";
    EXPECT_EQ(track->rowCount(), 0) << "nothing refreshed";
    EXPECT_FALSE(published.widgetVisible());
    published.onWidgetVisibilityChanged(true);
    EXPECT_TRUE(published.widgetVisible());
}

TEST_F(LogbookHub, TheChartsPickSelectsTheRowInTheGuisTrackTable)
{
    // These picks go to the hub owned by the GUI root, not to the fixture's hub, so that hub's
    // track table needs its own refresh before it has rows to select.
    korvel::ecs::IGuiRoot* gui = korvel::ecs::lookup::guiRoot();
    ASSERT_NE(gui, nullptr);
    korvel::ecs::ILogbookHighlight* picks = gui->logbookHighlight();
    auto* published = dynamic_cast<LogbookModel*>(picks);
    ASSERT_NE(published, nullptr) << "the GUI's logbook hub takes the chart's picks";
    auto* track = published->logbookStandartPosModel();
    ASSERT_NE(track, nullptr);
    track->refresh("0", "10", 0);
    ASSERT_TRUE(idle(*track));
    QSignalSpy selected(track, &korvel::ecs::gui::StandartPositionModel::selectRow);
    picks->highlightTrackPoint(1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
    // With two records the valid rows are 0 and 1, so row 2 selects nothing. The alert pick must
    // not reach the track table either, hence the count stays at 1.
    picks->highlightTrackPoint(2);
    picks->highlightAlert(0);  // not the track table's
    EXPECT_EQ(selected.count(), 1);

    auto* alarms = published->logbookAlertModel();
    ASSERT_NE(alarms, nullptr);
    ASSERT_TRUE(book->seed(std::vector<LogRecordAlarm>{LogRecordAlarm{}}));
    alarms->refresh("0", "10", 0);
    ASSERT_TRUE(idle(*alarms));
    QSignalSpy alarmSelected(alarms, &korvel::ecs::gui::LogBookAlertModel::selectRow);
    picks->highlightAlert(0);
    EXPECT_EQ(alarmSelected.count(), 1);
}

TEST_F(LogbookHub, HeaderIsTakenAtTheRequest)
{
    ExportHeader header;
    ASSERT_TRUE(hub.getExportHeader(header));
    EXPECT_EQ(header.shipName, "Tern");
    EXPECT_EQ(header.mmsi, 257000000u);
    EXPECT_EQ(header.imo, 0u) << "not a number";
    EXPECT_EQ(header.callSign, "LAXY");
    EXPECT_EQ(header.reservedNumber, 0u);
    EXPECT_TRUE(header.serialNumber.empty());

    // Holding the worker inside exportRecords while the ship is renamed shows that the header was
    // copied when the export was requested: the file must still say "Tern". The hold is set first,
    // otherwise the export could finish before the rename.
    const auto gate = book->hold("exportRecords");
    ASSERT_TRUE(hub.processExport(medium.path(), {"track"}, false, true, false));
    env.app->GetSettings()->vesselSettings()->setSetting(VesselSettings::SHIP_NAME, "Later");
    ASSERT_TRUE(gate->waitHeld());
    gate->open();
    ASSERT_TRUE(testsupport::waitFor([&] { return !hub.isBusy(); }, 10000));
    const QStringList files = QDir(medium.filePath("zintra_export")).entryList({"header_*"});
    ASSERT_EQ(files.size(), 1);
    QFile file(medium.filePath("zintra_export/" + files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Tern,"));
}

TEST_F(LogbookHub, ExportRequestsBecomeCriteriaAndOneOutcome)
{
    const QString target = medium.path() + "/zintra_export";
    const auto* alarms = hub.logbookAlertModel();
    ASSERT_NE(alarms, nullptr);
    // The alarm table has not been refreshed, so its window is read from the model instead of
    // being written out as numbers. The leading 2 marks alerts in the criteria, as 1 marks the
    // track.
    const std::string alarmWindow =
        "2:" + std::to_string(alarms->getFromUInt()) + "-" + std::to_string(alarms->getToUInt());
    const struct
    {
        const char* what;
        QStringList tables;
        bool db, text;
        std::vector<std::string> calls;
        QStringList outcome;
    } cases[] = {
        {"repeats kept, other spellings skipped",
         {"track", "Track", "track"},
         true,
         false,
         {"1:0-10000 1:0-10000 formats 1, " + target.toStdString()},
         {"Export completed successfully."}},
        {"both formats off",
         {"track"},
         false,
         false,
         {"1:0-10000 formats, " + target.toStdString()},
         {"Export completed successfully."}},
        {"both formats",
         {"track"},
         true,
         true,
         {"1:0-10000 formats 1 0, " + target.toStdString()},
         {"Export completed successfully."}},
        {"no table", {}, true, true, {}, {"Export failed.\nUnknown error."}},
        {"the alarm table's own window",
         {"alerts"},
         true,
         true,
         {alarmWindow + " formats 1 0, " + target.toStdString()},
         {"Export completed successfully."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = exportCalls().size();
        EXPECT_EQ(exportAndWait(medium.path(), c.tables, c.db, c.text), c.outcome);
        // Taken once into a local so that begin() and end() belong to the same list; the calls
        // before this case are skipped.
        const auto calls = exportCalls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), c.calls);
    }
    // Text files come from the cases with the text format on, so the track file proves that the
    // export reached the medium and not just the journal.
    EXPECT_FALSE(QDir(target).entryList({"track_*.csv"}).isEmpty());
}

// A table never refreshed exports the day of the export, not the day the module started; once
// refreshed it keeps the window it was given.
TEST_F(LogbookHub, AnUnrefreshedTableExportsTheDayOfTheExport)
{
    auto* alarms = hub.logbookAlertModel();
    ASSERT_NE(alarms, nullptr);
    QDate today(2026, 3, 2);
    // The model asks for the day through this function, and the lambda holds a reference, so
    // assigning to today moves the model's clock without waiting for midnight.
    alarms->setToday([&today] { return today; });
    // Expected criteria for a whole local day, from 00:00:00 to 23:59:59, both in milliseconds
    // since the epoch.
    const auto dayWindow = [](QDate day) {
        return "2:" + std::to_string(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch()) + "-" +
               std::to_string(QDateTime(day, QTime(23, 59, 59)).toMSecsSinceEpoch());
    };
    const std::string target = " formats 1, " + (medium.path() + "/zintra_export").toStdString();
    const auto exported = [&] {
        const size_t before = exportCalls().size();
        exportAndWait(medium.path(), {"alerts"}, true, false);
        const auto calls = exportCalls();
        // Exactly one new call is required; otherwise an older call's arguments could pass for
        // this export's.
        return calls.size() == before + 1 ? calls.back() : std::string("no export");
    };

    EXPECT_EQ(exported(), dayWindow(QDate(2026, 3, 2)) + target);
    today = QDate(2026, 3, 5);  // the console ran on for three days
    EXPECT_EQ(exported(), dayWindow(QDate(2026, 3, 5)) + target);
    EXPECT_EQ(alarms->getFromUInt(), quint64(QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch()))
        << "the page opened now shows the same day";

    // An explicit window outlives the change of day: 100 and 200 seconds stay 100000-200000
    // although today moves on to 6 March.
    alarms->refresh("100", "200", 0);
    ASSERT_TRUE(idle(*alarms));
    today = QDate(2026, 3, 6);
    EXPECT_EQ(exported(), "2:100000-200000" + target);
}

TEST_F(LogbookHub, OneExportAtATime)
{
    // The gate keeps the first export running, so the second request surely arrives while the hub
    // is busy. One journalled call and one message at the end show that the second was neither run
    // nor queued.
    const auto gate = book->hold("exportRecords");
    ASSERT_TRUE(hub.processExport(medium.path(), {"track"}, true, false, false));
    EXPECT_TRUE(hub.isBusy());
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_TRUE(hub.processExport(medium.path(), {"track"}, true, false, false)) << "answers true, starts nothing";
    gate->open();
    ASSERT_TRUE(testsupport::waitFor([&] { return !hub.isBusy(); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(exportCalls().size(), 1u);
    EXPECT_EQ(shown(), QStringList{"Export completed successfully."});
}

TEST_F(LogbookHub, UnlistedMediaAreRefusedBeforeAnyWorker)
{
    // An empty path, a relative one, and one that begins with the listed medium but leads out of
    // it: a comparison by prefix alone would let the third through.
    for (const QString& path : {QString(), QString("relative"), medium.path() + "/../elsewhere"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(exportAndWait(path, {"track"}),
                  QStringList{"Export failed.\nThe directory is not specified correctly."});
        EXPECT_FALSE(hub.isBusy());
    }
    EXPECT_TRUE(exportCalls().empty());
    // An empty path with the export folder appended would name a folder at the file system's root,
    // so none may have appeared there.
    EXPECT_FALSE(QFileInfo::exists("/zintra_export"));
}

TEST_F(LogbookHub, HostFailuresAreToldByTheirStatus)
{
    // A plain file occupying the export folder's name keeps the directory from being created,
    // which forces a file system error without touching permissions.
    QFile blocker(medium.filePath("zintra_export"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(exportAndWait(medium.path(), {"track"}), QStringList{"Export failed.\nError in File System operations."});
    EXPECT_TRUE(env.logged("export errors"));

    // The blocking file is still in place, yet the answer changes to the unknown error: a missing
    // logbook is reported ahead of the file system.
    env.app->setLogBook({});
    EXPECT_EQ(exportAndWait(medium.path(), {"track"}), QStringList{"Export failed.\nUnknown error."});
    EXPECT_TRUE(env.logged("External logbook is nullptr"));

    const std::pair<int, const char*> texts[] = {{2, "Lack of permission to write data"},
                                                 {3, "There is not enough free space."},
                                                 {4, "SQL Query Error"},
                                                 {100, "Unknown error."}};
    for (const auto& [status, text] : texts)
        EXPECT_EQ(LogbookModel::outcomeText(status), QString("Export failed.\n") + text);
}

// The data disk filling up and freed again: one standing line for the officer while it is full
// (not one per look), and the logbook page's notice with it.
TEST_F(LogbookHub, AFullDataDiskIsToldOnceWhileItLasts)
{
    // Both counters are declared before the hub because the probe refers to them until the hub is
    // destroyed, and they are atomic because the test changes and reads them while the watch is
    // running.
    std::atomic<qint64> freeBytes{qint64(1) << 30};
    std::atomic<int> looks{0};
    LogbookModel watched;
    watched.dataDisk()->setProbe([&](const QString&) {
        ++looks;
        return freeBytes.load();
    });
    // The probe and the short interval are set before initialize(), so that the watch works with
    // them from its first look.
    watched.setDiskWatchInterval(std::chrono::milliseconds(5));
    watched.initialize(nullptr);
    auto* gui = dynamic_cast<korvel::ecs::gui::GuiBase*>(korvel::ecs::lookup::guiRoot());
    ASSERT_TRUE(gui && gui->messagesModel());
    auto* messages = gui->messagesModel();
    const QString key = LogbookModel::kDiskFullMessageKey;
    EXPECT_FALSE(watched.diskFull());

    // Cleared before the space drops from 1 GiB to 4096 bytes, so the count below covers this one
    // episode.
    env.logger->clear();
    freeBytes = 4096;
    ASSERT_TRUE(testsupport::waitFor([&] { return watched.diskFull() && messages->hasPermanentMessage(key); }, 10000));
    EXPECT_EQ(messages->permanentMessage(key),
              "The disk is full: the logbook does not record the track and the sensors' data");
    const int seen = looks;
    // Several more looks at a disk that is still full must add neither a second standing line nor
    // a second log entry.
    ASSERT_TRUE(testsupport::waitFor([&] { return looks > seen + 5; }, 10000));
    EXPECT_EQ(messages->permanentMessagesList().count(messages->permanentMessage(key)), 1);
    EXPECT_EQ(env.logger->countContaining("the data disk is full"), 1);

    freeBytes = qint64(1) << 30;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !watched.diskFull() && !messages->hasPermanentMessage(key); }, 10000));
}

// The host's logbook answering that it keeps no records (its database cannot be used) and then
// that it does again: one standing line that says the logbook is not being kept, so that the
// officer keeps a paper log, while it lasts.
TEST_F(LogbookHub, ALogbookThatKeepsNoRecordsIsToldWhileItLasts)
{
    LogbookModel watched;
    watched.setDiskWatchInterval(std::chrono::milliseconds(5));
    watched.initialize(nullptr);
    auto* gui = dynamic_cast<korvel::ecs::gui::GuiBase*>(korvel::ecs::lookup::guiRoot());
    ASSERT_TRUE(gui && gui->messagesModel());
    auto* messages = gui->messagesModel();
    const QString key = LogbookModel::kNotKeptMessageKey;
    // Counts how often the watch has asked the logbook whether it is open. The journal is copied
    // first, so both iterators belong to one list even if another question is recorded meanwhile.
    const auto asked = [this] {
        const auto calls = book->journal();
        return std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.operation == "isOpen"; });
    };
    // At least one question must have been answered before the absence of a message means
    // anything.
    ASSERT_TRUE(testsupport::waitFor([&] { return asked() > 0; }, 10000));
    EXPECT_FALSE(watched.notKept());
    EXPECT_FALSE(messages->hasPermanentMessage(key));

    env.logger->clear();
    book->setOpen(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return messages->hasPermanentMessage(key); }, 10000));
    EXPECT_TRUE(watched.notKept());
    EXPECT_EQ(messages->permanentMessage(key), "The logbook is not being kept: its database cannot be used. Keep a "
                                               "paper log until this message goes.");
    const auto seen = asked();
    // Further questions with the same answer must not repeat the log entry; the state is told when
    // it changes, not each time it is asked.
    ASSERT_TRUE(testsupport::waitFor([&] { return asked() > seen + 5; }, 10000));
    EXPECT_EQ(env.logger->countContaining("keeps no records"), 1);
    // Asked off the window's thread.
    for (const auto& call : book->journal()) {
        if (call.operation == "isOpen") {
            EXPECT_NE(call.thread, std::this_thread::get_id());
        }
    }

    // Recovery needs no action from the officer: the next good answer takes the standing line
    // away.
    book->setOpen(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return !messages->hasPermanentMessage(key); }, 10000));
    EXPECT_FALSE(watched.notKept());
}

}  // namespace
}  // namespace logbook_test
