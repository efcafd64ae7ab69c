// The NAVTEX message table with 5,000 and 20,000 stored messages. Goals: a filter change within
// one frame (16 ms), a reload within 100 ms.
// - BM_NavtexReload: refreshHeaders, the proxy sorting by date (newest first).
// - BM_NavtexSortBySubject: a re-sort by the subject text (locale-aware).
// - BM_NavtexFilterTransmitter / BM_NavtexFilterSubject: one filter change and back.
#include <benchmark/benchmark.h>

#include <QSortFilterProxyModel>

#include <memory>

#include "common/HostFixture.h"
#include "widgets/NavtexModel.h"

namespace {

using korvel::ecs::gui::NavtexModel;
using korvel::ecs::gui::NavtexSortFilterProxyModel;

struct NavtexBench
{
    // Declared first because members are built in this order and destroyed in reverse: the host
    // environment is up before the model is made and outlives it.
    testsupport::HostEnv env;
    std::unique_ptr<NavtexModel> model = std::make_unique<NavtexModel>();
    NavtexSortFilterProxyModel* proxy = qobject_cast<NavtexSortFilterProxyModel*>(model->getSortFilterProxyModel());

    explicit NavtexBench(int count)
    {
        for (int i = 0; i < count; ++i) {
            korvel::NavtexMessage m;
            const char station = char('A' + i % 24);
            // 7 and 12 share no factor, so all letters A to L occur; as 24 is a multiple of 12, a
            // given station always carries the same subject, such as B with H.
            const char subject = char('A' + (i * 7) % 12);
            // For i = 123 the code is DJ23: station 3, subject 861 % 12 = 9, then the last two
            // digits of i. The time steps by 37 seconds and wraps within one day, first at i =
            // 2336 (86432 % 86400 = 32), so the messages are not added in date order.
            m.header = {i + 1,
                        std::string{station, subject} + char('0' + (i / 10) % 10) + char('0' + i % 10),
                        korvel::NavtexMessageFrequency(i % 4),
                        1717236000 + int64_t(i) * 37 % 86400,
                        i % 17 != 0,
                        i % 3 == 0};
            m.text = "TEXT";
            env.navtex->addMessage(m);
        }
        model->refreshHeaders();
    }
};

void BM_NavtexReload(benchmark::State& state)
{
    NavtexBench bench(int(state.range(0)));
    for (auto _ : state) {
        bench.model->refreshHeaders();
        benchmark::DoNotOptimize(bench.proxy->rowCount());
    }
    state.counters["rows"] = double(bench.proxy->rowCount());
}
BENCHMARK(BM_NavtexReload)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NavtexSortBySubject(benchmark::State& state)
{
    NavtexBench bench(int(state.range(0)));
    bool ascending = true;
    for (auto _ : state) {
        // The direction flips on each pass, so no two calls in a row ask for the same order.
        bench.model->sortColumn(3, "SubjectRole", ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        benchmark::DoNotOptimize(bench.proxy->rowCount());
        ascending = !ascending;
    }
}
BENCHMARK(BM_NavtexSortBySubject)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NavtexFilterTransmitter(benchmark::State& state)
{
    NavtexBench bench(int(state.range(0)));
    bool narrow = true;
    for (auto _ : state) {
        // One iteration is a single change, so the reported time averages narrowing and widening.
        // Station B sent 209 of the 5,000 messages, or 834 of the 20,000.
        bench.proxy->setTransmitter(narrow ? QStringLiteral("B") : QStringLiteral("All"));
        // What the table asks first: the proxy lays its rows out here.
        benchmark::DoNotOptimize(bench.proxy->rowCount());
        narrow = !narrow;
    }
}
BENCHMARK(BM_NavtexFilterTransmitter)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NavtexFilterSubject(benchmark::State& state)
{
    NavtexBench bench(int(state.range(0)));
    bool narrow = true;
    for (auto _ : state) {
        // The filter is given as subject text while the messages carry only a letter in their
        // code.
        bench.proxy->setSubject(narrow ? QStringLiteral("Meteorological forecasts") : QStringLiteral("All"));
        benchmark::DoNotOptimize(bench.proxy->rowCount());
        narrow = !narrow;
    }
}
BENCHMARK(BM_NavtexFilterSubject)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
