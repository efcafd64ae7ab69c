#pragma once
// What a test program does under the address checker (scripts/test --asan); nothing elsewhere.
#include <qglobal.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

// Tells the checker, as each block is allocated, the leaks it leaves to a library that no line
// of scripts/asan.supp can name alone (LeakRules.cpp). Done at the program's start.
void installLeakRules();

// First thing in main. Mesa's driver is unloaded when the last display closes, and with it the
// static data that holds what the driver allocated: the leak checker would take those blocks for
// lost, in a module it can no longer name. scripts/test names the driver (ECS_ASAN_PRELOAD): the
// program starts itself again with it preloaded, so it stays to the end, and what the program
// starts (the demo host) inherits it.
inline void prepareForAddressChecker([[maybe_unused]] char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    installLeakRules();
    const char* wanted = std::getenv("ECS_ASAN_PRELOAD");
    if (!wanted || !*wanted)
        return;
    const std::string now = qEnvironmentVariable("LD_PRELOAD").toStdString();
    const std::string mine = std::string(wanted) + ":";
    if (now.rfind(mine, 0) == 0)
        return;
    setenv("LD_PRELOAD", (mine + now).c_str(), 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cannot start again with %s preloaded: %s\n", wanted, std::strerror(errno));
    setenv("LD_PRELOAD", now.c_str(), 1);
#endif
}

}  // namespace testsupport
