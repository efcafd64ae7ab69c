// The installation journal's refresh over 10,000 records of five lines each: the worker's parse
// (JSON, dates with their zone names), the GUI thread's swap inside the reset, and a viewport of
// 30 rows reading "dateRole". Goal: the swap and a viewport read well within one frame (16 ms);
// the parse off the GUI thread in a fraction of a second.
#include <benchmark/benchmark.h>

#include <chrono>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "chartdata/JournalTable.h"

namespace {

using korvel::ecs::gui::JournalTable;

std::vector<std::pair<quint64, std::string>> journalRecords()
{
    std::vector<std::pair<quint64, std::string>> records;
    for (int i = 0; i < 10000; ++i) {
        QJsonArray lines;
        for (int l = 0; l < 5; ++l)
            lines.append(QStringLiteral("Cell ZZ%1 edition 1 update %2 installed without warnings and errors.")
                             .arg(i, 6, 10, QChar('0'))
                             .arg(l));
        // Two records a day across a year and a half: both offsets of a zone with summer time.
        records.emplace_back(
            1'735'689'600'000ull + quint64(i) * 43'200'000ull,
            QJsonDocument(QJsonObject{{"results", lines}}).toJson(QJsonDocument::Compact).toStdString());
    }
    return records;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_JournalRefresh(benchmark::State& state)
{
    const auto records = journalRecords();
    JournalTable table;
    double parse = 0, swap = 0, viewport = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<JournalTable::Row> rows = JournalTable::rowsOf(records);
        parse += msSince(start);
        start = std::chrono::steady_clock::now();
        table.setRows(std::move(rows));
        swap += msSince(start);
        start = std::chrono::steady_clock::now();
        for (int row = 25000; row < 25030; ++row)
            benchmark::DoNotOptimize(table.data(table.index(row), JournalTable::DateRole));
        viewport += msSince(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = table.rowCount();
    state.counters["parse_ms"] = parse / n;
    state.counters["swap_ms"] = swap / n;
    state.counters["viewport_ms"] = viewport / n;
}
BENCHMARK(BM_JournalRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
