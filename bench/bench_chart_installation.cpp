// Chart installation and the dataset tree: the engine stand-in installing a large exchange set,
// the module turning its results into lines and a journal record, and the tree rebuilt over
// thousands of cells with a screenful read.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "FakeLogBook.h"
#include "FakeSdkManager.h"
#include "chartdata/SencTreeModel.h"
#include "chartdata/SencWidgetModel.h"
#include "common/ExchangeSetFixture.h"
#include "common/HostFixture.h"

namespace {

using namespace exchangeset;

QString cellName(int i)
{
    // Zero-padded to five digits: 42 gives ZZB00042. Names keep one length up to 99999, well above
    // the 5000 cells used here.
    return QStringLiteral("ZZB%1").arg(i, 5, 10, QChar('0'));
}

// A cell of about `features` features: the base cell's depth area and buoys, and soundings.
QJsonObject largeCell(const QString& name, int index, int features)
{
    // Cells are laid out in rows of 20, a tenth of a degree apart: index 37 gets 3.7 and 50.1.
    QJsonObject cell = baseCell(name, 1, 2.0 + 0.1 * (index % 20), 50.0 + 0.1 * (index / 20), 2);
    QJsonArray list = cell.value("features").toArray();
    const QJsonObject bounds = cell.value("cell").toObject().value("bounds").toObject();
    const double west = bounds.value("west").toDouble(), south = bounds.value("south").toDouble();
    // The id starts after the base cell's features and grows with the list, so the cell ends with
    // exactly `features` entries. With 3 base features and 200 wanted, ids 4 to 200 are added; a
    // base list that is already long enough gets none.
    for (int id = list.size() + 1; list.size() < features; ++id) {
        // The column is id % 200, at most 199 × 0.0004 = 0.0796 degrees from the west edge, which
        // stays inside the 0.1 degree spacing of the cells.
        list.append(feature(
            id, {{"class", "SOUNDG"}},
            {{"type", "MultiPoint"},
             {"coordinates", QJsonArray{QJsonArray{west + 0.0004 * (id % 200), south + 0.0004 * (id / 200), 12.5},
                                        QJsonArray{west + 0.0004 * (id % 200), south + 0.0005 * (id / 200), 7.5}}}}));
    }
    // `list` is a copy of the array in the cell, so it has to be put back for the added soundings
    // to count.
    cell.insert("features", list);
    return cell;
}

// 100 cells of about 200 features, one update each (a buoy moved).
struct LargeSet
{
    LargeSet()
    {
        std::vector<SetFile> files;
        for (int i = 0; i < 100; ++i) {
            const QString name = cellName(i);
            // Directory and extension both carry the update number: 0 with .000 for the base cell,
            // 1 with .001 for its update.
            files.push_back({name + "/1/0/" + name + ".000", bytes(largeCell(name, i, 200))});
            files.push_back(
                {name + "/1/1/" + name + ".001", bytes(update(name, 1, 1, {moveRecord(2, point(2.05, 50.05))}))});
        }
        // A constructor returns nothing, so the outcome is kept in `ok` for the benchmark to check
        // before it installs.
        ok = writeSet(dir.path() + "/ENC_ROOT", files);
    }
    QString root() const { return dir.path() + "/ENC_ROOT"; }
    QTemporaryDir dir;
    bool ok = false;
};

void BM_InstallExchangeSet(benchmark::State& state)
{
    // Written once even if the library calls this function again; installations use it only as
    // their source.
    static LargeSet set;
    if (!set.ok) {
        state.SkipWithError("cannot write the exchange set");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto storage = std::make_unique<QTemporaryDir>();
        sim::FakeSdkManager sdk;
        sdk.fakeSencManager().setDataRoot(storage->path());
        ChartInstallationResults results;
        state.ResumeTiming();
        const bool done = sdk.fakeSencManager().installChartData(set.root().toStdWString(), L"Bench", results);
        state.PauseTiming();
        // 100 base cells and 100 updates make 200 results. Checking the count as well as the
        // overall result keeps a partial installation from passing as a fast one.
        if (!done || results.result != IR_Installed || results.cells.size() != 200)
            state.SkipWithError("the installation failed");
        // Held by pointer so that deleting the installed files happens while the clock is stopped;
        // a plain local would be deleted at the end of the body, after timing resumes.
        storage.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200);  // files
}
BENCHMARK(BM_InstallExchangeSet)->Unit(benchmark::kMillisecond)->Iterations(5);

// The module's side of the same installation: 200 results (some of another edition, which
// look up the installed one) and the engine's log, into lines, a summary and a journal record.
void BM_InstallationResultProcessing(benchmark::State& state)
{
    testsupport::HostEnv env;
    auto logbook = std::make_shared<sim::FakeLogBook>();
    env.app->setLogBook(logbook);
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = "Bench";
    // Every cell is in the store at edition 1, so the results below that name edition 2 differ
    // from what is installed.
    for (int i = 0; i < 100; ++i) {
        auto cell = std::make_shared<sim::FakeChartCell>();
        cell->name = cellName(i);
        cell->dataset = "Bench";
        cell->attributes.setValue(CA_Edition, 1u);
        dataset->cells.push_back(cell);
    }
    env.sdk->fakeSencManager().setChartStore(
        std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset}));
    ChartInstallationResults results;
    results.result = IR_IncorrectEdition;
    for (int i = 0; i < 100; ++i) {
        for (int update = 0; update < 2; ++update) {
            CellInstallationResult entry;
            entry.cellName = cellName(i).toStdWString();
            entry.edition = update ? 2 : 1;
            entry.update = update;
            // Only the update of an odd cell is refused, 50 of the 200 entries: cell 3 gives
            // edition 1 installed, then edition 2 refused, while both entries of cell 4 count as
            // installed.
            entry.result = i % 2 && update ? IR_IncorrectEdition : IR_Installed;
            results.cells.push_back(entry);
        }
        results.logLines.push_back(cellName(i).toStdString() + ".001: update of edition 2, the installed edition is 1");
    }
    korvel::ecs::gui::SencWidgetModel model;
    for (auto _ : state)
        model.processChartInstallResult("Bench", results, korvel::ecs::gui::SencWidgetModel::ChartInstallation);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(results.cells.size()));
}
BENCHMARK(BM_InstallationResultProcessing)->Unit(benchmark::kMicrosecond);

std::vector<std::shared_ptr<IChartDataSet>> manyDatasets()
{
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    for (int d = 0; d < 20; ++d) {
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = QStringLiteral("Set%1").arg(d);
        for (int i = 0; i < 250; ++i) {
            auto cell = std::make_shared<sim::FakeChartCell>();
            // Numbering runs on across the sets, so no two cells share a name: set 3, cell 100 is
            // number 850, ZZB00850.
            cell->name = cellName(d * 250 + i);
            cell->dataset = dataset->name;
            // Every seventh cell is hidden, 36 of the 250 in a set, so each set holds both visible
            // and hidden cells.
            cell->visible = i % 7 != 0;
            auto& a = cell->attributes;
            a.setValue(CA_Edition, 3u);
            a.setValue(CA_UpdateNumber, static_cast<uint>(i % 9));
            a.setValue(CA_UpdateDate, qulonglong(1714521600000ULL));
            a.setValue(CA_IssueDate, qulonglong(1709251200000ULL));
            a.setValue(CA_CompilationScale, 22000u);
            a.setValue(CA_Information, QStringLiteral("cell %1").arg(i));
            a.setValue(CA_Official, true);
            cell->publications = {{3, 4, 1717200000000LL}};
            dataset->cells.push_back(cell);
        }
        datasets.push_back(dataset);
    }
    return datasets;
}

// setDatasets over 20 datasets of 250 cells, then what a screen of 30 rows reads.
void BM_DatasetTreeRebuild(benchmark::State& state)
{
    testsupport::HostEnv env;
    const auto datasets = manyDatasets();
    SencTreeModel tree;
    // Fetched once before the loop, so building the role table is not part of the measurement.
    const QList<int> roles = tree.roleNames().keys();
    for (auto _ : state) {
        tree.setDatasets(datasets);
        // Taken anew after each setDatasets, since an index must not be kept across a rebuild of
        // the model. Rows 100 to 129 lie within the 250 cells of the fourth set; rows past the end
        // would time empty reads.
        const QModelIndex parent = tree.index(3, 0);
        for (int row = 100; row < 130; ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            for (int role : roles)
                benchmark::DoNotOptimize(tree.data(index, role));
        }
    }
    // 20 sets of 250 cells; this number has to follow manyDatasets when its sizes change.
    state.SetItemsProcessed(state.iterations() * 5000);  // cells
}
BENCHMARK(BM_DatasetTreeRebuild)->Unit(benchmark::kMillisecond);

// The screenful read alone: 30 rows of 12 roles.
void BM_DatasetTreeViewport(benchmark::State& state)
{
    // Declared before the tree, so the environment is destroyed after it.
    testsupport::HostEnv env;
    SencTreeModel tree;
    tree.setDatasets(manyDatasets());
    const QList<int> roles = tree.roleNames().keys();
    // The tree is not rebuilt in the loop, so one parent index serves all iterations.
    const QModelIndex parent = tree.index(3, 0);
    for (auto _ : state) {
        for (int row = 100; row < 130; ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            for (int role : roles)
                benchmark::DoNotOptimize(tree.data(index, role));
        }
    }
    // Counts single data() calls: with 12 roles, 30 × 12 = 360 for each iteration.
    state.SetItemsProcessed(state.iterations() * 30 * roles.size());
}
BENCHMARK(BM_DatasetTreeViewport)->Unit(benchmark::kMicrosecond);

}  // namespace
