// A cell's update history on the chart-data page: its rows, rejection with its journal record,
// the cell's frame and position, and the object records of one update shown on the chart.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "FakeLayers.h"
#include "chartdata/SencWidgetModel.h"
#include "common/TestSupport.h"

// Synthetic cells with a known number of updates are installed into a simulated engine, and the
// page's history list and its records model are driven directly, without QML. The list is filled
// from a cell, and showUpdate() passes the records of one update on to the records model. Results
// are read back from the models, the scene, the engine's call journal and the logbook. The scene
// must exist before the page is created, and a cell must be prepared before its rows can be
// rejected or shown.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using namespace exchangeset;
using korvel::ecs::gui::DatasetUpdateRecordsModel;
using korvel::ecs::gui::SencUpdateListModel;
using korvel::ecs::gui::SencWidgetModel;

// Each dataset installed here holds a cell of this same name, so only the dataset's name tells
// them apart.
const QString C = QStringLiteral("ZZ5HIST1");

// The cell's base and updates 1..n, each moving buoy 2; update 2 also inserts a wreck without
// a name and deletes buoy 3.
void installHistory(ChartDataEnv& env, int updates, const QString& dataset = "Test")
{
    // An assertion that fails in this helper ends only the helper; the calling test runs on.
    std::vector<SetFile> files{{C + ".000", bytes(baseCell(C))}};
    for (int n = 1; n <= updates; ++n) {
        // The longitude depends on the update: 3.02 for update 1, 3.03 for update 2. The tests use
        // it to recognise which update centred the chart.
        QJsonArray records{moveRecord(2, point(3.01 + 0.01 * n, 54.05))};
        if (n == 2) {
            records.append(insertRecord(feature(9, {{"class", "WRECKS"}}, point(3.05, 54.02))));
            records.append(deleteRecord(3));
        }
        // The number is padded to three digits, so update 1 becomes the file extension .001.
        files.push_back({C + QStringLiteral(".%1").arg(n, 3, 10, QChar('0')), bytes(update(C, 1, n, records))});
    }
    const QString dir = env.media + "/" + dataset;
    ASSERT_TRUE(writeSet(dir, files));
    ChartInstallationResults results;
    ASSERT_TRUE(env.senc().installChartData(dir.toStdWString(), dataset.toStdWString(), results));
}

// Asks the engine again on each call and returns the first cell of the named dataset, or null when
// the dataset is absent or has no cells.
IChartCellSP cellOf(ChartDataEnv& env, const QString& dataset = "Test")
{
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    EXPECT_TRUE(env.senc().getDatasets(datasets));
    for (const auto& d : datasets) {
        std::wstring name;
        std::vector<IChartCellSP> cells;
        if (d->getName(name) && QString::fromStdWString(name) == dataset && d->getCells(cells) && !cells.empty())
            return cells.front();
    }
    return nullptr;
}

QGeoCoordinate centreOf(sim::FakeSDKScene* scene)
{
    QGeoCoordinate centre;
    EXPECT_TRUE(scene->getCenter(centre));
    return centre;
}

// The list and the records model are reached through the page and must not be used once it is
// reset.
struct History : ::testing::Test
{
    ChartDataEnv env;
    sim::FakeSDKScene* scene = nullptr;
    std::unique_ptr<SencWidgetModel> page;
    SencUpdateListModel* list = nullptr;
    DatasetUpdateRecordsModel* records = nullptr;

    void SetUp() override
    {
        scene = coreWithMainScene(env);
        ASSERT_NE(scene, nullptr);
        page = std::make_unique<SencWidgetModel>();
        list = page->GetSencUpdateListModel();
        records = list->getUpdateRecordsModel();
        // The testers watch each model change and abort the run on an inconsistent one, such as
        // rows that change without the matching signals. The page is their parent, so they go with
        // it.
        new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::Fatal, page.get());
        new QAbstractItemModelTester(records, QAbstractItemModelTester::FailureReportingMode::Fatal, page.get());
    }
    void TearDown() override { page.reset(); }

    // Values are compared as text, so a boolean role reads "true" or "false".
    QStringList column(QAbstractItemModel* model, int role) const
    {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->data(model->index(row, 0), role).toString();
        return values;
    }
};

TEST_F(History, RowsOfTheCellAndNoneOfThePreviousOne)
{
    installHistory(env, 2);
    installHistory(env, 1, "Other");
    // One update plus the base gives two rows. Preparing the other dataset's cell must then give
    // three, not five, which shows that the old rows were dropped.
    list->prepareDatasetUpdateHistory(cellOf(env, "Other"));
    EXPECT_EQ(list->rowCount(), 2);
    list->prepareDatasetUpdateHistory(cellOf(env));
    EXPECT_EQ(column(list, SencUpdateListModel::UpdateRole), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(column(list, SencUpdateListModel::EditionRole), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(column(list, SencUpdateListModel::LastUpdateRole),
              (QStringList{"01.03.2024", "01.04.2024", "01.04.2024"}));
    EXPECT_EQ(column(list, SencUpdateListModel::InfoRole).at(1), "update 1");
    EXPECT_EQ(list->columnCount(), 7);
    // Qt::UserRole is 256, so this is the role at offset 7. The check pins the number to the name
    // that QML uses.
    EXPECT_EQ(list->roleNames().value(263), "coverRole");
    EXPECT_EQ(list->cellName(), C);
    // Milliseconds since the epoch for 1 March 2024, 00:00 UTC, the same day as in the base row
    // above.
    EXPECT_EQ(list->cellIssueDate(), 1'709'251'200'000ull);

    // A null cell is logged and clears what the previous cell left, so there is no row 0 to
    // reject.
    list->prepareDatasetUpdateHistory(nullptr);
    EXPECT_TRUE(env.logged("cell is nullptr"));
    EXPECT_EQ(list->cellName(), "");
    EXPECT_EQ(list->cellIssueDate(), 0ull);
    EXPECT_FALSE(list->reject(0));
}

TEST_F(History, RejectionWritesOneRecordForTheRowAndTheLaterOnes)
{
    installHistory(env, 4);
    page->initialize();
    list->prepareDatasetUpdateHistory(cellOf(env));
    ASSERT_EQ(list->rowCount(), 5);
    env.sdk->journal().clear();
    // Five rows have indices 0 to 4, so these two lie just outside at either end. Neither may
    // reach the engine.
    for (int bad : {-1, 5})
        EXPECT_FALSE(list->reject(bad));
    EXPECT_TRUE(env.sdk->journal().texts().isEmpty());

    QSignalSpy treeReset(page->GetSencTreeModel(), &QAbstractItemModel::modelReset);
    // Row and update number coincide because the base is row 0. Rejecting update 2 takes 3 and 4
    // with it, while the tree is reset only once.
    ASSERT_TRUE(list->reject(2));
    EXPECT_EQ(treeReset.count(), 1);
    EXPECT_EQ(env.journalLines(), (QStringList{"Dataset Test Cell ZZ5HIST1 Update 2 rejected",
                                               "Dataset Test Cell ZZ5HIST1 Update 3 rejected",
                                               "Dataset Test Cell ZZ5HIST1 Update 4 rejected"}));
    EXPECT_EQ(env.logbook->encInstalls().back().action, SencWidgetModel::UpdateRejection);
    // Closed and prepared again, so that the flags are read from the engine's state after the
    // rejection.
    list->close();
    list->prepareDatasetUpdateHistory(cellOf(env));
    EXPECT_EQ(column(list, SencUpdateListModel::RejectRole), (QStringList{"false", "false", "true", "true", "true"}));

    // Refused by the engine: false, nothing written.
    const size_t written = env.logbook->encInstalls().size();
    // Update 3 already went with update 2, so there is nothing left to reject.
    EXPECT_FALSE(list->reject(3));
    EXPECT_TRUE(env.logged("failed to reject update"));
    // Without a logbook the rejection still stands and the tree is reloaded.
    env.app->setLogBook(std::weak_ptr<ILogBook>());
    // Update 1 is the one update still in force. The reset count of 2 also shows that the refused
    // call above did not reload the tree.
    ASSERT_TRUE(list->reject(1));
    EXPECT_EQ(treeReset.count(), 2);
    EXPECT_EQ(env.logbook->encInstalls().size(), written);
}

TEST_F(History, ThePreinstalledChartsAreNotChanged)
{
    installHistory(env, 1, "Chart1");
    list->prepareDatasetUpdateHistory(cellOf(env, "Chart1"));
    ASSERT_EQ(list->rowCount(), 2);
    env.sdk->journal().clear();
    EXPECT_FALSE(list->reject(1));
    // The refusal comes from the list itself: the engine was never asked.
    EXPECT_TRUE(env.sdk->journal().entries("ISencManager::rejectUpdate").empty());
}

TEST_F(History, FrameAndPositionOfTheCellAndClosing)
{
    installHistory(env, 1);
    list->prepareDatasetUpdateHistory(cellOf(env));
    // The scene has no boundary layer yet, so the call only logs. The spy is created after it and
    // counts the second call alone.
    list->changeDatasetCover(true);
    EXPECT_TRUE(env.logged("layer is nullptr"));
    ASSERT_TRUE(scene->addCustomLayer(CLT_CellBoundary));
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
    list->changeDatasetCover(true);
    ASSERT_EQ(changed.count(), 1);
    // Only row 0 is announced as changed, and only for the cover role, yet row 1 reports the cover
    // too.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), list->index(0, 0));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), list->index(0, 0));
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{SencUpdateListModel::CoverRole});
    EXPECT_EQ(list->data(list->index(1, 0), SencUpdateListModel::CoverRole), true);

    list->centreByCell();
    const QGeoCoordinate centre = centreOf(scene);
    EXPECT_NEAR(centre.latitude(), 54.05, 1e-3);
    EXPECT_NEAR(centre.longitude(), 3.05, 1e-3);

    list->close();
    EXPECT_EQ(list->rowCount(), 0);
    // Closing also removes the frame drawn on the chart, not just the rows.
    EXPECT_TRUE(scene->snapshot().cellFrames.empty());
    EXPECT_EQ(list->cellName(), "");
}

TEST_F(History, RecordsOfOneUpdateShownAndHiddenOnTheChart)
{
    installHistory(env, 2);
    list->prepareDatasetUpdateHistory(cellOf(env));
    list->showUpdate(2);
    // The rows keep the order of the update file: the move, the insertion, the deletion. The wreck
    // has no name, so its class stands in.
    EXPECT_EQ(column(records, DatasetUpdateRecordsModel::ObjectNameRole), (QStringList{"B 1", "WRECKS", "B 2"}));
    EXPECT_EQ(column(records, DatasetUpdateRecordsModel::OperationRole),
              (QStringList{"Moved", "Installed", "Deleted"}));
    EXPECT_EQ(column(records, DatasetUpdateRecordsModel::UpdateNumberRole), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(records->columnCount(), 6);

    // Two updates are listed in their order; an operation the table lacks is named so.
    UpdateRecordInfo odd;
    odd.operation = "SPLIT";
    DatasetUpdateInfo first, second;
    first.updateNumber = 1;
    first.records = {odd};
    second.updateNumber = 2;
    second.records = {odd, odd};
    // Replaces the rows shown before: one record from the first update and two from the second
    // make three.
    records->setRecords(cellOf(env), {first, second});
    EXPECT_EQ(column(records, DatasetUpdateRecordsModel::UpdateNumberRole).size(), 3);
    EXPECT_EQ(column(records, DatasetUpdateRecordsModel::OperationRole).at(0), "Unknown operation");

    list->showUpdate(1);
    // A record with no points leaves the chart where it is; one with points centres it.
    const QGeoCoordinate before = centreOf(scene);
    // Update 1 has a single record, so row 7 does not exist and the centre must stay put.
    records->centre(7);
    EXPECT_EQ(centreOf(scene), before);
    records->centre(0);
    // Update 1 moved the buoy to 3.01 + 0.01 * 1 = 3.02.
    EXPECT_NEAR(centreOf(scene).longitude(), 3.02, 1e-6);

    // When the engine refuses the highlight, the cell must stay visible, or the chart would lose
    // it with nothing shown in its place.
    env.senc().setFailing("showCellUpdate", true);
    records->btnShowClicked();
    EXPECT_FALSE(records->isHighlighted());
    EXPECT_TRUE(env.logged("failed to show cell update"));
    EXPECT_TRUE(cellOf(env)->isVisible());
    env.senc().setFailing("showCellUpdate", false);
    // Cleared so that the single entry expected below is the successful call, not the failed one.
    env.sdk->journal().clear();
    records->btnShowClicked();
    EXPECT_TRUE(records->isHighlighted());
    const auto shown = env.sdk->journal().entries("ISencManager::showCellUpdate");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args, (QVariantList{"main", 1, 1}));
    EXPECT_EQ(scene->snapshot().updateHighlight.size(), 1u);
    EXPECT_FALSE(cellOf(env)->isVisible());
    // The same button works as a toggle: the second click removes the highlight and draws the cell
    // again.
    records->btnShowClicked();
    EXPECT_FALSE(records->isHighlighted());
    EXPECT_TRUE(cellOf(env)->isVisible());

    // Closing shows a cell hidden meanwhile.
    env.senc().hideCells({cellOf(env)});
    records->close();
    EXPECT_TRUE(cellOf(env)->isVisible());
    EXPECT_EQ(records->rowCount(), 0);
}

}  // namespace
