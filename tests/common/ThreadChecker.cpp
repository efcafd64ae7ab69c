// Under the thread checker: how a test program starts, and which reports it leaves to Mesa.
#include "common/ThreadChecker.h"

#if defined(__SANITIZE_THREAD__)
#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// The checker's report API, which its runtime exports without a header.
extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stacks, int* accesses,
                           int* locations, int* mutexes, int* threads, int* uniqueThreads, void** sleepTrace,
                           unsigned long traceSize);
int __tsan_get_report_mop(void* report, unsigned long index, int* thread, void** address, int* size, int* write,
                          int* atomic, void** trace, unsigned long traceSize);
int __tsan_get_report_loc(void* report, unsigned long index, const char** type, void** address, unsigned long* start,
                          unsigned long* size, int* thread, int* fd, int* suppressable, void** trace,
                          unsigned long traceSize);
}

namespace {

// Mesa's software renderer shares its screen and the shared contexts' state among the windows'
// render threads, and hands them over with atomics and locks of its own that the checker cannot
// see: a render thread frees a block or destroys a lock that another one used last. A race both of
// whose accesses Mesa made, on a block Mesa allocated or frees or a global of its own, is Mesa's
// alone. An access of ours, or memory of ours that Mesa reads or writes for us (an upload, a
// read-back), keeps the race reported. This runs inside the checker's report: no checked access,
// no call that the checker intercepts.
constexpr unsigned long kFrames = 16;
// Set at start: the checker's own library, and its free(), which comes before the C library's.
const void* checkerRuntime = nullptr;
const void* checkersFree = nullptr;

__attribute__((no_sanitize("thread"))) bool isMesa(const void* address)
{
    static constexpr char kModule[] = "/swrast_dri.so";
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    const char* end = info.dli_fname;
    while (*end)
        ++end;
    const unsigned long length = static_cast<unsigned long>(end - info.dli_fname);
    if (length < sizeof kModule - 1)
        return false;
    for (unsigned long i = 0; i < sizeof kModule - 1; ++i)
        if (info.dli_fname[length - (sizeof kModule - 1) + i] != kModule[i])
            return false;
    return true;
}

// Whether the code that made an access or an allocation, the first frame outside the checker's
// runtime (its interceptor of a copy, a free or a lock comes first), is Mesa's.
__attribute__((no_sanitize("thread"))) bool madeByMesa(void* const* trace)
{
    for (unsigned long i = 0; i < kFrames && trace[i]; ++i) {
        Dl_info info{};
        if (dladdr(trace[i], &info) && info.dli_fbase == checkerRuntime)
            continue;
        return isMesa(trace[i]);
    }
    return false;
}

// Whether the access is free() called by Mesa: the block is Mesa's, though the checker no longer
// knows who allocated it.
__attribute__((no_sanitize("thread"))) bool freedByMesa(void* const* trace)
{
    Dl_info info{};
    return trace[0] && dladdr(trace[0], &info) && info.dli_saddr == checkersFree && madeByMesa(trace);
}

__attribute__((no_sanitize("thread"))) bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

__attribute__((no_sanitize("thread"))) bool mesasOwnRace(void* report)
{
    const char* description = nullptr;
    int count = 0, stacks = 0, accesses = 0, locations = 0, mutexes = 0, threads = 0, uniqueThreads = 0;
    void* sleepTrace[1] = {};
    if (!checkerRuntime || !checkersFree ||
        !__tsan_get_report_data(report, &description, &count, &stacks, &accesses, &locations, &mutexes, &threads,
                                &uniqueThreads, sleepTrace, 1) ||
        !description || !sameText(description, "data-race") || accesses < 2)
        return false;
    bool freed = false;
    for (int i = 0; i < accesses; ++i) {
        void* trace[kFrames] = {};
        int thread = 0, size = 0, write = 0, atomic = 0;
        void* address = nullptr;
        if (!__tsan_get_report_mop(report, static_cast<unsigned long>(i), &thread, &address, &size, &write, &atomic,
                                   trace, kFrames) ||
            !madeByMesa(trace))
            return false;
        freed = freed || freedByMesa(trace);
    }
    if (locations < 1)
        return freed;
    const char* type = nullptr;
    void* address = nullptr;
    unsigned long start = 0, size = 0;
    int thread = 0, fd = 0, suppressable = 0;
    void* trace[kFrames] = {};
    if (!__tsan_get_report_loc(report, 0, &type, &address, &start, &size, &thread, &fd, &suppressable, trace,
                               kFrames) ||
        !type)
        return false;
    if (sameText(type, "heap"))
        return madeByMesa(trace);
    return sameText(type, "global") && isMesa(address);
}

}  // namespace

// The checker's runtime asks this of each report, after its suppressions (tsan.supp); true drops it.
namespace __tsan {
struct ReportDesc;
__attribute__((no_sanitize("thread"))) bool OnReport(const ReportDesc* report, bool suppressed)
{
    if (suppressed)
        return true;
    if (!mesasOwnRace(const_cast<ReportDesc*>(report)))
        return false;
    // Said, as the run's own suppressions are counted; written past the checker's write().
    static constexpr char kNote[] = "ThreadSanitizer: a race of Mesa's renderer with itself, left to it "
                                    "(tests/common/ThreadChecker.cpp)\n";
    syscall(SYS_write, 2, kNote, sizeof kNote - 1);
    return true;
}
}  // namespace __tsan

namespace testsupport {

// With TZ unset, the C library reads the zone again on each local time, freeing its copy behind a
// lock the checker cannot see; the machine's own zone, named, reads the same. The web engine
// composes in software: its GPU thread would drive Mesa's GL beside Qt's render thread, through
// locks of Mesa's and X's the checker sees only in part.
void prepareForThreadChecker(char** argv)
{
    // scripts/test names the libraries to load at start, so that their thread-local storage is
    // not on the heap (ECS_TSAN_PRELOAD): the program starts itself again with them preloaded,
    // and what it starts in turn starts plain.
    if (const char* wanted = std::getenv("ECS_TSAN_PRELOAD"); wanted && *wanted) {
        const std::string now = qEnvironmentVariable("LD_PRELOAD").toStdString();
        const std::string mine = std::string(wanted) + ":";
        if (now.rfind(mine, 0) == 0) {
            // Started again: what was preloaded before goes on to what this program starts.
            setenv("LD_PRELOAD", now.substr(mine.size()).c_str(), 1);
        } else {
            setenv("LD_PRELOAD", (mine + now).c_str(), 1);
            execv("/proc/self/exe", argv);
            fprintf(stderr, "cannot start again with %s preloaded: %s\n", wanted, std::strerror(errno));
            setenv("LD_PRELOAD", now.c_str(), 1);
        }
    }
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QTimeZone::systemTimeZoneId());
    tzset();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (Dl_info info{}; dladdr(reinterpret_cast<const void*>(&__tsan_get_report_data), &info))
        checkerRuntime = info.dli_fbase;
    checkersFree = reinterpret_cast<const void*>(&std::free);
}

}  // namespace testsupport

#else

namespace testsupport {

void prepareForThreadChecker(char**) {}

}  // namespace testsupport

#endif
