// The kill at an instant of a write, which every kill test of a save stands on: only a child
// that ran through counts as a run-through. One that hangs or dies before the instant fails the
// case, or a loop over the instants would end early and pass a save that never ran.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/KillWhenHeld.h"

namespace {

TEST(KillWhenHeld, TellsAKillFromARunThroughAndFailsOnAnythingElse)
{
    EXPECT_TRUE(testsupport::killWhenHeld([](const std::function<void()>& hold) { hold(); }));
    EXPECT_FALSE(testsupport::killWhenHeld([](const std::function<void()>&) {}));

    const struct
    {
        const char* name;
        void (*work)();
        const char* failure;
    } cases[] = {
        {"hangs before the instant",
         [] {
             for (;;)
                 ::pause();
         },
         "neither reached the instant nor ran through"},
        {"dies before the instant", [] { std::abort(); }, "died before it reached the instant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool killed = true;
        EXPECT_NONFATAL_FAILURE(
            killed = testsupport::killWhenHeld([&c](const std::function<void()>&) { c.work(); }, 300), c.failure);
        EXPECT_FALSE(killed);
    }
}

}  // namespace
