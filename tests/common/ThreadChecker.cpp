// Under the thread checker: how a test program starts, and which reports it leaves to Mesa and to
// the web engine.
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
int __tsan_get_report_thread(void* report, unsigned long index, int* thread, unsigned long long* osId, int* running,
                             const char** name, int* parentThread, void** trace, unsigned long traceSize);
}

namespace {

// What a test program reads of a report to leave it to a library that races with itself. This
// runs inside the checker's report: no checked access, no call that the checker intercepts.
// Room for every frame a report keeps of a stack: a trace that fills it may be cut short, and the
// web engine's rule then keeps the report.
constexpr unsigned long kFrames = 256;
// Set at start: the checker's own library, and its free(), which comes before the C library's.
const void* checkerRuntime = nullptr;
const void* checkersFree = nullptr;

__attribute__((no_sanitize("thread"))) bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

__attribute__((no_sanitize("thread"))) bool startsWith(const char* text, const char* start)
{
    for (; *start; ++start, ++text)
        if (*text != *start)
            return false;
    return true;
}

__attribute__((no_sanitize("thread"))) bool endsWith(const char* text, const char* end)
{
    const char* textEnd = text;
    while (*textEnd)
        ++textEnd;
    const char* endEnd = end;
    while (*endEnd)
        ++endEnd;
    if (textEnd - text < endEnd - end)
        return false;
    return sameText(textEnd - (endEnd - end), end);
}

// The file of the module that holds the code or data at `address`, or null.
__attribute__((no_sanitize("thread"))) const char* moduleOf(const void* address, const void** base = nullptr)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    if (base)
        *base = info.dli_fbase;
    return info.dli_fname;
}

__attribute__((no_sanitize("thread"))) bool inModule(const void* address, const char* fileEnd)
{
    const char* file = moduleOf(address);
    return file && endsWith(file, fileEnd);
}

__attribute__((no_sanitize("thread"))) bool inChecker(const void* address)
{
    const void* base = nullptr;
    return moduleOf(address, &base) && base == checkerRuntime;
}

// A library the system installed (Debian's library folders). Everything else, the test program,
// a library of the build, code that no module holds, counts as ours.
__attribute__((no_sanitize("thread"))) bool inSystemLibrary(const void* address)
{
    const char* file = moduleOf(address);
    return file && (startsWith(file, "/usr/lib/") || startsWith(file, "/lib/") || startsWith(file, "/lib64/") ||
                    startsWith(file, "/usr/lib64/"));
}

__attribute__((no_sanitize("thread"))) unsigned long frameCount(void* const* trace)
{
    unsigned long count = 0;
    while (count < kFrames && trace[count])
        ++count;
    return count;
}

// The first frame outside the checker's runtime (its interceptor of a copy, a free or a lock
// comes first), and also outside the C++ library's when `pastLibstdcxx` (a string's copy that
// allocates): the code that made the access or the allocation. Null when there is none.
__attribute__((no_sanitize("thread"))) const void* maker(void* const* trace, bool pastLibstdcxx = false)
{
    for (unsigned long i = 0; i < kFrames && trace[i]; ++i) {
        if (inChecker(trace[i]) || (pastLibstdcxx && inModule(trace[i], "/libstdc++.so.6")))
            continue;
        return trace[i];
    }
    return nullptr;
}

struct Report
{
    void* report = nullptr;
    int accesses = 0, locations = 0, threads = 0;
};

// A data race's report with two accesses at least, or false.
__attribute__((no_sanitize("thread"))) bool readDataRace(void* report, Report& out)
{
    const char* description = nullptr;
    int count = 0, stacks = 0, mutexes = 0, uniqueThreads = 0;
    void* sleepTrace[1] = {};
    out.report = report;
    return checkerRuntime && checkersFree &&
           __tsan_get_report_data(report, &description, &count, &stacks, &out.accesses, &out.locations, &mutexes,
                                  &out.threads, &uniqueThreads, sleepTrace, 1) &&
           description && sameText(description, "data-race") && out.accesses >= 2;
}

struct Access
{
    int thread = 0;
    void* trace[kFrames] = {};
};

__attribute__((no_sanitize("thread"))) bool readAccess(const Report& report, int index, Access& out)
{
    int size = 0, write = 0, atomic = 0;
    void* address = nullptr;
    return __tsan_get_report_mop(report.report, static_cast<unsigned long>(index), &out.thread, &address, &size, &write,
                                 &atomic, out.trace, kFrames);
}

struct Location
{
    const char* type = nullptr;
    void* address = nullptr;
    int thread = 0;
    void* trace[kFrames] = {};
};

__attribute__((no_sanitize("thread"))) bool readLocation(const Report& report, Location& out)
{
    unsigned long start = 0, size = 0;
    int fd = 0, suppressable = 0;
    return report.locations >= 1 &&
           __tsan_get_report_loc(report.report, 0, &out.type, &out.address, &start, &size, &out.thread, &fd,
                                 &suppressable, out.trace, kFrames) &&
           out.type;
}

// Mesa's software renderer shares its screen and the shared contexts' state among the windows'
// render threads, and hands them over with atomics and locks of its own that the checker cannot
// see: a render thread frees a block or destroys a lock that another one used last. A race both of
// whose accesses Mesa made, on a block Mesa allocated or frees or a global of its own, is Mesa's
// alone. An access of ours, or memory of ours that Mesa reads or writes for us (an upload, a
// read-back), keeps the race reported.
__attribute__((no_sanitize("thread"))) bool madeByMesa(void* const* trace)
{
    return inModule(maker(trace), "/swrast_dri.so");
}

// Whether the access is free() called by Mesa: the block is Mesa's, though the checker no longer
// knows who allocated it.
__attribute__((no_sanitize("thread"))) bool freedByMesa(void* const* trace)
{
    Dl_info info{};
    return trace[0] && dladdr(trace[0], &info) && info.dli_saddr == checkersFree && madeByMesa(trace);
}

__attribute__((no_sanitize("thread"))) bool mesasOwnRace(void* raw)
{
    Report report;
    if (!readDataRace(raw, report))
        return false;
    bool freed = false;
    for (int i = 0; i < report.accesses; ++i) {
        Access access;
        if (!readAccess(report, i, access) || !madeByMesa(access.trace))
            return false;
        freed = freed || freedByMesa(access.trace);
    }
    if (report.locations < 1)
        return freed;
    Location location;
    if (!readLocation(report, location))
        return false;
    if (sameText(location.type, "heap"))
        return madeByMesa(location.trace);
    return sameText(location.type, "global") && inModule(location.address, "/swrast_dri.so");
}

// The web engine (Chromium inside Qt) runs its browser side in this process on threads it starts
// itself, and hands strings and blocks between them with atomics and locks of its own, which the
// checker cannot see as it is not built with it. It races with itself in what it copies through
// the C++ library or reads through fontconfig. No code of ours runs on its threads: the pages
// are QML (a WebEngineView whose handlers and runJavaScript's callbacks run on the GUI thread),
// and nothing of ours is handed to the engine to be called back on its own threads (no request
// interceptor or cookie filter; scheme handlers are called on the GUI thread). Code of ours is
// built with the checker, so every function of ours on a thread's stack is a frame of the stack
// the report keeps, and its memory is allocated by a frame of ours. A race is left to the engine
// only when both accessing threads are the engine's, no frame of either access is ours, and its
// memory is the engine's: a block that the engine's code allocated (on the GUI thread too, where
// the frames further out are only the callers that drove the engine, a click or a test's body),
// or one allocated on an engine's thread with no frame of ours, or a global of a library. Should
// code of ours ever run there, its race is still reported: its frame is on the stack
// (RaceCanary's web engine cases).
constexpr char kWebEngine[] = "/libQt5WebEngineCore.so.5";

__attribute__((no_sanitize("thread"))) bool systemLibrariesOnly(void* const* trace)
{
    const unsigned long frames = frameCount(trace);
    if (frames == 0 || frames == kFrames)
        return false;
    for (unsigned long i = 0; i < frames; ++i)
        if (!inSystemLibrary(trace[i]))
            return false;
    return true;
}

// A thread that the web engine started (the first frame of its start past the checker's
// interceptor is the engine's), or that such a thread started. The main thread has no start.
__attribute__((no_sanitize("thread"))) bool enginesThread(const Report& report, int thread, int depth = 0)
{
    if (depth > 8)
        return false;
    for (int i = 0; i < report.threads; ++i) {
        int tid = 0, running = 0, parent = 0;
        unsigned long long osId = 0;
        const char* name = nullptr;
        void* trace[kFrames] = {};
        if (!__tsan_get_report_thread(report.report, static_cast<unsigned long>(i), &tid, &osId, &running, &name,
                                      &parent, trace, kFrames) ||
            tid != thread)
            continue;
        if (tid == 0)
            return false;
        return inModule(maker(trace), kWebEngine) || (parent != tid && enginesThread(report, parent, depth + 1));
    }
    return false;
}

__attribute__((no_sanitize("thread"))) bool enginesOwnRace(void* raw)
{
    Report report;
    if (!readDataRace(raw, report))
        return false;
    for (int i = 0; i < report.accesses; ++i) {
        Access access;
        if (!readAccess(report, i, access) || !enginesThread(report, access.thread) ||
            !systemLibrariesOnly(access.trace))
            return false;
    }
    Location location;
    if (!readLocation(report, location))
        return false;
    if (sameText(location.type, "heap"))
        return inModule(maker(location.trace, true), kWebEngine) ||
               (enginesThread(report, location.thread) && systemLibrariesOnly(location.trace));
    return sameText(location.type, "global") && inSystemLibrary(location.address);
}

// The web engine leaves a thread it started ended and unjoined at exit. Such a leak is left to it
// only where the engine's own code started the thread (the first frame of the start past the
// checker's interceptor): a thread that code of ours started, on the engine's thread too, stays
// reported (RaceCanary.ThreadLeftUnjoinedOnEngineThread).
__attribute__((no_sanitize("thread"))) bool enginesUnjoinedThread(void* raw)
{
    const char* description = nullptr;
    int count = 0, stacks = 0, accesses = 0, locations = 0, mutexes = 0, threads = 0, uniqueThreads = 0;
    void* sleepTrace[1] = {};
    if (!checkerRuntime ||
        !__tsan_get_report_data(raw, &description, &count, &stacks, &accesses, &locations, &mutexes, &threads,
                                &uniqueThreads, sleepTrace, 1) ||
        !description || !sameText(description, "thread-leak") || threads < 1)
        return false;
    for (int i = 0; i < threads; ++i) {
        int tid = 0, running = 0, parent = 0;
        unsigned long long osId = 0;
        const char* name = nullptr;
        void* trace[kFrames] = {};
        if (!__tsan_get_report_thread(raw, static_cast<unsigned long>(i), &tid, &osId, &running, &name, &parent, trace,
                                      kFrames) ||
            !inModule(maker(trace), kWebEngine))
            return false;
    }
    return true;
}

}  // namespace

// The checker's runtime asks this of each report, after its suppressions (tsan.supp); true drops it.
namespace __tsan {
struct ReportDesc;
__attribute__((no_sanitize("thread"))) bool OnReport(const ReportDesc* report, bool suppressed)
{
    if (suppressed)
        return true;
    void* raw = const_cast<ReportDesc*>(report);
    // Said, as the run's own suppressions are counted; written past the checker's write().
    if (mesasOwnRace(raw)) {
        static constexpr char kNote[] = "ThreadSanitizer: a race of Mesa's renderer with itself, left to it "
                                        "(tests/common/ThreadChecker.cpp)\n";
        syscall(SYS_write, 2, kNote, sizeof kNote - 1);
        return true;
    }
    if (enginesUnjoinedThread(raw)) {
        static constexpr char kNote[] = "ThreadSanitizer: a thread the web engine started and left unjoined, left to "
                                        "it (tests/common/ThreadChecker.cpp)\n";
        syscall(SYS_write, 2, kNote, sizeof kNote - 1);
        return true;
    }
    if (enginesOwnRace(raw)) {
        static constexpr char kNote[] = "ThreadSanitizer: a race of the web engine with itself, left to it "
                                        "(tests/common/ThreadChecker.cpp)\n";
        syscall(SYS_write, 2, kNote, sizeof kNote - 1);
        return true;
    }
    return false;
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
