#include "EndRequests.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace host::endrequests {

namespace {

int g_requestPipe[2] = {-1, -1};
// When the last request came, on the monotonic clock.
std::atomic<long long> g_requestAtMs{0};
std::atomic<bool> g_handedOver{false};

// Paths an early end removes; a slot is written whole before the count takes it in.
constexpr int kLeftBehindSlots = 4;
constexpr size_t kPathBytes = 4096;
char g_leftBehind[kLeftBehindSlots][kPathBytes];
std::atomic<int> g_leftBehindCount{0};

long long requestClockMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void say(const char* text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Only what a signal handler may call.
[[noreturn]] void endEarly(int signal)
{
    say(signal == SIGINT ? "ecs-host: interrupted before the application was up: ended, nothing was started\n"
                         : "ecs-host: terminated before the application was up: ended, nothing was started\n");
    for (int i = g_leftBehindCount.load() - 1; i >= 0; --i) {
        if (::unlink(g_leftBehind[i]) != 0)
            ::rmdir(g_leftBehind[i]);
    }
    ::_exit(0);
}

void onRequest(int signal)
{
    const int saved = errno;
    g_requestAtMs = requestClockMs();
    if (!g_handedOver.load())
        endEarly(signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_requestPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void install()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_requestPipe) != 0)
        g_requestPipe[0] = g_requestPipe[1] = -1;
    struct sigaction action
    {
    };
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    // Both at once would end twice.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void removeOnEarlyEnd(const QByteArray& path)
{
    const int slot = g_leftBehindCount.load();
    if (slot >= kLeftBehindSlots || size_t(path.size()) >= kPathBytes)
        return;
    std::memcpy(g_leftBehind[slot], path.constData(), size_t(path.size()));
    g_leftBehind[slot][path.size()] = '\0';
    g_leftBehindCount = slot + 1;
}

void handOver(QCoreApplication& app, std::function<void(long long lateMs)> quit)
{
    // Without the pair a request could not reach the loop: it still ends the process at once.
    if (g_requestPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_requestPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_requestPipe[0], &byte, 1);
        quit(requestClockMs() - g_requestAtMs);
    });
    g_handedOver = true;
}

}  // namespace host::endrequests
