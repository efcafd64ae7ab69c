#pragma once
// What a test program does under the thread checker (scripts/test --tsan); nothing elsewhere.

namespace testsupport {

// First thing in main: the run's preloaded libraries (the program may start itself again), a
// named time zone, the web engine composing in software.
void prepareForThreadChecker(char** argv);

}  // namespace testsupport
