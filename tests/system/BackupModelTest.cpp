// The backup page's model over the real backup service on temporary roots: rows from the names
// that parse, newest first, shown in local time; the busy flags following the statuses; the
// reboot request after a successful restore only; operations without a core; the page while the
// routes database waits to be put back.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <functional>
#include <thread>

#include "BackupFixture.h"
#include "common/ComponentFixture.h"
#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "system/BackupModel.h"

// Drives the backup list model and the QML page over it, and checks rows, busy flags and status
// signals. The first two tests use a bare model and hand it files through onBackupFound(). The
// others start the host's core in a shared fixture and let its backup service do real work in
// temporary folders. Results come back to the model through the event loop, so a test starts an
// operation, waits on a spy or a condition, then reads the model. Statuses arrive as 0 for
// started, 1 for success and 2 for failure. The model goes away before the core whose service it
// uses.
ECS_STARTS_THREADS;

namespace {

using namespace backuptest;
using korvel::ecs::gui::BackupModel;

// Upper limit for a wait, not a pause: a wait ends as soon as its condition holds, so a passing
// run does not take this long.
constexpr int kBackupModelWaitMs = 60000;
// The message number under which the dispatcher records the restart request.
constexpr int kExitApplication = 43;

// Lists one role in row order, so a test that does not care about order sorts the result first.
QStringList column(const BackupModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row), role).toString();
    return values;
}

TEST(BackupModelRowsTest, RowsComeFromNamesThatParseNewestFirstInLocalTime)
{
    struct Case
    {
        const char* name;
        bool listed;
    };
    // A listed name is a time, a date and a number from 1 up: 143005-24122024_1 is 14:30:05 on 24
    // December 2024. Number 0, hour 25, an upper-case suffix and a second suffix are each refused.
    const Case cases[] = {
        {"143005-24122024_1.tar", true},
        {"143005-24122024_3.tar", true},
        {"143005-24122024_0.tar", false},
        {"143005-24122024_x.tar", false},
        {"backup.tar", false},
        {"143005-24122024_1.TAR", false},
        {"143005-24122024_1.tar.gz", false},
        {"250000-24122024_1.tar", false},
        {"1_2_3.tar", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each name, so that the count is 0 or 1 for that name alone.
        BackupModel model;
        model.onBackupFound(QFileInfo("/media/usb0/" + QString(c.name)));
        EXPECT_EQ(model.rowCount(), c.listed ? 1 : 0);
    }

    // The name holds UTC; the officer reads local time (no common model here: "dd/MM/yyyy"), also
    // for a backup made in the hour the local clock skips in spring.
    const struct
    {
        const char* zone;
        const char* name;
        const char* shown;
    } zones[] = {
        {"UTC", "143005-24122024_1.tar", "14:30 24/12/2024"},
        {"Europe/Berlin", "143005-24122024_1.tar", "15:30 24/12/2024"},
        {"Europe/London", "013000-30032025_1.tar", "02:30 30/03/2025"},
        {"Europe/Berlin", "023000-30032025_1.tar", "04:30 30/03/2025"},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(std::string(z.zone) + " " + z.name);
        // The zone is set before the model gets its file and stays until the end of this turn of
        // the loop, so the text is made under it.
        testsupport::ScopedZone scoped(z.zone);
        BackupModel model;
        model.onBackupFound(QFileInfo("/media/usb0/" + QString(z.name)));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.data(model.index(0), BackupModel::CreationTimeRole).toString(), z.shown);
        // The checks below expect the path and number of this one name; the spring rows are there
        // for the shown time alone.
        if (QString(z.name) != "143005-24122024_1.tar")
            continue;
        EXPECT_EQ(model.data(model.index(0), BackupModel::FileRole).toString(), "/media/usb0/143005-24122024_1.tar");
        EXPECT_EQ(model.data(model.index(0), BackupModel::VersionRole).toInt(), 1);
        // A role the model does not serve, and a row past the end, both give an invalid value
        // instead of some default text.
        EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
        EXPECT_FALSE(model.data(model.index(1), BackupModel::FileRole).isValid());
    }

    BackupModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Added as 10, 12, 11 and 11 o'clock, so a later file has to be put in above and between rows
    // already there. The two from 11 o'clock stay with a before b, which is both their order of
    // arrival and of path.
    for (const char* name :
         {"a/100000-01012025_1.tar", "a/120000-01012025_1.tar", "a/110000-01012025_1.tar", "b/110000-01012025_1.tar"})
        model.onBackupFound(QFileInfo(QString("/media/") + name));
    EXPECT_EQ(column(model, BackupModel::FileRole),
              QStringList({"/media/a/120000-01012025_1.tar", "/media/a/110000-01012025_1.tar",
                           "/media/b/110000-01012025_1.tar", "/media/a/100000-01012025_1.tar"}));
    // The numbers are written out on purpose: Qt::UserRole is 256, so the roles start just above
    // it. QML delegates reach the values by these names, so renaming one breaks its bindings
    // without a compile error.
    EXPECT_EQ(model.roleNames().value(257), "CreationTimeRole");
    EXPECT_EQ(model.roleNames().value(258), "FileRole");
    EXPECT_EQ(model.roleNames().value(259), "VersionRole");
}

TEST(BackupModelRowsTest, WithoutTheServiceEveryOperationDoesNothing)
{
    BackupModel model;
    // No core has been started here, so there is no service to find. The calls without a result
    // are made just to show that they return.
    EXPECT_FALSE(model.initialize());
    model.makeBackup();
    model.restoreBackup(0);
    EXPECT_FALSE(model.deleteBackup(0));
    EXPECT_FALSE(model.exportBackup(0, "/tmp"));
    EXPECT_FALSE(model.startSearchBackupOnMedia());
    EXPECT_FALSE(model.inProgress());
    EXPECT_FALSE(model.searchInProgress());
}

// A model over the service of a started core, with Qt's model tester watching it. The tester is
// attached before initialize(), so whatever that changes is checked too, and a broken model rule
// ends the run at once.
class BackupModelTest : public BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        env = std::make_unique<testsupport::HostEnv>();
        env->initializeCore();
        service = env->app->GetBackup();
        ASSERT_NE(service, nullptr);
        // Set before the model exists, so that the model's first look at the service already finds
        // the temporary folders.
        service->setApplicationPaths(applicationPaths);
        model = std::make_unique<BackupModel>();
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(model->initialize());
    }
    void TearDown() override
    {
        // Taken down in reverse: the tester watches the model, the model uses the service, and the
        // service belongs to the core inside env.
        tester.reset();
        model.reset();
        env.reset();
        BackupFixture::TearDown();
    }

    // Waits for the next value of a status signal.
    static int next(QSignalSpy& spy)
    {
        // Only a signal that comes after this call counts: with two already recorded, before is 2
        // and the third is returned. Call it before the event loop has had a chance to deliver the
        // status wanted.
        const int before = spy.count();
        if (!testsupport::waitFor([&] { return spy.count() > before; }, kBackupModelWaitMs))
            return -1;
        return spy.at(before).at(0).toInt();
    }

    std::unique_ptr<testsupport::HostEnv> env;
    // Not owned: it comes from env's application and must not be used after env is reset.
    korvel::ecs::Backup* service = nullptr;
    std::unique_ptr<BackupModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BackupModelTest, ABackupMadeOnThePageIsListedExportedAndFoundAgain)
{
    QSignalSpy made(model.get(), &BackupModel::backupStatusChangedSignal);
    QSignalSpy busy(model.get(), &BackupModel::inProgressChanged);
    // What the page shows as it says "Backup created".
    int rowsWhenMade = -1;
    QObject::connect(model.get(), &BackupModel::backupStatusChangedSignal, model.get(),
                     [this, &rowsWhenMade](int status) {
                         if (status == 1)
                             rowsWhenMade = model->rowCount();
                     });
    model->makeBackup();
    EXPECT_EQ(next(made), 0);
    EXPECT_EQ(next(made), 1);
    // Once on and once off: the flag's signal is not repeated while its value stays the same.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(model->inProgress());
    EXPECT_EQ(rowsWhenMade, 1) << "told as made before it is listed";
    ASSERT_EQ(model->rowCount(), 1);
    const QString archive = model->data(model->index(0), BackupModel::FileRole).toString();
    EXPECT_TRUE(archive.startsWith(root("data/Backups/")));

    ASSERT_TRUE(QDir().mkpath(root("media/usb0")));
    EXPECT_EQ(model->getExportMedia(), QStringList{root("media/usb0")});
    QSignalSpy exported(model.get(), &BackupModel::exportStatusChangedSignal);
    // The only row is 0, so -1 and 1 lie just outside on either side. A refused export must not
    // leave the page busy, as no end would come to clear the flag.
    EXPECT_FALSE(model->exportBackup(-1, root("media/usb0")));
    EXPECT_FALSE(model->exportBackup(1, root("media/usb0")));
    EXPECT_FALSE(model->inProgress());
    ASSERT_TRUE(model->exportBackup(0, root("media/usb0")));
    // Checked with no turn of the event loop since the call: the flag is set by the call itself,
    // not by a later status.
    EXPECT_TRUE(model->inProgress());
    EXPECT_EQ(next(exported), 1);
    EXPECT_EQ(exported.count(), 1) << "no signal for Started";
    EXPECT_FALSE(model->inProgress());

    QSignalSpy searched(model.get(), &BackupModel::searchStatusChangedSignal);
    ASSERT_TRUE(model->startSearchBackupOnMedia());
    EXPECT_TRUE(model->searchInProgress());
    // An accepted search empties the list at once; the backup made above has to be found again.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(next(searched), 1);
    EXPECT_FALSE(model->searchInProgress());
    QStringList files = column(*model, BackupModel::FileRole);
    // The copy has the same name and so the same time as the original, which leaves their order
    // open; sorted by path, data comes before media.
    files.sort();
    EXPECT_EQ(files, QStringList({archive, root("media/usb0/") + QFileInfo(archive).fileName()}));

    // The row is looked up by path, since either of the two may be on top. Deleting takes the file
    // and its row and leaves the copy on the medium listed.
    EXPECT_TRUE(model->deleteBackup(column(*model, BackupModel::FileRole).indexOf(archive)));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(BackupModelTest, OnlyASuccessfulRestoreAsksTheHostToRestart)
{
    QSignalSpy made(model.get(), &BackupModel::backupStatusChangedSignal);
    model->makeBackup();
    ASSERT_EQ(next(made), 0);
    ASSERT_EQ(next(made), 1);
    ASSERT_EQ(model->rowCount(), 1);

    QSignalSpy restored(model.get(), &BackupModel::restoreStatusChangedSignal);
    // Counts the restart requests already posted when success is told. The 1 expected below means
    // that the request goes out first; -1 would mean success was never told.
    int postedBeforeSuccess = -1;
    QObject::connect(model.get(), &BackupModel::restoreStatusChangedSignal, model.get(), [&](int status) {
        if (status == 1)
            postedBeforeSuccess = static_cast<int>(env->dispatcher->posted(kExitApplication).size());
    });
    setMode("ok", "fail ok");
    model->restoreBackup(0);
    EXPECT_EQ(next(restored), 0);
    // Still busy between the started and the final status, so the page cannot begin another
    // operation meanwhile.
    EXPECT_TRUE(model->inProgress());
    EXPECT_EQ(next(restored), 2);
    EXPECT_FALSE(model->inProgress());
    // After a failed restore the host must keep running, so nothing may have been posted. This
    // also makes the single request counted further down belong to the second restore.
    EXPECT_TRUE(env->dispatcher->posted(kExitApplication).empty());

    setMode("ok", "ok");
    model->restoreBackup(0);
    EXPECT_EQ(next(restored), 0);
    EXPECT_EQ(next(restored), 1);
    const auto posted = env->dispatcher->posted(kExitApplication);
    ASSERT_EQ(posted.size(), 1u);
    // The payload is read as an int; another type in it would make any_cast throw and fail the
    // test.
    EXPECT_EQ(std::any_cast<int>(posted[0].payload), 1);
    EXPECT_EQ(posted[0].identity.number, 0);
    EXPECT_TRUE(posted[0].identity.sender.empty());
    EXPECT_EQ(postedBeforeSuccess, 1);

    model->restoreBackup(5);  // no such row
    EXPECT_FALSE(model->deleteBackup(5));
    EXPECT_TRUE(model->deleteBackup(0));
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(BackupModelTest, ASearchStartedDuringASearchIsRefusedAndKeepsTheRows)
{
    // Gives 120000, 120001 and 120002, three valid names one second apart.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(putFile(root("media/usb0/12000%1-01012025_1.tar").arg(i), "x"));
    // Holds the search at its first find, so it is surely still running while the second one is
    // asked for.
    HeldFinds finds(*service);
    ASSERT_TRUE(model->startSearchBackupOnMedia());
    ASSERT_TRUE(finds.waitForFind());
    ASSERT_TRUE(testsupport::waitFor([&] { return model->rowCount() == 1; }, kBackupModelWaitMs));
    // An accepted start would have cleared the row, so the refusal has to come before the list is
    // touched.
    EXPECT_FALSE(model->startSearchBackupOnMedia());
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(model->searchInProgress());
    // Asked while the search is still held, so it takes effect as soon as the search goes on. A
    // stopped search still ends with status 1 and clears the flag.
    model->stopSearchBackupOnMedia();
    finds.letGo();
    // Soon enough even after letGo(): the end reaches the model through the event loop, which
    // next() is the first to turn again.
    QSignalSpy searched(model.get(), &BackupModel::searchStatusChangedSignal);
    EXPECT_EQ(next(searched), 1);
    EXPECT_FALSE(model->searchInProgress());
}

// A search asked just as the one before ends: the one before still tells its finds and its end
// after the new one has cleared the list. The list is done when the last search is, and holds
// each backup once.
TEST_F(BackupModelTest, ASearchAskedAsTheLastOneEndsIsTheOneThatSaysTheListIsDone)
{
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << root("media/usb0/12000%1-01012025_1.tar").arg(i);
        ASSERT_TRUE(putFile(files.last(), "x"));
    }
    // Finds are counted across both searches: 1 to 3 belong to the first, so the fourth is the
    // second search's first, and it is held there.
    HeldFinds second(*service, 4);  // the first search finds three
    ASSERT_TRUE(model->startSearchBackupOnMedia());
    // Asked until the first search's worker has ended, with no turn of the event loop between:
    // what that search found and its end are still on their way.
    const QDeadlineTimer deadline(testsupport::scaled(kBackupModelWaitMs));
    // Refused as long as the first worker runs. Sleeping instead of waiting with waitFor() keeps
    // the first search's results undelivered, which is the case under test.
    while (!model->startSearchBackupOnMedia()) {
        ASSERT_FALSE(deadline.hasExpired());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(second.waitForFind());

    QSignalSpy searched(model.get(), &BackupModel::searchStatusChangedSignal);
    // Connected after the model: the first search's end reaches this after the model.
    bool firstEnded = false;
    QObject::connect(
        service, &Backup::searchStatusChanged, model.get(),
        [&firstEnded](Backup::BackupStatus status) { firstEnded = firstEnded || status != Backup::Started; },
        Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::waitFor([&] { return firstEnded; }, kBackupModelWaitMs));
    EXPECT_EQ(searched.count(), 0) << "said done while the second search was under way";
    EXPECT_TRUE(model->searchInProgress());

    second.letGo();
    EXPECT_EQ(next(searched), 1);
    EXPECT_FALSE(model->searchInProgress());
    // The model has the newest on top while files runs from the oldest, so sorting makes them
    // comparable. A find of the first search kept beside the same find of the second would show
    // here as a double line.
    QStringList listed = column(*model, BackupModel::FileRole);
    listed.sort();
    EXPECT_EQ(listed.join('\n').toStdString(), files.join('\n').toStdString());
}

// A restore that changed the routes database and failed, whose database then refuses its state
// from before: the console runs on the old charts and settings beside the restored routes until
// the database takes it back. The backup page says so, and holds backups and restores meanwhile.
TEST_F(BackupModelTest, ThePageSaysSoWhileTheDatabaseWaitsToBePutBack)
{
    // Retries come every 20 ms, so the notice goes soon after the database is made to accept
    // again.
    service->setDatabaseRetryInterval(std::chrono::milliseconds(20));
    QQmlApplicationEngine* engine = env->app->getEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(testsupport::installControlStub(*engine, engine->rootContext(), testsupport::sourceDir()));
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                      "Window { width: 900; height: 640\n"
                      "  property alias page: loader.item\n"
                      "  Loader { id: loader; anchors.fill: parent; "
                      "source: \"qrc:/common/qml/Settings/TamrixSettingsPages/Backup.qml\" } }\n",
                      QUrl("qrc:/BackupModelTest.qml"));
    std::unique_ptr<QObject> made(component.create());
    // Gives null also when the component could not be created, and the component's error text then
    // says why.
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(testsupport::waitExposed(window));
    // Null when no item has that name, so it can be asked again and again while the page is still
    // building its rows.
    const auto find = [&](const QString& name) {
        return testsupport::quickItems(window->contentItem(), name).value(0);
    };
    // A failed ASSERT in here leaves the lambda, not the test, which then goes on to the next
    // step.
    const auto click = [&](const QString& name) {
        QQuickItem* at = find(name);
        ASSERT_NE(at, nullptr) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {}, testsupport::centreOf(at));
    };
    // What the page says of the routes database, in a text shown.
    std::function<QQuickItem*(QQuickItem*)> saying = [&](QQuickItem* within) -> QQuickItem* {
        for (QQuickItem* at : within->childItems()) {
            if (!at->isVisible())
                continue;
            if (at->property("text").toString().contains("routes database"))
                return at;
            if (QQuickItem* inside = saying(at))
                return inside;
        }
        return nullptr;
    };
    const auto notice = [&] { return saying(window->contentItem()); };
    QQuickItem* make = find("makeBackup");
    QQuickItem* restore = find("restoreBackup");
    ASSERT_TRUE(make && restore);
    ASSERT_TRUE(testsupport::waitFor([&] { return make->isEnabled(); }, kBackupModelWaitMs));
    EXPECT_EQ(notice(), nullptr);

    click("makeBackup");
    // The row shows that the backup is listed, the enabled button that the operation is over; the
    // restore needs both.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return find("backupRow0") != nullptr && make->isEnabled(); }, kBackupModelWaitMs));
    // Changes the database after the backup, so that its state from before the restore can be told
    // from the one in the archive.
    setDatabase("now");
    // One word for each run in turn: the first changes the database and still fails, the next
    // refuses to put the old state back.
    setMode("ok", "donefail fail");
    click("backupRow0");
    click("restoreBackup");
    QQuickItem* dialog = find("restoreDialog");
    ASSERT_TRUE(dialog && testsupport::waitFor([&] { return dialog->isVisible(); }, kBackupModelWaitMs));
    // The confirmation's own: the page's other dialogs have one each too.
    QQuickItem* apply = testsupport::quickItems(dialog, "applyButton").value(0);
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, testsupport::centreOf(apply));

    // The service is waited for first, so a failure tells whether the service or the page did not
    // follow.
    ASSERT_TRUE(testsupport::waitFor([&] { return service->databasePending(); }, kBackupModelWaitMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return notice() != nullptr; }, kBackupModelWaitMs))
        << "the page does not say the routes database waits";
    EXPECT_EQ(notice()->property("text").toString(),
              "The last restore was undone, but the routes database is not yet back as it was: it may hold the "
              "routes of the backup, while the charts, the user charts and the settings are as before. It is put "
              "back as soon as the database takes it; until then no backup can be created or restored.");
    EXPECT_FALSE(make->isEnabled());
    EXPECT_FALSE(restore->isEnabled());

    // The database takes it back: the page is as before.
    setMode("ok", "ok");
    ASSERT_TRUE(testsupport::waitFor([&] { return notice() == nullptr; }, kBackupModelWaitMs));
    // The state from before the restore, not the one in the backup, is what was put back.
    EXPECT_EQ(database(), "now");
    EXPECT_TRUE(make->isEnabled());
}

}  // namespace
