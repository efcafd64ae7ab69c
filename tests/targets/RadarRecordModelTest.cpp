// Radar recordings: the listing, the host's recording events, deletion and the export worker.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

#include "FakeRadarComponent.h"
#include "common/HostFixture.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "shell/MessagesModel.h"
#include "targets/RadarRecordModel.h"

// Tests a list model over a directory of radar recordings: what it lists, how it follows the
// host's start and stop events, how it deletes, and how it copies selected records to a removable
// medium on a worker thread. The fixture builds a temporary records directory and a temporary
// media root holding USB1; tests write files with record() and then call refresh(), since a new
// file is not listed until the model reads the directory again. An export ends asynchronously, so
// tests spy on exportProcessChanged and hand the spy to exported(), which runs the event loop
// until the end text arrives. Gate stops a copy in the worker, so a test can use or destroy the
// model in the middle of a file.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::RadarRecordModel;
using testsupport::HostEnv;

// Upper bound in milliseconds. A wait ends as soon as its condition holds, so a generous value
// costs time only when a test fails.
constexpr int kWaitMs = 10000;

// A one-way latch the export's copy step waits at.
struct Gate
{
    // Guards both flags, which the export worker and the test's threads read and write.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    // Called on the worker. It reports its arrival before it blocks, so waitEntered() proves that
    // a copy is under way. The wait has no time limit: the caller stays here until release() is
    // called.
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        // The predicate covers spurious wake-ups and a gate that is already open. A second file of
        // the same export therefore passes straight through.
        changed.wait(lock, [this] { return open; });
    }
    // Called on the test's thread. Returns false if no copy step has arrived within the scaled
    // limit, so the caller can assert on it instead of hanging.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(testsupport::scaled(kWaitMs)),
                                [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Never set back to false: one release lets through the waiting copy and those that
        // follow.
        open = true;
        changed.notify_all();
    }
};

// A records directory and one removable medium under a redirected media root.
class RadarRecordTest : public ::testing::Test
{
protected:
    // mediaPaths() reads m_media here, which works because m_media is declared before m_paths and
    // so already exists.
    RadarRecordTest() : m_paths(mediaPaths()) {}

    // Starts from the paths now in force and replaces the media root alone, so the other system
    // paths stay as HostEnv left them.
    SystemPaths mediaPaths()
    {
        SystemPaths paths = SystemPaths::current();
        paths.mediaRoot = m_media.path();
        return paths;
    }

    void SetUp() override
    {
        // The medium is a plain directory directly below the redirected media root; no real mount
        // is needed for the model to accept it.
        ASSERT_TRUE(QDir(m_media.path()).mkpath("USB1"));
        usb = QDir(m_media.path()).filePath("USB1");
    }

    // A record of `size` bytes, `age` seconds old.
    void record(const QString& name, int size = 10, int age = 0)
    {
        QFile file(QDir(m_records.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'r'));
        // Must come before the time is set: bytes still in the buffer would be written on close
        // and move the modification time back to now.
        file.flush();
        // The listing is ordered by this time, so records whose order matters are given ages at
        // least a second apart.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
    }
    // Reads through the model row by row, so comparing the result checks the order as well as the
    // content.
    QStringList names() const
    {
        QStringList all;
        for (int row = 0; row < model.rowCount(); ++row)
            all << model.index(row).data(RadarRecordModel::NameRole).toString();
        return all;
    }
    // The export's end text, once it has come back to the main thread.
    QString exported(QSignalSpy& texts)
    {
        // wait() only sees signals emitted after it is called, so a text that has already arrived
        // must be found first. On a timeout the placeholder makes the caller's comparison fail
        // readably, and takeFirst() is not reached with an empty spy.
        if (texts.isEmpty() && !texts.wait(testsupport::scaled(kWaitMs)))
            return QStringLiteral("<none>");
        // The text may arrive before the exporting flag falls. Waiting for both lets the caller
        // start another export at once, and taking the text leaves the spy empty for that export.
        EXPECT_TRUE(testsupport::waitFor([this] { return !model.isExporting(); }, kWaitMs));
        return texts.takeFirst().at(0).toString();
    }

    HostEnv env;
    QTemporaryDir m_records;
    QTemporaryDir m_media;
    ScopedSystemPaths m_paths;
    QString usb;
    // Declared last, so it is destroyed first, while its directories and the redirected media root
    // still exist.
    RadarRecordModel model{m_records.path(), nullptr};
};

TEST_F(RadarRecordTest, RecordsAreListedNewestFirstWithTheirSizes)
{
    record("old.db", 1024, 60);
    // 3 * 1048576 + 524288 = 3670016 bytes, which is exactly 3.5 MiB and is shown with two
    // decimals. It is 59 seconds younger than old.db, so it takes row 0.
    record("new.db", 3 * 1024 * 1024 + 512 * 1024, 1);
    // Neither a file with another suffix nor, below, a directory whose name ends in .db may be
    // listed.
    record("notes.txt");
    ASSERT_TRUE(QDir(m_records.path()).mkpath("folder.db"));
    model.refresh();
    EXPECT_EQ(names(), (QStringList{"new.db", "old.db"}));
    EXPECT_EQ(model.index(0).data(RadarRecordModel::SizeRole), QVariant("3.50 MiB"));
    EXPECT_EQ(model.index(1).data(RadarRecordModel::SizeRole), QVariant("1.00 KiB"));
    EXPECT_EQ(model.index(0).data(RadarRecordModel::SelectedRole), QVariant(false));
    EXPECT_EQ(model.index(0).data(Qt::DisplayRole), QVariant(false));
    // Only two rows exist, so index(5) is an invalid index and must yield an invalid value.
    EXPECT_FALSE(model.index(5).data(RadarRecordModel::NameRole).isValid());
    // Qt::UserRole is 256, so 258 is the third role number open to a model. QML finds the value by
    // this name.
    EXPECT_EQ(model.roleNames().value(258), "SizeRole");
    // Deleted elsewhere: listed until the next refresh, without a size.
    ASSERT_TRUE(QFile::remove(QDir(m_records.path()).filePath("old.db")));
    EXPECT_FALSE(model.index(1).data(RadarRecordModel::SizeRole).isValid());

    // An empty directory path is logged and leaves the list empty.
    RadarRecordModel nowhere(QString(), nullptr);
    nowhere.refresh();
    EXPECT_TRUE(env.logged("records dir path is empty"));
    EXPECT_EQ(nowhere.rowCount(), 0);
}

TEST_F(RadarRecordTest, Selection)
{
    record("a.db", 1, 3);
    record("b.db", 1, 2);
    model.refresh();
    QSignalSpy changed(&model, &RadarRecordModel::dataChanged);
    model.setSelection(0, true);
    model.setSelection(0, true);
    // With two rows listed, row 7 does not exist. The three calls together give two change
    // signals, and the selection stays at row 0.
    model.setSelection(7, true);
    EXPECT_TRUE(model.isSelected());
    EXPECT_FALSE(model.allSelected());
    EXPECT_EQ(changed.count(), 2);
    model.setSelection(1, true);
    EXPECT_TRUE(model.allSelected());
    // Clearing one row is enough to end allSelected(), while the other row keeps its selection.
    model.setSelection(0, false);
    EXPECT_FALSE(model.allSelected());
    EXPECT_EQ(model.index(1).data(RadarRecordModel::SelectedRole), QVariant(true));

    // selectAll() is a toggle. Row 0 is unselected here, so the first call selects both rows; the
    // next call finds all selected and clears them.
    model.selectAll();
    EXPECT_TRUE(model.allSelected());
    EXPECT_EQ(model.index(0).data(RadarRecordModel::SelectedRole), QVariant(true));
    model.selectAll();
    EXPECT_FALSE(model.allSelected());
    EXPECT_FALSE(model.isSelected());

    model.selectAll();
    // Reading the directory again drops the selection, even though the same files are still there.
    model.refresh();
    EXPECT_FALSE(model.isSelected());
    EXPECT_FALSE(model.allSelected());
}

TEST_F(RadarRecordTest, RecordingIsAskedForAndFollowsTheHost)
{
    QSignalSpy texts(&model, &RadarRecordModel::exportProcessChanged);
    // A negative number means no active radar. The refusal is told on the same signal as the
    // export texts, and no start event is posted.
    model.setCurrentRadar([] { return -1; });
    model.startRecord(true);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), "Failed to find active radar");
    EXPECT_TRUE(env.dispatcher->posted(71).empty());

    model.setCurrentRadar([] { return 1; });
    model.startRecord(true);
    model.stopRecord();
    const auto start = env.dispatcher->posted(71);
    ASSERT_EQ(start.size(), 1u);
    // any_cast matches the exact type only, so a payload of another type gives null even if it
    // holds the same values.
    const auto* asked = std::any_cast<std::tuple<int, bool>>(&start[0].payload);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(*asked, (std::tuple<int, bool>{1, true}));
    const auto stop = env.dispatcher->posted(72);
    ASSERT_EQ(stop.size(), 1u);
    // Checked first because the value form of any_cast on the next line throws on a wrong type.
    ASSERT_NE(std::any_cast<int>(&stop[0].payload), nullptr);
    // The stop event carries 0, not the number 1 of the current radar.
    EXPECT_EQ(std::any_cast<int>(stop[0].payload), 0);
    EXPECT_FALSE(model.isRecording());  // until the host says so

    record("older.db", 1, 10);
    record("rec.db", 1);
    // No refresh() is called: the start of a recording reads the directory itself, so both new
    // files appear, the newest first.
    model.recordingStarted(QDir(m_records.path()).filePath("rec.db").toStdString());
    EXPECT_TRUE(model.isRecording());
    EXPECT_TRUE(model.refreshTimer()->isActive());
    EXPECT_EQ(model.refreshTimer()->interval(), 1000);
    EXPECT_EQ(names(), (QStringList{"rec.db", "older.db"}));

    // The tick re-reads the recording's row, only while the page is open.
    QSignalSpy changed(&model, &RadarRecordModel::dataChanged);
    // Called directly instead of waiting for the timer, which cannot fire in between because no
    // event loop runs here. The counts are therefore exact.
    model.refreshTick();
    EXPECT_EQ(changed.count(), 0);
    model.setRefreshWhenRecording(true);
    model.refreshTick();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(0));
    // A recording not yet listed changes no row.
    model.recordingStarted(QDir(m_records.path()).filePath("later.db").toStdString());
    model.refreshTick();
    EXPECT_EQ(changed.count(), 1);

    model.recordingStopped();
    EXPECT_FALSE(model.isRecording());
    EXPECT_FALSE(model.refreshTimer()->isActive());
    EXPECT_TRUE(model.recordingPath().isEmpty());
    // later.db was announced but never written, so the directory still holds two records.
    EXPECT_EQ(model.rowCount(), 2);
}

// Hands the radar component's recording events to the model, as the module's event intake does.
struct RecordIntake : korvel::event_dispatch::IEventHandler
{
    // Not owned, and used unchecked in onEvent(), so it must be set before the handler is
    // subscribed.
    RadarRecordModel* model = nullptr;
    void onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any& payload) override
    {
        // The pointer form of any_cast gives null for a foreign type, so event 73 with any payload
        // but a path is ignored.
        if (const auto* path = std::any_cast<std::filesystem::path>(&payload); id == 73 && path)
            model->recordingStarted(path->string());
        else if (id == 75)
            model->recordingStopped();
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == 73 || id == 75; }
};

TEST(RadarRecordWithTheRadarComponentTest, AGrowingRecordingIsListedAndEnds)
{
    HostEnv env;
    QTemporaryDir data;
    sim::FakeRadarComponent radar(env.dispatcher, data.path());
    // An hour outlasts the test, while the 20 ms record tick keeps the wait for a growing file
    // short.
    radar.setStatusInterval(std::chrono::hours(1));
    radar.setRecordTick(std::chrono::milliseconds(20));
    // Must be the folder the component records into, or the recording would be announced without
    // being listed.
    RadarRecordModel model(QDir(data.path()).filePath("RadarRecords"), nullptr);
    model.setCurrentRadar([] { return 1; });
    auto intake = std::make_shared<RecordIntake>();
    intake->model = &model;
    // Subscribed before the radar starts and before a recording is asked for, so the started event
    // cannot be missed.
    env.dispatcher->subscribe(intake, 0);
    radar.start();

    // Without this the timer's ticks change no row and the count below would stay at 0.
    model.setRefreshWhenRecording(true);
    QSignalSpy rows(&model, &RadarRecordModel::dataChanged);
    model.startRecord(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return model.isRecording(); }, kWaitMs));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(RadarRecordModel::NameRole).toString(), QFileInfo(radar.recordingPath()).fileName());
    // Its size grows, and the page is told each tick.
    model.refreshTimer()->setInterval(20);
    model.refreshTimer()->start();
    EXPECT_TRUE(testsupport::waitFor([&] { return rows.count() >= 2 && QFileInfo(radar.recordingPath()).size() > 0; },
                                     kWaitMs));
    EXPECT_TRUE(model.index(0).data(RadarRecordModel::SizeRole).isValid());
    // This only asks. The flag falls when event 75 comes back through the intake, hence the wait.
    model.stopRecord();
    ASSERT_TRUE(testsupport::waitFor([&] { return !model.isRecording(); }, kWaitMs));
    EXPECT_EQ(radar.recordingsStarted(), 1);
}

TEST(RadarRecordOnTheGuiTest, TheStatusLineShowsARecordingInProgress)
{
    HostEnv env;
    env.initializeCore();
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    ASSERT_NE(gui, nullptr);
    RadarRecordModel* model = gui->radarRecordModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->recordsDir(),
              QString::fromStdString(env.paths.getApplicationPaths().dataDir) + QDir::separator() + "RadarRecords");
    // x.db is never created: the status message follows the recording events, not the file.
    model->recordingStarted(model->recordsDir().toStdString() + "/x.db");
    EXPECT_TRUE(gui->messagesModel()->hasPermanentMessage("RadarRecord"));
    model->recordingStopped();
    EXPECT_FALSE(gui->messagesModel()->hasPermanentMessage("RadarRecord"));
}

TEST_F(RadarRecordTest, DeletionSparesTheRecordingInProgressAndReportsFailures)
{
    record("a.db", 1, 3);
    record("b.db", 1, 2);
    record("c.db", 1, 1);
    model.refresh();
    model.recordingStarted(QDir(m_records.path()).filePath("b.db").toStdString());
    // Replaces the real removal so that c.db fails with a known text. It would delete b.db if
    // asked, so b.db staying listed shows that the model holds back the recording in progress.
    model.setRemoveStep([](const QString& path, QString* error) {
        if (path.endsWith("c.db")) {
            *error = "Device or resource busy";
            return false;
        }
        return QFile::remove(path);
    });
    model.selectAll();
    model.deleteSelectedRecords();
    EXPECT_TRUE(env.logged("recording in progress: b.db"));
    EXPECT_TRUE(env.logged("c.db: Device or resource busy"));
    // Only a.db has gone. One failure does not stop the rest, and the selection is cleared even
    // for the records that stayed.
    EXPECT_EQ(names(), (QStringList{"c.db", "b.db"}));
    EXPECT_FALSE(model.isSelected());
    EXPECT_FALSE(model.allSelected());

    // Once stopped, every selected record goes.
    model.recordingStopped();
    model.setRemoveStep([](const QString& path, QString*) { return QFile::remove(path); });
    model.selectAll();
    model.deleteSelectedRecords();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isSelected());
    EXPECT_FALSE(model.allSelected());
}

TEST_F(RadarRecordTest, ExportCopiesTheSelectionToTheMedium)
{
    record("a.db", 5, 2);
    record("b.db", 7, 1);
    model.refresh();
    QSignalSpy texts(&model, &RadarRecordModel::exportProcessChanged);
    QSignalSpy exporting(&model, &RadarRecordModel::isExportingChanged);

    // Nothing selected: the folder is made all the same.
    model.exportSelected(usb);
    EXPECT_EQ(exported(texts), "Export completed successfully.");
    EXPECT_TRUE(QDir(usb).exists("RadarRecords"));
    // One signal as the export begins and one as it ends.
    EXPECT_EQ(exporting.count(), 2);

    // The first already on the medium: the second is copied all the same.
    QFile::copy(QDir(m_records.path()).filePath("b.db"), QDir(usb).filePath("RadarRecords/b.db"));
    model.setSelection(0, true);
    model.setSelection(1, true);
    // A trailing slash on the medium's path is accepted.
    model.exportSelected(usb + "/");
    EXPECT_EQ(exported(texts), "An error occurred while exporting a file.");
    EXPECT_EQ(QFileInfo(QDir(usb).filePath("RadarRecords/a.db")).size(), 5);

    // Now both targets exist. The error also shows that the selection survived the last export,
    // since an empty one would have reported success.
    model.exportSelected(usb);
    EXPECT_EQ(exported(texts), "An error occurred while exporting a file.");
}

// What stands at a listed record's name when it is exported (the host's folder: a pipe, a device,
// a file larger than any recording) is refused unread and told; the rest of the selection goes.
TEST_F(RadarRecordTest, ARecordThatIsAPipeADeviceOrTooLargeIsNotCopied)
{
    using testsupport::Hostile;
    for (const Hostile hostile : {Hostile::Pipe, Hostile::EndlessDevice, Hostile::TooLarge}) {
        SCOPED_TRACE(testsupport::hostileName(hostile));
        // Starts each round with an empty medium. An a.db left from the round before would itself
        // count as a failed copy and hide what is being tested.
        QDir(usb).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(usb));
        record("a.db", 5, 2);
        record("b.db", 7, 1);
        // Listed and selected while b.db is still an ordinary file; it is swapped only afterwards,
        // so the export itself has to notice.
        model.refresh();
        model.selectAll();
        const QString planted = QDir(m_records.path()).filePath("b.db");
        // One byte above the limit is the smallest size that must be refused as too large.
        ASSERT_TRUE(testsupport::plantHostile(planted, hostile, korvel::ecs::filekinds::radarRecord.limit + 1));
        testsupport::PipeWatch pipes;
        pipes.watch(planted);
        QSignalSpy texts(&model, &RadarRecordModel::exportProcessChanged);
        model.exportSelected(usb);
        EXPECT_EQ(exported(texts), "An error occurred while exporting a file.");
        EXPECT_EQ(QFileInfo(QDir(usb).filePath("RadarRecords/a.db")).size(), 5);
        // Nothing of it on the medium, not even a copy cut short.
        EXPECT_EQ(QDir(usb + "/RadarRecords").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"a.db"});
        // Opening a pipe for reading blocks until a writer appears, so the worker must refuse it
        // without opening it.
        EXPECT_TRUE(pipes.opened().isEmpty());
        // Otherwise record() in the next round would open the planted pipe or device instead of
        // creating an ordinary file.
        QFile::remove(planted);
    }
}

TEST_F(RadarRecordTest, OnlyAMountedMediumWithRoomForTheFolderIsWritten)
{
    record("a.db");
    model.refresh();
    model.selectAll();
    QSignalSpy texts(&model, &RadarRecordModel::exportProcessChanged);
    const QString failed = "An error occurred while exporting. Failed to create directory";
    QTemporaryDir elsewhere;
    // A directory outside the media root, a path whose dots resolve to the media root itself, and
    // no path at all.
    for (const QString& medium : {elsewhere.path(), usb + "/../USB1/..", QString()}) {
        model.exportSelected(medium);
        // The text is there without any wait: these paths are refused during the call, and the
        // exporting flag is already down.
        ASSERT_EQ(texts.count(), 1) << medium.toStdString();
        EXPECT_EQ(texts.takeFirst().at(0).toString(), failed);
        EXPECT_FALSE(model.isExporting());
    }
    EXPECT_FALSE(QDir(elsewhere.path()).exists("RadarRecords"));

    // A file where the folder should be.
    QFile blocker(QDir(usb).filePath("RadarRecords"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    model.exportSelected(usb);
    EXPECT_EQ(exported(texts), failed);

    // A link there, which would lead the records off the medium.
    ASSERT_TRUE(blocker.remove());
    ASSERT_TRUE(QFile::link(elsewhere.path(), blocker.fileName()));
    model.exportSelected(usb);
    EXPECT_EQ(exported(texts), failed);
    // Hidden entries count too, so not even a temporary file may have gone through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(RadarRecordTest, ExportWorkerThreadsKeepTheMainThreadAnswering)
{
    record("a.db", 3, 2);
    record("b.db", 3, 1);
    model.refresh();
    model.selectAll();
    Gate gate;
    std::string threadName;
    std::thread::id copyThread;
    // Runs on the export worker and uses the test's locals by reference. They are read only after
    // exported() has returned, when the worker has finished with them.
    model.setCopyStep([&](const QString& from, const QString& to, QString* error) {
        char name[32] = {};
        // Linux allows 15 characters and a terminating null. The name expected below,
        // "RadarRecordM ex", has exactly 15.
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        copyThread = std::this_thread::get_id();
        gate.enter();
        QFile file(from);
        if (file.copy(to))
            return true;
        *error = file.errorString();
        return false;
    });
    QSignalSpy texts(&model, &RadarRecordModel::exportProcessChanged);
    model.exportSelected(usb);
    EXPECT_TRUE(model.isExporting());
    ASSERT_TRUE(gate.waitEntered());

    // Held mid-file: the page goes on working with the model.
    model.selectAll();
    EXPECT_FALSE(model.isSelected());
    model.setSelection(0, true);
    record("c.db", 3);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.index(0).data(RadarRecordModel::SizeRole).isValid());
    EXPECT_TRUE(model.isExporting());
    gate.release();

    EXPECT_EQ(exported(texts), "Export completed successfully.");
    EXPECT_EQ(threadName, "RadarRecordM ex");
    EXPECT_NE(copyThread, std::this_thread::get_id());
    // What was selected when it started, not what is selected now.
    EXPECT_EQ(QDir(QDir(usb).filePath("RadarRecords")).entryList(QDir::Files), (QStringList{"a.db", "b.db"}));
}

TEST_F(RadarRecordTest, DestroyingTheModelWaitsForItsExportWorkerThreads)
{
    record("a.db");
    // On the heap, so the test can choose the moment of destruction while the copy is held.
    auto* doomed = new RadarRecordModel(m_records.path(), nullptr);
    doomed->refresh();
    doomed->selectAll();
    Gate gate;
    // Written by the worker and read by the test's thread.
    std::atomic<bool> copied{false};
    doomed->setCopyStep([&](const QString& from, const QString& to, QString*) {
        gate.enter();
        const bool ok = QFile::copy(from, to);
        copied = true;
        return ok;
    });
    int reports = 0;
    // A separate object that outlives the model, so a report delivered late would still be
    // counted.
    QObject receiver;
    QObject::connect(doomed, &RadarRecordModel::exportProcessChanged, &receiver, [&] { ++reports; });
    doomed->exportSelected(usb);
    ASSERT_TRUE(gate.waitEntered());
    // The main thread is about to block in the destructor, so another thread has to open the gate.
    std::thread opener([&] { gate.release(); });
    // Must not return before the copy step has ended, because that step still uses gate and copied
    // on this stack.
    delete doomed;
    opener.join();
    EXPECT_TRUE(copied);
    // Gives anything the worker left queued a chance to be delivered; no report may come from it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}

}  // namespace
