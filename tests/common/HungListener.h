#pragma once
// A bus daemon that hangs, as its clients see it: a Unix socket at the daemon's path that takes
// every connection and never answers (HungListener), or one that never takes a connection and
// whose accept queue is full (FullListener), as a hung daemon's is after some thousand attempts.
// Each replaces the socket file; the connections end with it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/TestSupport.h"

namespace testsupport {

// The address of the socket file `path`; false when the path is too long for one.
inline bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A socket listening at `path`, what was there removed, with room for `backlog` connections
// waiting to be taken (`flags`: SOCK_NONBLOCK); -1 when none could be made.
inline int listenAt(const QString& path, int backlog, int flags = 0)
{
    QFile::remove(path);
    sockaddr_un address{};
    if (!socketAddress(path, &address))
        return -1;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (listening < 0)
        return -1;
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listening, backlog) != 0) {
        ::close(listening);
        return -1;
    }
    return listening;
}

class HungListener
{
public:
    explicit HungListener(const QString& path) : m_path(path)
    {
        m_socket = listenAt(path, SOMAXCONN);
        if (m_socket < 0)
            return;
        m_taking = std::thread([this] {
            while (!m_ending) {
                // Looks up now and then to see whether it is to end.
                pollfd waiting{m_socket, POLLIN, 0};
                if (::poll(&waiting, 1, 100) <= 0)
                    continue;
                const int taken = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (taken >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_taken.push_back(taken);
                }
            }
        });
    }
    ~HungListener()
    {
        m_ending = true;
        if (m_taking.joinable())
            m_taking.join();
        for (const int taken : m_taken)
            ::close(taken);
        close();
        QFile::remove(m_path);
    }
    HungListener(const HungListener&) = delete;
    HungListener& operator=(const HungListener&) = delete;

    bool listening() const { return m_socket >= 0; }
    // Connections taken so far.
    size_t taken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken.size();
    }

private:
    void close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    const QString m_path;
    int m_socket = -1;
    std::atomic<bool> m_ending{false};
    std::thread m_taking;
    mutable std::mutex m_mutex;
    std::vector<int> m_taken;
};

// listen(0) and never accept: the kernel queues one connection, then refuses the next at once
// (EAGAIN) to a non-blocking connect and holds a blocking one for good. Filled on making.
class FullListener
{
public:
    explicit FullListener(const QString& path) : m_path(path)
    {
        m_socket = listenAt(path, 0);
        sockaddr_un address{};
        if (m_socket < 0 || !socketAddress(path, &address))
            return;
        for (int tries = 0; tries < 64 && !m_full; ++tries) {
            const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (waiting < 0)
                break;
            if (::connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                m_waiting.push_back(waiting);
                continue;
            }
            m_full = errno == EAGAIN;
            ::close(waiting);
        }
    }
    ~FullListener()
    {
        closeAll();
        QFile::remove(m_path);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    // Listening, with its queue full.
    bool full() const { return m_socket >= 0 && m_full; }

private:
    void closeAll()
    {
        for (const int waiting : m_waiting)
            ::close(waiting);
        m_waiting.clear();
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    const QString m_path;
    int m_socket = -1;
    bool m_full = false;
    std::vector<int> m_waiting;
};

// A print server that takes every connection and never answers, where Qt's print support looks
// for one (libcups reads CUPS_SERVER at each thread's first use). It lets go of its connections
// when the case lets go of it, or after ten seconds, so that an end that waits for it shows as
// one that took that long rather than holding the case.
class HungPrintServer
{
public:
    explicit HungPrintServer(const QString& path) : m_listener(std::make_unique<HungListener>(path))
    {
        qputenv("CUPS_SERVER", QFile::encodeName(path));
        m_letting = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_letGo.wait_for(lock, std::chrono::milliseconds(testsupport::scaled(10000)), [this] { return m_free; });
            m_askedBefore = m_listener->taken() > 0;
            m_listener.reset();
        });
    }
    ~HungPrintServer()
    {
        letGo();
        m_letting.join();
        qunsetenv("CUPS_SERVER");
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free = true;
        m_letGo.notify_all();
    }
    // Whether anything connected to it, before or after it let go.
    bool asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listener ? m_listener->taken() > 0 : m_askedBefore;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_letGo;
    bool m_free = false;
    bool m_askedBefore = false;
    std::unique_ptr<HungListener> m_listener;
    std::thread m_letting;
};

}  // namespace testsupport
