#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "core/Log.h"

namespace {

// A logger that only counts, so the benchmark measures the log line, not the fake's vector.
class CountingLogger : public korvel::logger::BaseLogger
{
public:
    void log(korvel::logger::LogSeverity, const std::string& text) override
    {
        m_bytes.fetch_add(text.size(), std::memory_order_relaxed);
    }
    std::atomic<size_t> m_bytes{0};
};

std::shared_ptr<CountingLogger> g_logger = std::make_shared<CountingLogger>();

void BM_LogLine(benchmark::State& state)
{
    korvel::logger::LOG::setLogger(g_logger);
    for (auto _ : state)
        LOG_E << "Unknown eventId: " << 43;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
