// AIS text messages, the paths that grow with months of traffic: loading 10,000 stored messages,
// a received message against 360 listed rows (new, and a repeat found by the scan), and the
// page's name filter over 10,000 rows per keystroke.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FakeLogBook.h"
#include "common/HostFixture.h"
#include "targets/AisMessagesModel.h"

namespace {

using korvel::ecs::gui::AisMessagesModel;
using korvel::ecs::gui::AisMessagesProxyModel;

struct MessagesHost
{
    testsupport::HostEnv env;
    std::shared_ptr<sim::FakeLogBook> logBook = std::make_shared<sim::FakeLogBook>();

    explicit MessagesHost(size_t stored)
    {
        env.initializeCore();
        env.app->setLogBook(logBook);
        logBook->seedAisTextMessages(stored);
    }
};

korvel::sensors::AisTextMessage broadcast(uint64_t from, const std::string& text)
{
    korvel::sensors::AisTextMessage m;
    m.sourceMmsi = from;
    m.text = text;
    m.messageNumber = 14;
    return m;
}

void BM_AisMessagesInitialize(benchmark::State& state)
{
    MessagesHost host(size_t(state.range(0)));
    for (auto _ : state) {
        AisMessagesModel model;
        if (!model.initialize() || model.rowCount() != state.range(0))
            state.SkipWithError("the stored messages did not load");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AisMessagesInitialize)->Arg(10000)->Unit(benchmark::kMillisecond);

// 360 listed rows (the four classes' limits); each iteration receives one message: a new one
// (which at the limit replaces the oldest of its class) or a repeat of a listed one.
void BM_AisMessagesAddNew(benchmark::State& state)
{
    const bool repeat = state.range(0) != 0;
    MessagesHost host(360);
    AisMessagesModel model;
    model.initialize();
    int i = 0;
    for (auto _ : state) {
        const auto message = repeat ? broadcast(211000000 + 359 % 500, "SEEDED MESSAGE 359")
                                    : broadcast(212000000 + uint64_t(i % 1000), "NEW " + std::to_string(i));
        if (!model.addNewMessage(message))
            state.SkipWithError("the message was not taken");
        ++i;
    }
    state.SetLabel(repeat ? "repeat" : "new");
}
BENCHMARK(BM_AisMessagesAddNew)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One keystroke of the name filter over 10,000 rows: the filter grows by a letter, then clears.
void BM_AisMessagesFilterName(benchmark::State& state)
{
    MessagesHost host(size_t(state.range(0)));
    AisMessagesModel model;
    model.initialize();
    AisMessagesProxyModel proxy;
    proxy.initialize(&model);
    const QString typed = "n/d";
    int i = 0;
    for (auto _ : state) {
        proxy.setFilterName(typed.left(i % 4));
        ++i;
    }
}
BENCHMARK(BM_AisMessagesFilterName)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
