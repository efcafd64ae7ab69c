// The service password dialog checks on every keystroke: the text is hashed and the 32-byte
// password file read each time. It must stay far inside one frame (16 ms) per keystroke.
#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include "shell/PasswordController.h"

namespace {

void BM_PasswordCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    korvel::ecs::gui::PasswordController controller(dir.path(), nullptr);
    const QString file = korvel::ecs::gui::PasswordController::kPasswordFile;
    // The first check lays down the default password file.
    if (controller.passwordCheck(file, QString()) != 0) {
        state.SkipWithError("no password file");
        return;
    }
    // The texts an officer types on the way to the password.
    const QString password = korvel::ecs::gui::PasswordController::kDefaultPassword;
    int length = 0;
    int matches = 0;
    for (auto _ : state) {
        length = length % password.size() + 1;
        matches += controller.passwordCheck(file, password.left(length)) == 1;
    }
    // Only the whole password matches, once per round.
    if (matches != static_cast<int>(state.iterations() / password.size()))
        state.SkipWithError("wrong answers");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
