#pragma once
// What a test program does under the thread checker (scripts/test --tsan); nothing elsewhere.

namespace testing {
class TestEventListener;
}

namespace testsupport {

// First thing in main: the run's preloaded libraries (the program may start itself again), a
// named time zone, the web engine composing in software.
void prepareForThreadChecker(char** argv);

// The reports of the checked programs a case starts (the demo host): each fails that case, or
// the run when it came after its case (CheckedChildren.cpp). Null outside the checker, and in a
// program that a test program started, whose reports go where that one reads them.
::testing::TestEventListener* checkedChildrenReports();

}  // namespace testsupport
