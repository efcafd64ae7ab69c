#include "core/utils/SystemLog.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <QFile>
#include <QString>

#include "core/Log.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs::systemLog {

namespace {

// Lines waiting for the daemon; past this, newer lines are counted lost and told once it takes
// lines again. A sensor switched on or off writes one.
constexpr size_t kWaitingLines = 256;

// The daemon's socket, reached without ever waiting on it: syslog(3) sends on a blocking socket
// under a lock of its own, so a daemon that stops reading would hold whichever thread logs (the
// window's, at a sensor's switch) and every thread after it. Lines wait in a bounded queue and a
// thread of their own sends them as the socket takes them.
class LogWriter
{
public:
    static LogWriter& instance()
    {
        static LogWriter writer;
        return writer;
    }

    void post(int priority, std::string line)
    {
        bool firstLost = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping)
                return;
            if (m_waiting.size() < kWaitingLines) {
                m_waiting.push_back({priority, std::move(line), std::time(nullptr)});
            } else {
                ++m_lost;
                firstLost = !m_losing;
                m_losing = true;
            }
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        if (firstLost)
            LOG_W << "the system log takes no lines: " << kWaitingLines << " wait, the next are lost until it does";
        wake();
    }

    ~LogWriter()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable())
            m_thread.join();
        const size_t unwritten = m_waiting.size() + m_lost - m_toldLost;
        if (unwritten > 0)
            LOG_W << unwritten << " system-log lines were not written by the end";
        closeSocket();
        if (m_wake >= 0)
            ::close(m_wake);
    }

    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

private:
    struct Line
    {
        int priority;
        std::string text;
        std::time_t at;
    };

    LogWriter() : m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        // The writer's thread reads both; made first, they outlive the writer at the end.
        SystemPaths::current();
        korvel::logger::LOG::logger();
    }

    void wake()
    {
        if (m_wake < 0)
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }

    // Waits for the wake or, with `socket`, for room there; false once the writer stops.
    bool waitFor(int socket)
    {
        pollfd watched[2] = {{m_wake, POLLIN, 0}, {socket, POLLOUT, 0}};
        const nfds_t count = socket >= 0 ? 2 : 1;
        // Without a wake the stop is looked for now and then.
        while (::poll(watched, count, m_wake >= 0 ? -1 : 100) < 0 && errno == EINTR) {}
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t got = ::read(m_wake, &drained, sizeof drained);
        std::lock_guard<std::mutex> lock(m_lock);
        return !m_stopping;
    }

    enum class Sent { Written, Lost, Stopping };

    void run()
    {
        pthread_setname_np(pthread_self(), "System log");
        for (;;) {
            Line line;
            size_t untold = 0;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_stopping)
                    return;
                if (m_waiting.empty()) {
                    lock.unlock();
                    if (!waitFor(-1))
                        return;
                    continue;
                }
                line = m_waiting.front();
                untold = m_lost - m_toldLost;
            }
            // The loss is told before the next line, once the daemon takes lines again.
            Sent sent = untold == 0
                            ? Sent::Written
                            : send({LOG_WARNING, std::to_string(untold) + " system-log lines lost: the log took none",
                                    std::time(nullptr)});
            if (sent == Sent::Written) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_toldLost += untold;
            }
            if (sent == Sent::Written)
                sent = send(line);
            if (sent == Sent::Stopping)
                return;
            bool firstLost = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_waiting.pop_front();
                if (sent == Sent::Lost) {
                    ++m_lost;
                    firstLost = !m_losing;
                }
                m_losing = sent == Sent::Lost;
            }
            if (firstLost)
                LOG_W << "the system log at " << SystemPaths::current().systemLogSocket
                      << " takes no lines: they are lost until it does";
        }
    }

    Sent send(const Line& line)
    {
        const std::string datagram = formatted(line);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connectSocket())
                return Sent::Lost;
            for (;;) {
                if (::send(m_socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
                    return Sent::Written;
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    break;
                if (!waitFor(m_socket))
                    return Sent::Stopping;
            }
            // The daemon went (restarted, its socket replaced): once more on a new connection.
            closeSocket();
        }
        return Sent::Lost;
    }

    bool connectSocket()
    {
        const QByteArray path = QFile::encodeName(SystemPaths::current().systemLogSocket);
        if (m_socket >= 0 && path == m_path)
            return true;
        closeSocket();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return false;
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            closeSocket();
            return false;
        }
        m_path = path;
        return true;
    }

    void closeSocket()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        m_path.clear();
    }

    // As syslog(3) writes it without openlog(3): "<priority>Mmm dd hh:mm:ss program[pid]: line".
    static std::string formatted(const Line& line)
    {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm local{};
        ::localtime_r(&line.at, &local);
        const int priority = (line.priority & LOG_FACMASK) ? line.priority : (line.priority | LOG_USER);
        char head[64];
        std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", priority, months[local.tm_mon % 12],
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        return std::string(head) + program_invocation_short_name + "[" + std::to_string(::getpid()) + "]: " + line.text;
    }

    std::mutex m_lock;
    std::deque<Line> m_waiting;
    // Lines lost so far, and how many of them the log has been told of.
    size_t m_lost = 0;
    size_t m_toldLost = 0;
    // Since the last line lost, none was written: the loss is warned of once.
    bool m_losing = false;
    bool m_stopping = false;
    std::thread m_thread;
    const int m_wake;
    // The writer's thread's own.
    int m_socket = -1;
    QByteArray m_path;
};

struct State
{
    std::mutex lock;
    Sink sink;
};
State& state()
{
    static State instance;
    return instance;
}

}  // namespace

void write(int priority, const std::string& line)
{
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(state().lock);
        sink = state().sink;
    }
    if (sink)
        sink(priority, line);
    else
        LogWriter::instance().post(priority, line);
}

Sink setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(state().lock);
    return std::exchange(state().sink, std::move(sink));
}

void applyEnvironment()
{
    if (qEnvironmentVariable(kVariable) != QLatin1String("stderr"))
        return;
    setSink([](int, const std::string& line) { std::fprintf(stderr, "system log: %s\n", line.c_str()); });
}

}  // namespace korvel::ecs::systemLog
