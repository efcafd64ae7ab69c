// The on-screen keyboard follows the X layout every 200 ms, all run long, whether shown or not.
// The tick takes the group from what the server told the keyboard's one connection: no request,
// no wait. Goal: a tick well under a millisecond (0.5 % of a core at most). Argument 1: the host's
// own connection stays open, as on the console (the GUI runs on that server). Argument 0: the
// keyboard's connection is the server's only client.
#include <benchmark/benchmark.h>

#include "common/HostFixture.h"
#include "shell/VirtualKeyboardModel.h"

namespace {

void BM_KeyboardFollowTick(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run the benchmarks under xvfb-run");
        return;
    }
    testsupport::HostEnv env{false};
    auto host = korvel::ecs::gui::makeX11XkbBackend();
    if (state.range(0) == 1 && !host->open()) {
        state.SkipWithError("the X server does not answer");
        return;
    }
    korvel::ecs::gui::VirtualKeyboardModel model;
    for (auto _ : state)
        model.followLayout();
    if (model.kbdSource().isEmpty())
        state.SkipWithError("the X server's layout has no page (not us, en or ru)");
    state.SetLabel(state.range(0) == 1 ? "beside the host's connection" : "only client");
}
BENCHMARK(BM_KeyboardFollowTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
