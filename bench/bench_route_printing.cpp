// Route printing: the HTML of a route of 1,000 waypoints with 2,000 event marks (goal under
// 50 ms), its layout and PDF through QPrinter (reported, aim under 5 s); the ENC cells along a
// route: the duplicate removal over 2,000 cells in 5 datasets (aim under 0.5 s) and the CSV
// export of 2,000 cells (aim under 100 ms).
#include <benchmark/benchmark.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include "BenchWaypoints.h"
#include "FakeChartObjects.h"
#include "core/utils/AtomicWriter.h"
#include "planning/RoutePrintModel.h"
#include "planning/RoutesEncsModel.h"

namespace {

using korvel::ecs::gui::RouteDocumentInput;
using korvel::ecs::gui::RoutesEncsModel;

RouteDocumentInput longRoute()
{
    RouteDocumentInput input;
    input.route.name = L"Bench route";
    input.route.author = L"Bench";
    input.route.version = 3;
    for (int i = 0; i < 1000; ++i) {
        Waypoint wp = benchWaypoint(i, QGeoCoordinate(54.0 + 0.001 * i, 3.0 + 0.002 * i));
        wp.stayTime = 600;
        // Two marks on each of the 1,000 waypoints give the 2,000 of the benchmark.
        for (int m = 0; m < 2; ++m) {
            RouteEventMark mark;
            mark.position = wp.position;
            // The angle brackets and the ampersand are special in HTML, so this text makes the
            // document builder do real escaping work.
            mark.description = L"Call the pilot station <VHF 12> & report";
            mark.warningDistance = 0.5;
            mark.warningTime = 6;
            wp.eventMarks.push_back(mark);
        }
        input.route.waypoints.push_back(wp);
        // One schedule entry per waypoint, at the same index. Its two times lie 600 s apart, like
        // stayTime, and the second equals the first of the next entry: waypoint 0 has 1750000000
        // and 1750000600, waypoint 1 begins at 1750000600.
        input.schedule.push_back({1750000000 + i * 600, 1750000000 + i * 600 + 600});
    }
    // With every column switched on the table is at its widest.
    input.columns.fill(true);
    return input;
}

void BM_RouteDocumentHtml(benchmark::State& state)
{
    const RouteDocumentInput input = longRoute();
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::ecs::gui::routeDocument(input));
}
BENCHMARK(BM_RouteDocumentHtml)->Unit(benchmark::kMillisecond);

void BM_RouteDocumentPdf(benchmark::State& state)
{
    // The HTML is built once outside the loop, so the time covers parsing, layout and PDF output
    // but not the document builder.
    const QString html = korvel::ecs::gui::routeDocument(longRoute());
    QTemporaryDir dir;
    for (auto _ : state) {
        // Each pass sets up its own printer and writes over the same output file.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("route"));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(8, 10, 8, 12), QPageLayout::Millimeter);
        QTextDocument text;
        // Must follow the orientation, size and margin calls, because the paintable rectangle
        // results from them. With a page size set, print() keeps this pagination instead of laying
        // out a copy with margins of its own, so pageCount() below matches the printed pages.
        text.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
        text.setHtml(html);
        text.print(&printer);
        state.counters["pages"] = text.pageCount();
    }
}
// The count is fixed at two because a pass may take seconds; the library would otherwise choose
// the number itself.
BENCHMARK(BM_RouteDocumentPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// 5 datasets of 400 cells; each dataset repeats 60 cells of the one before.
std::vector<RoutesEncsModel::Cells> benchDatasets()
{
    std::vector<RoutesEncsModel::Cells> datasets(5);
    // Runs on across the datasets, so new cells never share a name.
    int next = 0;
    for (size_t d = 0; d < datasets.size(); ++d) {
        // The copied entries are the same shared cells, not new ones with equal names. As each
        // dataset takes the first 60 of its predecessor, which are copies themselves, all five
        // begin with the 60 cells of dataset 0. That leaves 400 + 4 * 340 = 1760 different cells
        // among 2000 entries, named ZZ5B0000 to ZZ5B1759.
        if (d > 0)
            datasets[d].assign(datasets[d - 1].begin(), datasets[d - 1].begin() + 60);
        while (datasets[d].size() < 400) {
            auto cell = std::make_shared<sim::FakeChartCell>();
            cell->name = QStringLiteral("ZZ5B%1").arg(next++, 4, 10, QLatin1Char('0'));
            cell->dataset = QStringLiteral("Set %1").arg(d);
            auto& a = cell->attributes;
            a.setValue(CA_Edition, 2u);
            a.setValue(CA_UpdateNumber, 5u);
            a.setValue(CA_UpdateDate, qulonglong(1717243200000));
            // The semicolon and the double quotes are characters that a CSV field cannot simply
            // carry as they are, so the export has to treat them.
            a.setValue(CA_Information, QStringLiteral("Harbour; \"inner\" part"));
            a.setValue(CA_Official, true);
            datasets[d].push_back(cell);
        }
    }
    return datasets;
}

void BM_EncCellsDistinct(benchmark::State& state)
{
    const auto datasets = benchDatasets();
    for (auto _ : state) {
        const auto cells = RoutesEncsModel::distinctCells(datasets);
        state.counters["cells"] = double(cells.size());
    }
}
BENCHMARK(BM_EncCellsDistinct)->Unit(benchmark::kMillisecond);

void BM_EncCellsCsvExport(benchmark::State& state)
{
    RoutesEncsModel::Cells cells;
    for (const auto& dataset : benchDatasets())
        cells.insert(cells.end(), dataset.begin(), dataset.end());
    // 5 * 400 entries, repeats included, already make 2000, so this changes nothing now. With
    // smaller datasets it would pad the list with null cells.
    cells.resize(2000);
    QTemporaryDir dir;
    const korvel::ecs::AtomicWriter writer;
    for (auto _ : state) {
        // Building the text and writing the file are timed together. The name is the same in each
        // pass, so the file is replaced and the directory does not grow.
        const auto result = writer.write(dir.filePath(RoutesEncsModel::csvFileName("Bench", QDate(2025, 3, 5))),
                                         RoutesEncsModel::csvText(cells, 1741132800));
        if (!result)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_EncCellsCsvExport)->Unit(benchmark::kMillisecond);

}  // namespace
