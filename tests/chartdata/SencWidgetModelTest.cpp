// The chart-data page model: its children, the dataset loading, chart installation on the pool
// with its busy flag and host events, and the texts and journal records of the results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "common/ScopedZone.h"
#include "chartdata/SencWidgetModel.h"
#include "korvel/event_dispatch/Events.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using namespace exchangeset;
using korvel::ecs::gui::SencWidgetModel;

const QString kWidgetCellA = QStringLiteral("ZZ1AAAA1");
const QString kWidgetCellB = QStringLiteral("ZZ1BBBB1");

// One cell's line in a result list. The warning flag is separate from the code, so a failing code
// can still be marked as a warning.
CellInstallationResult entry(const QString& cell, uint32_t edition, uint32_t update, int result, bool warning = false)
{
    CellInstallationResult e;
    e.cellName = cell.toStdWString();
    e.edition = edition;
    e.update = update;
    e.result = result;
    e.warning = warning;
    return e;
}

// Overall code, cells and engine log are independent of one another, which lets a case combine an
// overall success with a failing cell.
ChartInstallationResults results(int overall, std::vector<CellInstallationResult> cells,
                                 std::vector<std::string> log = {})
{
    ChartInstallationResults r;
    r.result = overall;
    r.cells = std::move(cells);
    r.logLines = std::move(log);
    return r;
}

// Collects the first argument of each emission in order, so one comparison checks the texts, their
// number and their sequence.
QStringList widgetTexts(const QSignalSpy& spy)
{
    QStringList all;
    for (const auto& args : spy)
        all << args.at(0).toString();
    return all;
}

// Installs a set straight through the engine.
void installDirectly(ChartDataEnv& env, const std::vector<SetFile>& files, const QString& dataset = "Test")
{
    // Static, so the count runs on over all tests of the process and each call gets a folder of
    // its own.
    static int sets = 0;
    const QString dir = env.dataRoot.path() + "/sets/" + QString::number(++sets);
    ASSERT_TRUE(writeSet(dir, files));
    ChartInstallationResults r;
    ASSERT_TRUE(env.senc().installChartData(dir.toStdWString(), dataset.toStdWString(), r));
}

SetFile widgetBase(const QString& cell, int edition = 1)
{
    return {cell + ".000", bytes(baseCell(cell, edition))};
}

using testsupport::ScopedZone;

// Results of an operation and what the page and the journal must show for them.
struct ResultCase
{
    // Shown in the trace of a failing case, nothing more.
    const char* name;
    ChartInstallationResults in;
    // The expected journal lines in full and in order; an extra or missing line fails the case.
    QStringList lines;
    const char* summary;
};

// Each case on a fresh core: one summary on the information line, one journal record.
template<size_t N> void expectTexts(const ResultCase (&cases)[N], int action, bool throughTheTree)
{
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new core per case keeps the logbook count at one. It also has no charts installed, so
        // the wrong-edition case finds no edition to name.
        ChartDataEnv env;
        SencWidgetModel model;
        QSignalSpy info(&model, &SencWidgetModel::showInfo);
        // Emitting the tree's own signal tests the connection to the page model as well. The
        // action is not passed along on this way, so the check further down shows that the page
        // fills in deletion by itself.
        if (throughTheTree)
            emit model.GetSencTreeModel()->chartDeleted("Test", c.in);  // as the tree reports a deletion
        else
            model.processChartInstallResult("Test", c.in, action);
        EXPECT_EQ(widgetTexts(info), QStringList{c.summary});
        ASSERT_EQ(env.logbook->encInstalls().size(), 1u);
        EXPECT_EQ(env.logbook->encInstalls().front().action, action);
        EXPECT_EQ(env.journalLines(), c.lines);
    }
}

TEST(SencWidgetModelTest, OwnsItsChildrenCreatedInTheirOrder)
{
    ChartDataEnv env;
    SencWidgetModel model;
    // QObject lists children in the order they were created. Only the first four are compared, so
    // further children may follow.
    const QList<QObject*> expected{model.GetSACertsModel(), model.GetSencTreeModel(), model.GetJournalTable(),
                                   model.GetSencUpdateListModel()};
    EXPECT_EQ(model.children().mid(0, 4), expected);
    ASSERT_NE(model.GetSencUpdateListModel()->getUpdateRecordsModel(), nullptr);
    // The records model is reached through the update list but belongs to the page model, which
    // therefore ends its life.
    EXPECT_EQ(model.GetSencUpdateListModel()->getUpdateRecordsModel()->parent(), &model);
    EXPECT_FALSE(model.isSearching());
    EXPECT_FALSE(model.isInstalling());
    EXPECT_FALSE(model.isReportLoading());
}

TEST(SencWidgetModelTest, InitializeLoadsTheTreeAndAFailingListKeepsIt)
{
    ChartDataEnv env;
    // Put into the engine before the page model exists, so the rows below can come only from the
    // loading in initialize().
    installDirectly(env, {widgetBase(kWidgetCellA), widgetBase(kWidgetCellB)});
    SencWidgetModel model;
    model.initialize();
    SencTreeModel* tree = model.GetSencTreeModel();
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->rowCount(tree->index(0, 0)), 2);
    // From here the engine refuses to give its list. No reset may follow, as that would replace
    // the loaded row by an empty tree.
    env.senc().setDatasetsFail(true);
    QSignalSpy reset(tree, &QAbstractItemModel::modelReset);
    model.loadDatasets();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(tree->rowCount(), 1);
    EXPECT_FALSE(env.logged("sencManager is nullptr"));
}

TEST(SencWidgetModelTest, AMissingChartEngineIsLoggedByName)
{
    {
        // A core without the chart engine, as opposed to the second block, where the engine exists
        // but has no chart manager. Each has its own message.
        ChartDataEnv env(false);
        SencWidgetModel model;
        model.initialize();
        EXPECT_TRUE(env.logged("sdkManager is nullptr"));
        // Cleared so that the next check cannot be met by the message that initialize() left
        // behind.
        env.logger->clear();
        model.loadDatasets();
        EXPECT_TRUE(env.logged("sdkManager is nullptr"));
    }
    {
        ChartDataEnv env;
        env.sdk->setSencManagerPresent(false);
        SencWidgetModel model;
        model.initialize();
        EXPECT_TRUE(env.logged("sencManager is nullptr"));
        env.logger->clear();
        model.loadDatasets();
        EXPECT_TRUE(env.logged("sencManager is nullptr"));
        EXPECT_EQ(model.GetSencTreeModel()->rowCount(), 0);
    }
}

TEST(SencWidgetModelTest, AListLoadedOnAWorkerReachesTheTreeOnTheGuiThread)
{
    ChartDataEnv env;
    installDirectly(env, {widgetBase(kWidgetCellA)});
    SencWidgetModel model;
    // The captured references stay valid because the thread is joined before anything goes out of
    // scope.
    std::thread worker([&] { model.loadDatasets(); });
    worker.join();
    // The worker has finished, yet the tree is still empty: the list waits for this thread's event
    // loop. Filling the tree at once would change a model on a thread that does not own it.
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), 0);
    EXPECT_TRUE(waitFor([&] { return model.GetSencTreeModel()->rowCount() == 1; }));
}

TEST(SencWidgetModelTest, BusySettersSignalOnlyChanges)
{
    ChartDataEnv env;
    SencWidgetModel model;
    // Setter, signal and property name of one flag, so that the three flags go through the same
    // steps.
    struct Case
    {
        void (SencWidgetModel::*set)(bool);
        void (SencWidgetModel::*changed)();
        const char* property;
    };
    const Case cases[] = {
        {&SencWidgetModel::setIsReportLoading, &SencWidgetModel::isReportLoadingChanged, "isReportLoading"},
        {&SencWidgetModel::setIsSearching, &SencWidgetModel::isSearchingChanged, "isSearching"},
        {&SencWidgetModel::setIsInstalling, &SencWidgetModel::isInstallingChanged, "isInstalling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // The flags start as false, so the first call changes nothing. Of the sequence false,
        // true, true, false, the second and fourth calls are changes, which makes two signals.
        QSignalSpy spy(&model, c.changed);
        (model.*c.set)(false);
        (model.*c.set)(true);
        (model.*c.set)(true);
        EXPECT_TRUE(model.property(c.property).toBool());
        (model.*c.set)(false);
        EXPECT_EQ(spy.count(), 2);
    }
}

TEST(SencWidgetModelTest, TheErrorRuleAndTheSummaryTexts)
{
    // Negative codes and 1000 are no errors, while 0 is one. The two lists interleave, 25 against
    // 26 and 27 against 28, so no simple limit could replace the rule.
    for (int notErrors : {25, 27, 29, 32, 33, 39, 44, 47, 1000, -1, -30})
        EXPECT_FALSE(SencWidgetModel::isInstallationResultError(notErrors)) << notErrors;
    for (int errors : {0, 4, 15, 22, 26, 28, 31, 41, 43, 45, 46})
        EXPECT_TRUE(SencWidgetModel::isInstallationResultError(errors)) << errors;

    ChartDataEnv env;
    SencWidgetModel model;
    // The first argument stands for warnings, the second for errors. When both are set, one text
    // names both.
    EXPECT_EQ(model.getInstallationMessageText(false, false), "The installation was successful.");
    EXPECT_EQ(model.getInstallationMessageText(true, false),
              "The installation passed with warnings (see installation log).");
    EXPECT_EQ(model.getInstallationMessageText(false, true),
              "The installation passed with errors (see installation log).");
    EXPECT_EQ(model.getInstallationMessageText(true, true),
              "The installation passed with errors and warnings (see installation log).");
}

TEST(SencWidgetModelTest, InstallationResultsBecomeLinesASummaryAndOneRecord)
{
    // The placeholder takes the cell name on a cell's line and the dataset name on the dataset's
    // line, so the same code gives two different texts.
    const QString sse27 =
        "SSE 27 - ENC %1 is not up to date. A New Edition, Re-issue or Update for this cell is missing "
        "and therefore MUST NOT be used for Primary NAVIGATION";
    // An overall code that is an error or a warning adds a line for the dataset ahead of the
    // cells; 27 adds none. Errors and warnings of the cells also count for the summary: overall 28
    // with one flagged and one plain cell of code 28 gives "installed with warnings", "not
    // installed" and the summary naming both. With overall 27, a cell of code 43 alone is enough
    // for the summary with errors.
    const ResultCase cases[] = {
        {"all installed",
         results(27, {entry(kWidgetCellA, 1, 0, 27), entry(kWidgetCellB, 2, 3, 27)}),
         {"Cell ZZ1AAAA1 edition 1 update 0 installed without warnings and errors.",
          "Cell ZZ1BBBB1 edition 2 update 3 installed without warnings and errors."},
         "The installation was successful."},
        {"already installed",
         results(33, {entry(kWidgetCellA, 1, 0, 33)}),
         {"A warning occurred while installing dataset Test. Cell already installed",
          "Cell ZZ1AAAA1 edition 1 update 0 installed with warnings. Cell already installed"},
         "The installation passed with warnings (see installation log)."},
        {"not installed, with and without the warning flag",
         results(28, {entry(kWidgetCellA, 1, 0, 28, true), entry(kWidgetCellB, 1, 0, 28)}),
         {"An error occurred while installing dataset Test.",
          "Cell ZZ1AAAA1 edition 1 update 0 installed with warnings.",
          "Cell ZZ1BBBB1 edition 1 update 0 not installed."},
         "The installation passed with errors and warnings (see installation log)."},
        {"another edition, the dataset unknown",
         results(31, {entry(kWidgetCellA, 2, 1, 31)}),
         {"An error occurred while installing dataset Test.",
          "Cell ZZ1AAAA1 edition 2 update 1 not installed. Incorrect Edition Number 2 of update"},
         "The installation passed with errors (see installation log)."},
        {"nothing came back",
         results(28, {}),
         {"An error occurred while installing dataset Test."},
         "The installation passed with errors (see installation log)."},
        {"not up to date names the cell and the dataset",
         results(26, {entry(kWidgetCellA, 1, 0, 26)}),
         {"An error occurred while installing dataset Test. " + sse27.arg("Test"),
          "Cell ZZ1AAAA1 edition 1 update 0 not installed. " + sse27.arg(kWidgetCellA)},
         "The installation passed with errors (see installation log)."},
        {"the empty text adds a blank",
         results(27, {entry(kWidgetCellA, 1, 0, 43)}),
         {"Cell ZZ1AAAA1 edition 1 update 0 not installed. "},
         "The installation passed with errors (see installation log)."},
        {"a negative result is no error",
         results(27, {entry(kWidgetCellA, 1, 0, -1)}),
         {"Cell ZZ1AAAA1 edition 1 update 0 installed with warnings."},
         "The installation passed with warnings (see installation log)."},
        {"the engine's log follows",
         results(22, {entry(kWidgetCellA, 1, 2, 22)},
                 {"ZZ1AAAA1.002: non-sequential update, expected 1", "Kartenpr\xC3\xBC"
                                                                     "fung"}),
         {"An error occurred while installing dataset Test. SSE 23 - Non sequential update. Previous update(s) "
          "missing, "
          "try reloading from the base media. If the problem persists contact your data supplier.",
          "Cell ZZ1AAAA1 edition 1 update 2 not installed. SSE 23 - Non sequential update. Previous update(s) missing, "
          "try reloading from the base media. If the problem persists contact your data supplier.",
          "ZZ1AAAA1.002: non-sequential update, expected 1", QString::fromUtf8("Kartenprüfung")},
         "The installation passed with errors (see installation log)."},
    };
    expectTexts(cases, SencWidgetModel::ChartInstallation, false);
}

TEST(SencWidgetModelTest, AnotherEditionTellsTheInstalledOne)
{
    ChartDataEnv env;
    // Edition 3 of the first cell is in the engine, while the results below speak of edition 2.
    installDirectly(env, {widgetBase(kWidgetCellA, 3)});
    SencWidgetModel model;
    // The results do not carry the installed edition, so the "expecting: 3" must be looked up in
    // the engine. The second cell is not installed, and its line ends without that part.
    model.processChartInstallResult("Test", results(31, {entry(kWidgetCellA, 2, 1, 31), entry(kWidgetCellB, 2, 1, 31)}),
                                    SencWidgetModel::ChartInstallation);
    EXPECT_EQ(env.journalLines(),
              (QStringList{
                  "An error occurred while installing dataset Test.",
                  "Cell ZZ1AAAA1 edition 2 update 1 not installed. Incorrect Edition Number 2 of update expecting: 3",
                  "Cell ZZ1BBBB1 edition 2 update 1 not installed. Incorrect Edition Number 2 of update"}));
}

TEST(SencWidgetModelTest, DeletionResultsNameEveryCell)
{
    // Without cells a single line speaks of the dataset. With cells there is one line for each and
    // none for the dataset, even when the overall code is 28. The summary follows the overall
    // code.
    const ResultCase cases[] = {
        {"dataset deleted", results(29, {}), {"Dataset Test successfully deleted"}, "Charts successfully deleted"},
        {"dataset not deleted",
         results(28, {}),
         {"An error occurred while deleting dataset Test"},
         "An error occurred while deleting chart. (see installation log)"},
        {"one cell",
         results(29, {entry(kWidgetCellA, 1, 0, 29)}),
         {"Cell ZZ1AAAA1 successfully deleted from dataset Test"},
         "Charts successfully deleted"},
        {"two cells, one refused",
         results(28, {entry(kWidgetCellA, 1, 0, 29), entry(kWidgetCellB, 1, 0, 28)}),
         {"Cell ZZ1AAAA1 successfully deleted from dataset Test",
          "An error occurred while deleting cell ZZ1BBBB1 from dataset Test"},
         "An error occurred while deleting chart. (see installation log)"},
    };
    expectTexts(cases, SencWidgetModel::ChartDeletion, true);
    ChartDataEnv env;
    SencWidgetModel model;
    QSignalSpy info(&model, &SencWidgetModel::showInfo);
    // 5 is neither installation nor deletion, so the call must leave no text on the page and no
    // record in the journal.
    model.processChartInstallResult("Test", results(29, {}), 5);
    EXPECT_EQ(info.count(), 0);
    EXPECT_TRUE(env.logbook->encInstalls().empty());
}

TEST(SencWidgetModelTest, TheJournalRecordHoldsTheLinesTheTimeAndTheStandardZoneOffset)
{
    ChartDataEnv env;
    SencWidgetModel model;
    // The offset is in minutes east of UTC, so places west of Greenwich have negative values.
    struct Case
    {
        const char* zone;
        QDateTime when;
        int offset;
    };
    // Berlin in July is at +120 with summer time, but 60 is expected. St John's is 3 h 30 min
    // behind UTC, thus -210. Monrovia's 44 min 30 s are cut to -44 and not rounded to -45.
    const Case cases[] = {
        {"Europe/Berlin", QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), 60},  // standard, not summer time
        {"America/St_Johns", QDateTime(QDate(2024, 1, 15), QTime(3, 0), Qt::UTC), -210},
        {"Africa/Monrovia", QDateTime(QDate(1960, 6, 1), QTime(0, 0), Qt::UTC), -44},  // -44.5 min, toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Set anew for each case and put back when the iteration ends, so no zone leaks into the
        // next case or test.
        ScopedZone zone(c.zone);
        // Captures a copy of the case, because the model keeps the clock after the iteration, and
        // even after the loop, is over.
        model.setClock([c] { return c.when; });
        model.writeInstallationResultToLogbook(7, {"a", "b"});
        // One logbook gathers the records of all cases, so the newest is the one to look at.
        const LogRecordEncInstall record = env.logbook->encInstalls().back();
        // The lines are stored as an array inside a compact JSON object, so the exact text
        // matters, including the absence of blanks.
        EXPECT_EQ(record.text, R"({"results":["a","b"]})");
        EXPECT_EQ(record.time, c.when.toMSecsSinceEpoch());
        EXPECT_EQ(record.utcOffset, c.offset);
        EXPECT_EQ(record.type, LogRecordType::EncInstall);
        // The action is written as given; 7 is just a number that is easy to recognise.
        EXPECT_EQ(record.action, 7);
    }
    // First a logbook that refuses the record, then no logbook at all. Both must end in a log
    // entry of their own.
    env.logbook->setEncInstallResult(false);
    model.writeInstallationResultToLogbook(0, {"x"});
    EXPECT_TRUE(env.logged("insert failed"));
    env.app->setLogBook({});
    model.writeInstallationResultToLogbook(0, {"x"});
    EXPECT_TRUE(env.logged("logbook is nullptr"));
}

TEST(SencWidgetModelTest, InstallChartsRefusesBadNamesLockedDatasetsAndPathsOffTheMedia)
{
    ChartDataEnv env;
    // The media folder of the test core takes the place of the mount point for removable media; a
    // set has to lie below it to be accepted.
    const QString set = env.media + "/USB/set";
    ASSERT_TRUE(writeSet(set, {widgetBase(kWidgetCellA)}));
    QTemporaryDir outside;
    ASSERT_TRUE(writeSet(outside.path() + "/set", {widgetBase(kWidgetCellA)}));
    // A link that sits on the media but leads to a folder elsewhere. Comparing the beginning of
    // the path would accept it, so the target has to be resolved first.
    ASSERT_TRUE(QFile::link(outside.path(), env.media + "/USB/escape"));
    struct Case
    {
        QString path;
        QString name;
        const char* info;
    };
    const char* invalid = "Invalid dataset name.";
    const char* offMedia = "Installation failed: the path is not on removable media.";
    // The bad names come with a good path and the bad paths with a good name, so each case has one
    // reason to fail. "mariner_objects.db3" is a locked name, yet the invalid-name text is
    // expected, so the name rule is applied before the lock. The media folder itself is refused as
    // well: the set must be below it.
    const Case cases[] = {
        {set, "", invalid},
        {set, QString(41, 'a'), invalid},
        {set, "a b", invalid},
        {set, "a/b", invalid},
        {set, "..", invalid},
        {set, "x{y}", invalid},
        {set, QString::fromUtf8("\xCE\xA3"), invalid},  // Greek, inside the range "_-ё" would allow
        {set, "a~b", invalid},
        {set, "OVERVIEW", "Dataset OVERVIEW may not be modified."},
        {set, "mariner_objects.db3", invalid},
        {outside.path() + "/set", "Test", offMedia},
        {env.media + "/USB/escape/set", "Test", offMedia},
        {env.media, "Test", offMedia},
        {env.media + "/../" + QFileInfo(outside.path()).fileName() + "/set", "Test", offMedia},
        {"", "Test", offMedia},
    };
    SencWidgetModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " / " + c.name.toStdString());
        // A new spy for each case, so exactly one text is expected every time.
        QSignalSpy info(&model, &SencWidgetModel::showInfo);
        EXPECT_FALSE(model.installCharts(c.path, c.name));
        EXPECT_FALSE(model.isInstalling());
        EXPECT_EQ(widgetTexts(info), QStringList{c.info});
    }
    // None of the refusals above may have started an installation.
    EXPECT_TRUE(env.sdk->journal().entries("ISencManager::installChartData").empty());
    // "overview" is no preinstalled name: only the exact one is locked.
    EXPECT_TRUE(model.installCharts(set, "overview"));
    // The installation uses the core from the pool, so the test waits for its end before the core
    // is destroyed.
    EXPECT_TRUE(waitFor([&] { return !model.isInstalling(); }));
}

TEST(SencWidgetModelTest, InstallationRunsOnThePoolAndReportsWhenItEnds)
{
    ChartDataEnv env;
    const QString set = env.media + "/USB/ENC_ROOT";
    ASSERT_TRUE(writeSet(set, {widgetBase(kWidgetCellA), widgetBase(kWidgetCellB)}));
    SencWidgetModel model;
    model.initialize();
    // Holds the engine call on the pool until opened. Without it the installation could end before
    // the busy state is checked.
    auto gate = std::make_shared<sim::Gate>();
    env.senc().setGate("installChartData", gate);
    QSignalSpy info(&model, &SencWidgetModel::showInfo);
    QSignalSpy busy(&model, &SencWidgetModel::isInstallingChanged);

    // Cyrillic letters are allowed in a dataset name, unlike the Greek letter refused in the test
    // before.
    ASSERT_TRUE(model.installCharts(set, QString::fromUtf8("Карты")));
    EXPECT_TRUE(model.isInstalling());
    EXPECT_EQ(busy.count(), 1);
    // Makes sure that the worker has arrived in the engine call, so the second request really
    // meets a running installation.
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_FALSE(model.installCharts(set, "Other"));  // one at a time
    gate->open();
    ASSERT_TRUE(waitFor([&] { return !model.isInstalling(); }));
    // One change to busy and one back. The refused second request adds neither a signal nor an
    // engine call.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(env.sdk->journal().entries("ISencManager::installChartData").size(), 1u);

    EXPECT_EQ(widgetTexts(info), QStringList{"The installation was successful."});
    // Two events frame the installation: the first carries false at its start, the second true at
    // its end.
    const auto events = env.dispatcher->posted(static_cast<int>(Events::ChartInstallation));
    ASSERT_EQ(events.size(), 2u);
    for (size_t i = 0; i < events.size(); ++i) {
        // Filled with the opposite of the expected flag, true for the first event and false for
        // the second, so a cast that writes nothing cannot pass.
        std::pair<unsigned long, bool> payload{0, !i};
        ASSERT_TRUE(korvel::event_dispatch::can_any_cast(events[i].payload, payload));
        EXPECT_EQ(payload.first, 1u);
        EXPECT_EQ(payload.second, i == 1);
        EXPECT_EQ(events[i].identity.number, 0);
        EXPECT_TRUE(events[i].identity.sender.empty());
        // The events are posted from the pool thread, not from the thread that asked for the
        // installation.
        EXPECT_NE(events[i].thread, std::this_thread::get_id());
    }
    // The test never reloads the list after the start, so the new dataset must have reached the
    // tree through the end of the installation.
    SencTreeModel* tree = model.GetSencTreeModel();
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->data(tree->index(0, 0), SencTreeModel::NameRole).toString(), QString::fromUtf8("Карты"));
    EXPECT_EQ(tree->rowCount(tree->index(0, 0)), 2);
    EXPECT_EQ(env.journalLines(),
              (QStringList{"Cell ZZ1AAAA1 edition 1 update 0 installed without warnings and errors.",
                           "Cell ZZ1BBBB1 edition 1 update 0 installed without warnings and errors."}));
    env.senc().setGate("installChartData", nullptr);
}

TEST(SencWidgetModelTest, APathGoneSinceTheScanGivesTheEnginesFailureAndTheSummary)
{
    ChartDataEnv env;
    SencWidgetModel model;
    QSignalSpy info(&model, &SencWidgetModel::showInfo);
    // The folder does not exist, but its path lies on the media. The request is therefore
    // accepted, and the failure comes later from the engine.
    const QString gone = env.media + "/USB/gone";
    ASSERT_TRUE(model.installCharts(gone, "Test"));
    ASSERT_TRUE(waitFor([&] { return !model.isInstalling(); }));
    // Two texts in this order: the failure of the engine call, then the summary of the results it
    // still delivered.
    EXPECT_EQ(widgetTexts(info), (QStringList{"Installation failed (see installation log).",
                                              "The installation passed with errors (see installation log)."}));
    EXPECT_EQ(env.journalLines(),
              (QStringList{"An error occurred while installing dataset Test.", gone + ": missing"}));
    // A failed installation posts its end as well, so a listener that saw the start is not left
    // waiting.
    EXPECT_EQ(env.dispatcher->posted(static_cast<int>(Events::ChartInstallation)).size(), 2u);
}

TEST(SencWidgetModelTest, WithoutTheChartManagerTheInstallationFailsInternally)
{
    struct Case
    {
        bool engine;
        bool manager;
        const char* logged;
    };
    // Two ways to lack the chart manager: no engine at all, or an engine without its manager. Each
    // has its own log text, while the page shows the same one for both.
    for (const Case& c : {Case{false, true, "Sdk manager nullptr"}, Case{true, false, "Senc manager nullptr"}}) {
        SCOPED_TRACE(c.logged);
        ChartDataEnv env(c.engine);
        env.sdk->setSencManagerPresent(c.manager);
        SencWidgetModel model;
        QSignalSpy info(&model, &SencWidgetModel::showInfo);
        // The request itself succeeds, because the missing manager is noticed only in the running
        // job. The busy flag must still come down.
        ASSERT_TRUE(model.installCharts(env.media + "/USB/x", "Test"));
        ASSERT_TRUE(waitFor([&] { return !model.isInstalling(); }));
        EXPECT_TRUE(env.logged(c.logged));
        EXPECT_EQ(widgetTexts(info), QStringList{"Installation failed, internal error."});
        // The job ends before its start event and before any result exists, so neither an event
        // nor a journal record is expected.
        EXPECT_TRUE(env.dispatcher->posted(static_cast<int>(Events::ChartInstallation)).empty());
        EXPECT_TRUE(env.logbook->encInstalls().empty());
    }
}

TEST(SencWidgetModelTest, UpdateHistoryIsPreparedForCellRowsOnly)
{
    ChartDataEnv env;
    installDirectly(env, {widgetBase(kWidgetCellA)});
    SencWidgetModel model;
    model.initialize();
    SencTreeModel* tree = model.GetSencTreeModel();
    const QModelIndex dataset = tree->index(0, 0);
    // A dataset row and an invalid index both leave the update list without a cell. They come
    // first, as a cell chosen earlier would hide a wrong assignment.
    model.prepareDatasetUpdateHistory(dataset);
    model.prepareDatasetUpdateHistory(QModelIndex());
    EXPECT_EQ(model.GetSencUpdateListModel()->cell(), nullptr);
    // The row below the dataset is a cell, so the update list takes it over and shows its name.
    model.prepareDatasetUpdateHistory(tree->index(0, 0, dataset));
    ASSERT_NE(model.GetSencUpdateListModel()->cell(), nullptr);
    EXPECT_EQ(model.GetSencUpdateListModel()->cellName(), kWidgetCellA);
}

}  // namespace
