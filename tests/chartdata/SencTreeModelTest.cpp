// The dataset and cell tree: its roles and values, the rebuild from the engine, the display and
// frame switches, going to a cell, deletion, and the nodes themselves.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlApplicationEngine>
#include <QSignalSpy>

#include <GeographicLib/Rhumb.hpp>

#include "ChartDataFixture.h"
#include "FakeLayers.h"
#include "SceneFBO.h"
#include "chartdata/SencTreeModel.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using namespace exchangeset;
using testsupport::HostEnv;

const QString A = QStringLiteral("ZZ1AAAA1");
const QString B = QStringLiteral("ZZ1BBBB1");
const QString C = QStringLiteral("ZZ1CCCC1");

// Passes generated base-cell bytes through the fake store's own reader, so the attributes come
// from parsing and not from hand-set values. The result belongs to no store: an engine call about
// it has nothing installed behind it.
std::shared_ptr<sim::FakeChartCell> makeCell(const QString& name, const QString& dataset = "Test", int edition = 1)
{
    QString error;
    auto cell = sim::ChartStore::readCell(bytes(baseCell(name, edition)), dataset, &error);
    EXPECT_TRUE(cell) << error.toStdString();
    cell->dataset = dataset;
    return cell;
}

// Fills a dataset object directly, writing its name into each cell too. Nothing is registered with
// an engine here, so tests that hide, frame or delete through the engine use the fixture's
// install() instead.
std::shared_ptr<sim::FakeChartDataSet> makeDataset(const QString& name, const QStringList& cells)
{
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = name;
    for (const QString& cell : cells)
        dataset->cells.push_back(makeCell(cell, name));
    return dataset;
}

// A dataset whose cells cannot be read.
class UnreadableDataset : public sim::FakeChartDataSet
{
public:
    // Fails without touching the vector. The rebuild test uses this to check that such a dataset
    // still gets a row, just one without children.
    bool getCells(std::vector<IChartCellSP>&) const override { return false; }
};

// A cell whose currency answer is scripted.
class ScriptedCurrencyCell : public sim::FakeChartCell
{
public:
    // These two are rewritten between reads while the tree keeps its pointer to the same cell, so
    // one tree can be asked about several answers. The first is the return value, the second what
    // goes into the out parameter.
    bool answer = true;
    int status = 0;
    bool getCurrency(int64_t, int& value) const override
    {
        value = status;
        return answer;
    }
};

using Datasets = std::vector<std::shared_ptr<IChartDataSet>>;

// Takes the third argument of emission i, which is the role list in dataChanged, so it suits spies
// on that signal only.
QVector<int> rolesOf(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(2).value<QVector<int>>();
}

// Qt::UserRole is 256, so the first custom role is 257 and twelve names end at 268. Two models are
// alive at once to show that the second one starts at 257 again instead of counting on from the
// first.
TEST(SencTreeModelTest, RolesAreNumberedPerModelFrom257)
{
    const QList<QByteArray> names{"nameRole",   "scaleRole",      "editionRole",  "editionDateRole",
                                  "updateRole", "lastUpdateRole", "officialRole", "infoRole",
                                  "agencyRole", "coverRole",      "showRole",     "actualRole"};
    SencTreeModel first;
    SencTreeModel second;
    for (SencTreeModel* model : {&first, &second}) {
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(model->roleNames().value(257 + i), names[i]);
        EXPECT_EQ(model->roleNames().size(), 12);
    }
    QSignalSpy changed(&second, &SencTreeModel::rolesChanged);
    // Setting the property adds to the twelve roles and does not replace them: the list grows to
    // 13 and the new name gets 257 + 12 = 269. The change signal is expected to stay silent.
    second.setProperty("roles", QVariantList{"extraRole"});
    EXPECT_EQ(second.roleNames().value(269), "extraRole");
    EXPECT_EQ(second.roles().size(), 13);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(first.roleNames().size(), 12);

    second.setDatasets({makeDataset("Test", {A})});
    const QModelIndex cell = second.index(0, 0, second.index(0, 0));
    // A role added from outside has a name and a number but no value behind it, so it reads as an
    // invalid variant. The built-in role beside it must keep working.
    EXPECT_FALSE(second.data(cell, 269).isValid());
    EXPECT_TRUE(second.data(cell, 257).isValid());
}

TEST(SencTreeModelTest, RowsShowTheEngineValues)
{
    const testsupport::ScopedZone zone("America/New_York");  // the UTC midnight dates are the day before here
    HostEnv env;
    auto dataset = makeDataset("Test", {A, B});
    auto scripted = std::make_shared<ScriptedCurrencyCell>();
    {
        // The reader returns a plain fake cell, not the scripted subclass, so a parsed cell is
        // made first and its attributes are copied over one by one. The scripted cell then differs
        // from it in the currency answer alone.
        auto plain = makeCell(C);
        scripted->name = C;
        scripted->dataset = "Test";
        for (int code : {CA_Edition, CA_UpdateNumber, CA_UpdateDate, CA_IssueDate, CA_CompilationScale, CA_Information,
                         CA_Official}) {
            QVariant value;
            plain->attributes.read(code, value);
            scripted->attributes.setValue(code, value);
        }
    }
    dataset->cells.push_back(scripted);
    auto& a = *dataset->cells[0];
    auto& b = *dataset->cells[1];
    b.attributes.setValue(CA_CompilationScale, QString("22000"));  // some cells give a text
    // Cell b collects the ways a value can be absent: removed attributes and a read that throws.
    // Both must end in the same "n/d" text, and a throw must not escape from data().
    b.attributes.remove(CA_Edition);
    b.attributes.remove(CA_IssueDate);
    b.attributes.setThrows(CA_UpdateNumber);
    b.attributes.remove(CA_Official);
    b.attributes.remove(CA_Information);
    // Dated 1 June 2024, a month before the clock set below, so the publication already counts and
    // cell a reads "Outdated". Cell b has no publications, which gives "n/d" instead.
    a.publications = {{1, 1, QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()}};

    SencTreeModel tree;
    // Attached before the first setDatasets() so that it watches the reset as well. In fatal mode
    // a broken model contract, such as a wrong parent or row count, aborts the run at the spot.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A fixed clock keeps the currency text independent of the day on which the test runs.
    tree.setClock([] { return QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(); });
    tree.setDatasets({dataset});
    const QModelIndex row = tree.index(0, 0);
    // Plain indexes stay usable here because nothing below rebuilds the tree; after a reset they
    // would have to be fetched again.
    const QModelIndex ra = tree.index(0, 0, row), rb = tree.index(1, 0, row), rc = tree.index(2, 0, row);

    EXPECT_EQ(tree.data(row, SencTreeModel::NameRole), "Test");
    EXPECT_EQ(tree.data(row, SencTreeModel::AgencyRole), "");
    EXPECT_EQ(tree.data(row, SencTreeModel::CoverRole), 1);
    EXPECT_EQ(tree.data(row, SencTreeModel::ShowRole), 0);
    // A dataset row has no value for these roles and answers with an invalid variant, unlike a
    // cell, which says "n/d" when a value is missing.
    for (int role : std::initializer_list<int>{SencTreeModel::ScaleRole, SencTreeModel::EditionRole,
                                               SencTreeModel::EditionDateRole, SencTreeModel::UpdateRole,
                                               SencTreeModel::LastUpdateRole, SencTreeModel::OfficialRole,
                                               SencTreeModel::InfoRole, SencTreeModel::ActualRole, Qt::DisplayRole})
        EXPECT_FALSE(tree.data(row, role).isValid()) << role;

    // The expected value is a QVariant so that one table can hold numbers, texts and booleans side
    // by side.
    struct Case
    {
        QModelIndex index;
        int role;
        QVariant value;
    };
    const Case cases[] = {
        {ra, SencTreeModel::NameRole, A},
        {ra, SencTreeModel::ScaleRole, 22000u},
        {rb, SencTreeModel::ScaleRole, "22000"},  // passed through as the engine gives it
        {ra, SencTreeModel::EditionRole, 1u},
        {rb, SencTreeModel::EditionRole, "n/d"},
        {ra, SencTreeModel::EditionDateRole, "29.02.2024"},
        {rb, SencTreeModel::EditionDateRole, "n/d"},
        {ra, SencTreeModel::UpdateRole, 0u},
        {rb, SencTreeModel::UpdateRole, "n/d"},  // the read throws
        {ra, SencTreeModel::LastUpdateRole, "29.02.2024"},
        {ra, SencTreeModel::OfficialRole, true},
        {rb, SencTreeModel::OfficialRole, "n/d"},
        {ra, SencTreeModel::InfoRole, "test cell " + A},
        {rb, SencTreeModel::InfoRole, "n/d"},
        {ra, SencTreeModel::AgencyRole, ""},
        {ra, SencTreeModel::CoverRole, 1},
        {ra, SencTreeModel::ShowRole, 0},
        {ra, SencTreeModel::ActualRole, "Outdated"},
        {rb, SencTreeModel::ActualRole, "n/d"},  // no publications: not determined
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.data(c.index, c.role), c.value) << c.role << " row " << c.index.row();

    struct Currency
    {
        bool answer;
        int status;
        QVariant text;
    };
    // Statuses 1 to 3 have texts, 0 reads "n/d" and the unknown 7 gives no value at all. The last
    // entry repeats status 1 with a false return and must read "n/d", so the return value outranks
    // the status.
    for (const Currency& c :
         {Currency{true, 1, "Up to date"}, Currency{true, 2, "Outdated"}, Currency{true, 3, "Withdraw"},
          Currency{true, 0, "n/d"}, Currency{true, 7, QVariant()}, Currency{false, 1, "n/d"}}) {
        scripted->answer = c.answer;
        scripted->status = c.status;
        // The tree is not rebuilt between the entries, so this also shows that the currency is
        // asked from the cell at each read and not kept from the rebuild.
        EXPECT_EQ(tree.data(rc, SencTreeModel::ActualRole), c.text) << c.status;
    }
}

// Gives each test a core with a main scene and an empty tree. Layer 10, on which the cell frames
// are drawn, is taken away at the start, and a test that needs it calls addFrames().
class TreeWithScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<ChartDataEnv>();
        scene = coreWithMainScene(*env);
        ASSERT_NE(scene, nullptr);
        // Starting without the layer lets tests cover its absence and decide for themselves when
        // it appears.
        scene->removeLayer(10);
    }
    void TearDown() override
    {
        // The tree holds cells and datasets and calls into the core, so it goes first, while the
        // core still exists.
        tree.reset();
        env.reset();
    }

    // The cast yields null if layer 10 is missing or of another kind, which the rebuild test
    // checks before using it.
    sim::FakeCellBoundaryLayer* addFrames()
    {
        scene->addCustomLayer(10);
        return dynamic_cast<sim::FakeCellBoundaryLayer*>(scene->getLayer(10));
    }
    // Asks the chart manager for its list, so the tree receives the installed datasets and
    // switches made through the engine can find their cells.
    Datasets installed()
    {
        Datasets datasets;
        env->senc().getDatasets(datasets);
        return datasets;
    }
    // Every call writes to a new numbered folder, so files of an earlier set never mix with the
    // next one. A failing ASSERT leaves this helper but not the calling test, which then goes on
    // with fewer charts.
    void install(const std::vector<SetFile>& files, const QString& dataset = "Test")
    {
        const QString dir = env->dataRoot.path() + "/sets/" + QString::number(++sets);
        ASSERT_TRUE(writeSet(dir, files));
        ChartInstallationResults results;
        ASSERT_TRUE(env->senc().installChartData(dir.toStdWString(), dataset.toStdWString(), results));
    }
    // The .000 extension is what S-57 uses for a base cell, as opposed to its numbered updates.
    static SetFile base(const QString& cell) { return {cell + ".000", bytes(baseCell(cell))}; }

    std::unique_ptr<ChartDataEnv> env;
    // Obtained from the core in SetUp and not deleted by the fixture, so it must not be used after
    // env is reset.
    sim::FakeSDKScene* scene = nullptr;
    // Created with the fixture, before SetUp makes the core, so constructing the model must not
    // need one.
    std::unique_ptr<SencTreeModel> tree = std::make_unique<SencTreeModel>();
    int sets = 0;
};

TEST_F(TreeWithScene, TheRebuildReadsDisplayAndFramesFromTheEngine)
{
    auto* frames = addFrames();
    ASSERT_NE(frames, nullptr);
    auto shown = makeDataset("Shown", {A, B});
    // Hidden directly on the cell before the model sees it, so the rebuild has to read the state
    // and cannot rely on an earlier switch call.
    shown->cells[1]->visible = false;
    auto unreadable = std::make_shared<UnreadableDataset>();
    unreadable->name = "Unreadable";
    // Frames are drawn for both cells up front. Their rows must therefore read 0, although the
    // dataset row above them still starts at 1.
    ASSERT_TRUE(frames->showCellBoundaries({shown->cells[0], shown->cells[1]}));

    QAbstractItemModelTester tester(tree.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(tree.get(), &QAbstractItemModel::modelReset);
    tree->setDatasets({shown, unreadable});
    // The whole list is swapped in one reset, however many datasets it brings.
    EXPECT_EQ(reset.count(), 1);
    const QModelIndex s = tree->index(0, 0), u = tree->index(1, 0);
    // The states are 0 for on, 1 for off and 2 for mixed. Cell A is visible (0) and B is hidden
    // (1), so their dataset reads 2.
    EXPECT_EQ(tree->data(s, SencTreeModel::ShowRole), 2);
    EXPECT_EQ(tree->data(s, SencTreeModel::CoverRole), 1);  // datasets start at 1 whatever their cells
    EXPECT_EQ(tree->data(tree->index(0, 0, s), SencTreeModel::CoverRole), 0);
    EXPECT_EQ(tree->data(tree->index(1, 0, s), SencTreeModel::ShowRole), 1);
    // An unreadable dataset is kept as an empty row with the starting values 0 for display and 1
    // for frames, and it does not disturb the dataset before it.
    EXPECT_EQ(tree->rowCount(u), 0);
    EXPECT_EQ(tree->data(u, SencTreeModel::ShowRole), 0);
    EXPECT_EQ(tree->data(u, SencTreeModel::CoverRole), 1);

    // An empty list is a rebuild too: it resets once more and leaves no rows.
    tree->setDatasets({});
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(tree->rowCount(), 0);
}

TEST_F(TreeWithScene, WithoutTheLayerTheWholeTreeIsBuiltAndTheLayerIsSoughtAgain)
{
    auto first = makeDataset("First", {A});
    auto second = makeDataset("Second", {B, C});
    tree->setDatasets({first, second});
    // The second dataset must have both its cells, so a missing layer found while building the
    // first one does not cut the rebuild short.
    EXPECT_EQ(tree->rowCount(tree->index(1, 0)), 2);
    EXPECT_EQ(tree->data(tree->index(0, 0, tree->index(0, 0)), SencTreeModel::CoverRole), 1);
    // Without the layer the frame switch does nothing.
    tree->setDatasetFrameVisibility(tree->index(0, 0), true);
    EXPECT_EQ(tree->data(tree->index(0, 0), SencTreeModel::CoverRole), 1);

    // The layer appears only now and holds the frame of C. The next rebuild must find it, so an
    // earlier failed search may not be remembered as final.
    addFrames()->showCellBoundaries({second->cells[1]});
    tree->setDatasets({first, second});
    EXPECT_EQ(tree->data(tree->index(1, 0, tree->index(1, 0)), SencTreeModel::CoverRole), 0);
}

TEST(SencTreeModelTest, AMissingGuiOrSceneLeavesFramesAtOneAndIsLogged)
{
    ChartDataEnv env;  // a core without its GUI root
    SencTreeModel tree;
    tree.setDatasets({makeDataset("First", {A}), makeDataset("Second", {B})});
    EXPECT_TRUE(env.logged("gui is nullptr"));
    ASSERT_EQ(tree.rowCount(), 2);
    // The second dataset has its cell as well: the missing GUI costs the frame states, not the
    // rows.
    EXPECT_EQ(tree.rowCount(tree.index(1, 0)), 1);
}

TEST_F(TreeWithScene, DisplaySwitchesAggregateIntoTheDatasetRow)
{
    // Installed through the engine because the switches below go through it; hand-made datasets
    // would be unknown to the store.
    install({base(A), base(B)});
    tree->setDatasets(installed());
    const QModelIndex dataset = tree->index(0, 0);
    const QModelIndex a = tree->index(0, 0, dataset), b = tree->index(1, 0, dataset);
    QSignalSpy changed(tree.get(), &QAbstractItemModel::dataChanged);

    // Hiding A alone gives 1 for the cell and 2 for the dataset. Two signals are expected: the
    // cell row first, then its dataset, each naming just the display role.
    tree->setDatasetVisibility(a, false);
    EXPECT_EQ(tree->data(a, SencTreeModel::ShowRole), 1);
    EXPECT_EQ(tree->data(dataset, SencTreeModel::ShowRole), 2);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(rolesOf(changed, 0), QVector<int>{SencTreeModel::ShowRole});
    EXPECT_EQ(changed.at(1).at(0).toModelIndex(), dataset);
    // Looks into the store itself, so the switch must have reached the engine's cell and not just
    // the row.
    EXPECT_FALSE(env->senc().chartStore()->datasets().front()->cells[0]->isVisible());

    // With both cells hidden the mixed 2 becomes 1. Switching the dataset row then reaches both
    // cells and brings all three rows to 0.
    tree->setDatasetVisibility(b, false);
    EXPECT_EQ(tree->data(dataset, SencTreeModel::ShowRole), 1);
    tree->setDatasetVisibility(dataset, true);
    for (const QModelIndex& index : {dataset, a, b})
        EXPECT_EQ(tree->data(index, SencTreeModel::ShowRole), 0);
    for (int i = 0; i < changed.count(); ++i)
        EXPECT_EQ(rolesOf(changed, i), QVector<int>{SencTreeModel::ShowRole});

    // A refusal of the engine changes nothing.
    env->senc().setFailing("hideCells", true);
    tree->setDatasetVisibility(a, false);
    EXPECT_EQ(tree->data(a, SencTreeModel::ShowRole), 0);
    env->senc().setFailing("hideCells", false);
    // The next rebuild reads the state back from the engine.
    tree->setDatasetVisibility(a, false);
    // The reset makes the old indexes unusable, which is why the row is looked up from the root
    // again below.
    tree->setDatasets(installed());
    EXPECT_EQ(tree->data(tree->index(0, 0, tree->index(0, 0)), SencTreeModel::ShowRole), 1);

    // From here the core has no chart manager, and a switch must end in a log entry.
    env->sdk->setSencManagerPresent(false);
    tree->setDatasetVisibility(tree->index(0, 0), true);
    EXPECT_TRUE(env->logged("senc manager is nullptr"));
}

TEST_F(TreeWithScene, FrameSwitchesDrawOnLayer10AndAggregate)
{
    auto* frames = addFrames();
    install({base(A), base(B)});
    tree->setDatasets(installed());
    const QModelIndex dataset = tree->index(0, 0);
    const QModelIndex a = tree->index(0, 0, dataset), b = tree->index(1, 0, dataset);
    QSignalSpy changed(tree.get(), &QAbstractItemModel::dataChanged);

    tree->setDatasetFrameVisibility(a, true);
    // Checks the layer first and the rows second, as the row value alone would not prove that the
    // frame was drawn.
    EXPECT_TRUE(frames->isCellBoundaryShown(env->senc().chartStore()->datasets().front()->cells[0]));
    EXPECT_EQ(tree->data(a, SencTreeModel::CoverRole), 0);
    // One frame of two gives the mixed 2, and the second one turns it into 0. Switching the
    // dataset off clears both frames and sets all three rows to 1.
    EXPECT_EQ(tree->data(dataset, SencTreeModel::CoverRole), 2);
    tree->setDatasetFrameVisibility(b, true);
    EXPECT_EQ(tree->data(dataset, SencTreeModel::CoverRole), 0);
    tree->setDatasetFrameVisibility(dataset, false);
    for (const QModelIndex& index : {dataset, a, b})
        EXPECT_EQ(tree->data(index, SencTreeModel::CoverRole), 1);
    EXPECT_TRUE(frames->shown.empty());
    for (int i = 0; i < changed.count(); ++i)
        EXPECT_EQ(rolesOf(changed, i), QVector<int>{SencTreeModel::CoverRole});
    // The frames show on the scene: the painter gets the cell's extent.
    tree->setDatasetFrameVisibility(a, true);
    EXPECT_EQ(scene->snapshot().cellFrames.size(), 1u);
}

TEST_F(TreeWithScene, GoToChartCentresOnTheRhumbMidpointKeepingTheScale)
{
    install({base(A)});
    tree->setDatasets(installed());
    // Known values to compare with: a jump has to move the centre away from 10, 10 and leave the
    // scale at 50000.
    ASSERT_TRUE(scene->setScale(50000));
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10, 10)));
    const QModelIndex dataset = tree->index(0, 0);
    // A dataset row has no position of its own, so the centre stays where it was.
    tree->goToChart(dataset);
    QGeoCoordinate centre;
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_DOUBLE_EQ(centre.latitude(), 10);

    tree->goToChart(tree->index(0, 0, dataset));
    ASSERT_TRUE(scene->getCenter(centre));
    // The expected point is worked out apart from the engine: take length and course of the rhumb
    // line from corner 54.0, 3.0 to corner 54.1, 3.1, then go half that length along the same
    // course. It lies near 54.05, 3.05.
    double metres = 0, azimuth = 0, lat = 0, lon = 0;
    const auto& rhumb = GeographicLib::Rhumb::WGS84();
    rhumb.Inverse(54.0, 3.0, 54.1, 3.1, metres, azimuth);
    rhumb.Direct(54.0, 3.0, azimuth, metres / 2, lat, lon);
    EXPECT_NEAR(centre.latitude(), lat, 1e-9);
    EXPECT_NEAR(centre.longitude(), lon, 1e-9);
    double scale = 0;
    ASSERT_TRUE(scene->getScale(scale));
    EXPECT_DOUBLE_EQ(scale, 50000);

    // A cell without its corner, or a failing calculation, moves nothing.
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10, 10)));
    // The failure is switched off again before the corner is removed, so each of the two calls has
    // exactly one reason to move nothing.
    env->sdk->setGeodesyFailing("directRhumbLine", true);
    tree->goToChart(tree->index(0, 0, dataset));
    env->sdk->setGeodesyFailing("directRhumbLine", false);
    env->senc().chartStore()->datasets().front()->cells[0]->attributes.remove(CA_SouthLatitude);
    tree->goToChart(tree->index(0, 0, dataset));
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_DOUBLE_EQ(centre.latitude(), 10);
}

TEST_F(TreeWithScene, DeletionRemovesTheRowAndAlwaysReportsTheAttempt)
{
    install({base(A), base(B)});
    // The tree lists "Other" before "Test" although it was installed later, so "Test" is row 1
    // here. The name check below guards that order.
    install({base(C)}, "Other");
    tree->setDatasets(installed());
    QSignalSpy deleted(tree.get(), &SencTreeModel::chartDeleted);
    const QModelIndex test = tree->index(1, 0);
    ASSERT_EQ(tree->data(test, SencTreeModel::NameRole), "Test");

    // Deleting one cell removes that row alone. The signal names the dataset, not the cell; the
    // cell is found in the results, whose overall code is 29.
    tree->deleteDataset(tree->index(0, 0, test));
    EXPECT_EQ(tree->rowCount(test), 1);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString(), "Test");
    EXPECT_EQ(deleted.at(0).at(1).value<ChartInstallationResults>().result, 29);
    EXPECT_EQ(deleted.at(0).at(1).value<ChartInstallationResults>().cells.size(), 1u);

    // A refused deletion keeps the rows but still emits the signal, with code 28, so that the page
    // can report the failure.
    env->senc().setFailing("deleteCharts", true);
    tree->deleteDataset(test);
    EXPECT_EQ(tree->rowCount(), 2);
    ASSERT_EQ(deleted.count(), 2);
    EXPECT_EQ(deleted.at(1).at(1).value<ChartInstallationResults>().result, 28);
    env->senc().setFailing("deleteCharts", false);

    // Row 0 is "Other", so "Test" moves up to its place. The store must have lost the dataset as
    // well.
    tree->deleteDataset(tree->index(0, 0));
    EXPECT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->data(tree->index(0, 0), SencTreeModel::NameRole), "Test");
    EXPECT_EQ(deleted.count(), 3);
    EXPECT_EQ(env->senc().chartStore()->datasets().size(), 1u);
}

TEST_F(TreeWithScene, NothingIsDeletedForABadIndexOrALockedDataset)
{
    install({base(A)});
    install({base(B)}, "OVERVIEW");
    tree->setDatasets(installed());
    QSignalSpy deleted(tree.get(), &SencTreeModel::chartDeleted);
    // Holds the same datasets as the tree. Its row 1 is thus a real, unlocked dataset, and the
    // index can be refused only because it belongs to another model.
    SencTreeModel other;
    other.setDatasets(installed());
    const QModelIndex locked = tree->index(0, 0);
    ASSERT_EQ(tree->data(locked, SencTreeModel::NameRole), "OVERVIEW");
    // An invalid index, a foreign one, a locked dataset and a cell inside that dataset. The lock
    // covers the cells as well as the row itself.
    for (const QModelIndex& index : {QModelIndex(), other.index(1, 0), locked, tree->index(0, 0, locked)})
        tree->deleteDataset(index);
    EXPECT_EQ(deleted.count(), 0);
    // The journal records the engine calls, so an empty list proves that the refusal came before
    // the engine was asked.
    EXPECT_TRUE(env->sdk->journal().entries("ISencManager::deleteCharts").empty());
    EXPECT_TRUE(env->logged("dataset OVERVIEW may not be modified"));
    EXPECT_EQ(tree->rowCount(), 2);
}

TEST(SencTreeModelTest, NamesLocksAndIndexes)
{
    HostEnv env;
    SencTreeModel tree;
    SencTreeModel other;
    other.setDatasets({makeDataset("Mine", {A})});
    // Two names differ just in case. The lock compares exactly, so "OVERVIEW" is locked and left
    // out of datasetNames(), while "overview" is listed and open.
    tree.setDatasets({makeDataset("OVERVIEW", {A}), makeDataset("Mine", {B}), makeDataset("overview", {})});
    EXPECT_EQ(tree.datasetNames(), (QStringList{"Mine", "overview"}));
    EXPECT_TRUE(tree.lockedToModify("OVERVIEW"));
    // This name is locked although no dataset in the tree carries it, so the answer depends on the
    // name alone.
    EXPECT_TRUE(tree.lockedToModify("mariner_objects.db3"));
    EXPECT_FALSE(tree.lockedToModify("overview"));
    const QModelIndex locked = tree.index(0, 0), mine = tree.index(1, 0);
    EXPECT_FALSE(tree.availableToModify(locked));
    // A cell follows the lock of its dataset: the one under "OVERVIEW" is refused, the one under
    // "Mine" allowed.
    EXPECT_FALSE(tree.availableToModify(tree.index(0, 0, locked)));
    EXPECT_TRUE(tree.availableToModify(tree.index(0, 0, mine)));
    EXPECT_EQ(tree.getNameByIndex(mine), "Mine");
    EXPECT_EQ(tree.getNameByIndex(tree.index(0, 0, mine)), B);
    EXPECT_TRUE(tree.rootIsParent(mine));
    EXPECT_FALSE(tree.rootIsParent(tree.index(0, 0, mine)));

    // Indexes that are not this tree's give neutral answers and reach no engine.
    for (const QModelIndex& bad : {QModelIndex(), other.index(0, 0), other.index(0, 0, other.index(0, 0))}) {
        EXPECT_EQ(tree.getNodeByIndex(bad), nullptr);
        EXPECT_EQ(tree.getNameByIndex(bad), "");
        EXPECT_FALSE(tree.availableToModify(bad));
        EXPECT_FALSE(tree.rootIsParent(bad));
        EXPECT_FALSE(tree.data(bad, SencTreeModel::NameRole).isValid());
        tree.setDatasetVisibility(bad, false);
        tree.goToChart(bad);
    }
    // The loop above hid three bad indexes, and none of these calls may have got through to the
    // engine.
    EXPECT_TRUE(env.sdk->journal().entries("ISencManager::hideCells").empty());
}

TEST(SencTreeModelTest, NodesGoInAndOutAndFindTheirIndexes)
{
    SencTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setDatasets({makeDataset("One", {A, B}), makeDataset("Two", {C})});
    const QModelIndex one = tree.index(0, 0);
    TreeNode* cellNode = tree.getNodeByIndex(tree.index(1, 0, one));
    ASSERT_NE(cellNode, nullptr);
    EXPECT_EQ(cellNode->pos(), 1);
    EXPECT_EQ(cellNode->parentNode()->count(), 2);
    EXPECT_EQ(tree.getIndexByNode(cellNode), tree.index(1, 0, one));
    // The root node has no row of its own, so it maps to the invalid index, just as a null node
    // does.
    EXPECT_FALSE(tree.getIndexByNode(nullptr).isValid());
    EXPECT_FALSE(tree.getIndexByNode(tree.root()).isValid());

    // The position asked for, whether it is accepted, and the row the new node then has; the last
    // is unused for a refusal.
    struct Insert
    {
        int pos;
        bool inserted;
        int rowOfNew;
    };
    // "One" starts with two children, so positions 0 and 1 are allowed and 2 is already refused.
    // Inserting at 0 makes three children, and -1 then appends the fourth at row 3.
    for (const Insert& c : {Insert{2, false, -1}, Insert{5, false, -1}, Insert{0, true, 0}, Insert{-1, true, 3}}) {
        SCOPED_TRACE(c.pos);
        // An accepted node belongs to the tree. A refused one still belongs to the caller, hence
        // the delete below.
        auto* node = new TreeNode(nullptr, nullptr);
        const bool inserted = tree.insertNode(node, one, c.pos);
        EXPECT_EQ(inserted, c.inserted);
        if (inserted)
            EXPECT_EQ(node->pos(), c.rowOfNew);
        else
            delete node;
    }
    EXPECT_FALSE(tree.insertNode(nullptr, one, 0));
    EXPECT_EQ(tree.rowCount(one), 4);
    EXPECT_FALSE(tree.removeNode(one));  // no position given: nothing
    EXPECT_FALSE(tree.removeNode(one, 4));
    // Takes out the two inserted nodes, the appended one first, so that the original two cells
    // remain.
    EXPECT_TRUE(tree.removeNode(one, 3));
    EXPECT_TRUE(tree.removeNode(one, 0));
    EXPECT_EQ(tree.rowCount(one), 2);
    // An invalid parent stands for the root here, so this removes the second dataset.
    EXPECT_TRUE(tree.removeNode(QModelIndex(), 1));
    EXPECT_EQ(tree.rowCount(), 1);

    // These nodes live outside any model, to check the bookkeeping of the node class by itself.
    TreeNode parent(nullptr, nullptr);
    TreeNode orphan(nullptr, nullptr);
    EXPECT_EQ(orphan.pos(), 0);
    EXPECT_EQ(parent.childNode(-1), nullptr);
    EXPECT_EQ(parent.childNode(0), nullptr);
    auto* extra = new TreeNode(nullptr, nullptr);
    // An empty parent refuses position 1 but accepts -1. The same node is offered again, which
    // works because a refused insertion leaves it untouched.
    EXPECT_FALSE(parent.insertNode(extra, 1));
    EXPECT_TRUE(parent.insertNode(extra, -1));
    EXPECT_EQ(parent.count(), 1);
    EXPECT_EQ(extra->parentNode(), &parent);
    // Setting the parent does not add the node to the parent's children. pos() then finds no entry
    // and gives -1, whereas a node with no parent at all gives 0.
    orphan.setParentNode(&parent);  // a parent that does not hold it
    EXPECT_EQ(orphan.pos(), -1);
}

}  // namespace
