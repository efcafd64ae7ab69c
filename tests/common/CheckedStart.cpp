// Linked, under the thread checker, into a program of ours that a test starts (the demo host): it
// starts as a test program does (tests/common/ThreadChecker.cpp), before anything of its own runs.
#include "common/ThreadChecker.h"

// glibc hands the program's constructors its arguments.
__attribute__((constructor)) static void startChecked(int, char** argv, char**)
{
    testsupport::prepareForThreadChecker(argv);
}
