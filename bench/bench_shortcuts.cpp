// The shortcut filter sees every event of the main window. Non-key events must cost a type
// check; a key press at worst scans all 33 bindings (an unbound key). Goal: tens of
// nanoseconds for the first, well under a microsecond for the second, no allocation either way.
#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QWindow>

#include "common/HostFixture.h"
#include "shell/ShortcutHandlers.h"
#include "shell/ShortcutsManager.h"

namespace {

using korvel::ecs::gui::ShortcutHandlersBuilder;
using korvel::ecs::gui::ShortcutsManager;

struct FilterSetup
{
    testsupport::HostEnv env{false};
    QWindow window;
    ShortcutsManager manager{nullptr, "shortcuts.json", std::make_shared<ShortcutHandlersBuilder>()};
    FilterSetup()
    {
        manager.setHandlers(ShortcutHandlersBuilder().construct(korvel::ecs::gui::defaultShortcuts()));
        manager.setReady(true);
    }
};

void BM_ShortcutFilter_OtherEvent(benchmark::State& state)
{
    FilterSetup setup;
    QEvent event(QEvent::UpdateRequest);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.manager.eventFilter(&setup.window, &event));
}
BENCHMARK(BM_ShortcutFilter_OtherEvent);

void BM_ShortcutFilter_UnboundKey(benchmark::State& state)
{
    FilterSetup setup;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.manager.eventFilter(&setup.window, &event));
}
BENCHMARK(BM_ShortcutFilter_UnboundKey);

}  // namespace
