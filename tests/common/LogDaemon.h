#pragma once
// The system log's daemon as the module meets it: a datagram socket at a path of the test's
// (SystemPaths::systemLogSocket). One that reads nothing is full after a few lines (`fill`): a
// blocking send to it then waits until it reads again. `readAfter` starts it reading on a thread
// of its own after a while, so that a caller held by it is let go and the case can end.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/HungListener.h"

namespace testsupport {

class LogDaemon
{
public:
    // What `fill` sends, left out of `lines`.
    static constexpr const char* kFiller = "filler";

    explicit LogDaemon(const QString& path) : m_path(path)
    {
        QFile::remove(path);
        sockaddr_un address{};
        if (!socketAddress(path, &address))
            return;
        m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~LogDaemon()
    {
        stopReading();
        if (m_socket >= 0)
            ::close(m_socket);
        if (m_filler >= 0)
            ::close(m_filler);
        QFile::remove(m_path);
    }
    LogDaemon(const LogDaemon&) = delete;
    LogDaemon& operator=(const LogDaemon&) = delete;

    bool listening() const { return m_socket >= 0; }

    // Sends lines of its own until its queue takes no more; false when it never filled.
    bool fill()
    {
        sockaddr_un address{};
        if (!socketAddress(m_path, &address))
            return false;
        m_filler = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return false;
        for (int sent = 0; sent < 100000; ++sent) {
            if (::send(m_filler, kFiller, std::strlen(kFiller), MSG_NOSIGNAL) < 0)
                return errno == EAGAIN;
        }
        return false;
    }

    // Reads every line from `afterMs` on (a window a caller held meanwhile shows as its hold),
    // or from `now()` on, whichever comes first, until it is destroyed.
    void readAfter(int afterMs)
    {
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        m_reading = std::thread([this, afterMs] {
            pollfd early{m_wake, POLLIN, 0};
            ::poll(&early, 1, afterMs);
            uint64_t drained = 0;
            if (early.revents & POLLIN) {
                [[maybe_unused]] const ssize_t got = ::read(m_wake, &drained, sizeof drained);
            }
            for (;;) {
                pollfd watched[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
                if (::poll(watched, 2, 100) < 0 && errno != EINTR)
                    return;
                if (watched[1].revents & POLLIN) {
                    [[maybe_unused]] const ssize_t got = ::read(m_wake, &drained, sizeof drained);
                }
                if (watched[0].revents & POLLIN) {
                    char datagram[65536];
                    const ssize_t got = ::recv(m_socket, datagram, sizeof datagram, MSG_DONTWAIT);
                    if (got >= 0 && std::string(datagram, size_t(got)) != kFiller) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_lines.emplace_back(datagram, size_t(got));
                    }
                    continue;
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping)
                    return;
            }
        });
    }
    // Reads from now on.
    void now()
    {
        const uint64_t one = 1;
        if (m_wake >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        }
    }

    // The lines read so far, but the filler's.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void stopReading()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        now();
        if (m_reading.joinable())
            m_reading.join();
        if (m_wake >= 0)
            ::close(m_wake);
    }

    const QString m_path;
    int m_socket = -1;
    int m_filler = -1;
    int m_wake = -1;
    std::thread m_reading;
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    std::vector<std::string> m_lines;
};

}  // namespace testsupport
