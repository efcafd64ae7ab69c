#pragma once
// A bus daemon as its clients meet it when it misbehaves at a chosen step: a Unix socket at the
// path the clients are given, in front of a real daemon's socket, relaying every connection both
// ways. For one process's connections (told apart by SO_PEERCRED) it stops the daemon (SIGSTOP)
// when the n-th of them arrives, once that connection's AUTH line has gone to the daemon, as its
// BEGIN goes, when the daemon's answer to its Hello comes (which then never reaches it), as its
// first AddMatch goes, half-way through the daemon's answer to its first call after Hello (the
// rest never comes), or once Hello's answer has been passed on (a daemon that takes what it is
// sent, while its socket has room, and answers nothing more); or it holds each answer of the daemon for a while before passing it on, a daemon
// that answers late. The daemon is continued, and every connection closed, when the proxy goes.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/HungListener.h"

namespace testsupport {

class BusProxy
{
public:
    enum class Stop {
        Never,
        AtConnect,
        AfterAuth,
        AtBegin,
        BeforeHelloReply,
        AtFirstAddMatch,
        MidCall,
        AfterHelloReply
    };

    struct Options
    {
        QString path;
        QString daemonPath;
        qint64 daemonPid = 0;
        Stop stop = Stop::Never;
        // Which connection of the client (from 1) the daemon is stopped at.
        int connection = 1;
        // How long each answer of the daemon is held.
        int delayMs = 0;
    };

    explicit BusProxy(Options options) : m_options(std::move(options))
    {
        m_listener = listenAt(m_options.path, SOMAXCONN, SOCK_NONBLOCK);
        if (m_listener < 0)
            return;
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_thread = std::thread([this] { run(); });
    }
    ~BusProxy()
    {
        m_ending = true;
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_stopped && m_options.daemonPid > 0)
            ::kill(pid_t(m_options.daemonPid), SIGCONT);
        for (auto& pair : m_pairs) {
            closeFd(pair->client);
            closeFd(pair->daemon);
        }
        closeFd(m_listener);
        closeFd(m_wake);
        QFile::remove(m_options.path);
    }
    BusProxy(const BusProxy&) = delete;
    BusProxy& operator=(const BusProxy&) = delete;

    bool listening() const { return m_listener >= 0; }
    // The process whose connections are counted; until it is named, none are.
    void setClient(qint64 pid) { m_client = pid; }
    // The daemon was stopped by the proxy.
    bool stopped() const { return m_stopped; }
    // The client's connections so far.
    int connections() const { return m_counted; }

private:
    using ProxyClock = std::chrono::steady_clock;

    struct Pair
    {
        int client = -1;
        int daemon = -1;
        bool watched = false;
        // What the client sent before its BEGIN, looked through for its lines.
        std::string lines;
        bool authSent = false;
        bool begun = false;
        bool replyHeld = false;
        // Hello's answer went on; then the client's first call after it.
        bool helloAnswered = false;
        bool called = false;
        std::string toDaemon;
        // The daemon's answers and when each may go.
        std::deque<std::pair<ProxyClock::time_point, std::string>> toClient;
    };

    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void stopDaemon()
    {
        if (!m_stopped && m_options.daemonPid > 0 && ::kill(pid_t(m_options.daemonPid), SIGSTOP) == 0)
            m_stopped = true;
    }

    void accept()
    {
        for (;;) {
            const int taken = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (taken < 0)
                return;
            auto pair = std::make_unique<Pair>();
            pair->client = taken;
            ucred credentials{};
            socklen_t size = sizeof credentials;
            if (::getsockopt(taken, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && m_client > 0 &&
                credentials.pid == m_client) {
                pair->watched = ++m_counted == m_options.connection;
            }
            if (pair->watched && m_options.stop == Stop::AtConnect)
                stopDaemon();
            pair->daemon = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un daemon{};
            if (pair->daemon < 0 || !socketAddress(m_options.daemonPath, &daemon) ||
                ::connect(pair->daemon, reinterpret_cast<const sockaddr*>(&daemon), sizeof daemon) != 0) {
                closeFd(pair->client);
                closeFd(pair->daemon);
                continue;
            }
            m_pairs.push_back(std::move(pair));
        }
    }

    // Bytes from the client: its AUTH line and its BEGIN are looked for until it has begun.
    void fromClient(Pair& pair, const char* bytes, size_t size)
    {
        if (pair.watched && pair.helloAnswered)
            pair.called = true;
        // Stopped before the step's bytes reach it, the daemon never answers them.
        if (pair.watched && pair.begun && m_options.stop == Stop::AtFirstAddMatch &&
            std::string(bytes, size).find("AddMatch") != std::string::npos)
            stopDaemon();
        pair.toDaemon.append(bytes, size);
        if (!pair.watched || pair.begun)
            return;
        pair.lines.append(bytes, size);
        if (pair.lines.find("BEGIN\r\n") != std::string::npos) {
            pair.begun = true;
            if (m_options.stop == Stop::AtBegin)
                stopDaemon();
        }
    }

    void flushToDaemon(Pair& pair)
    {
        // Up to the end of the AUTH line first: the daemon is stopped once it has that line.
        size_t upTo = pair.toDaemon.size();
        if (pair.watched && m_options.stop == Stop::AfterAuth && !pair.authSent) {
            const size_t line = pair.lines.find("\r\n");
            if (line == std::string::npos)
                return;
            upTo = std::min(upTo, line + 2 - (pair.lines.size() - pair.toDaemon.size()));
        }
        while (upTo > 0) {
            const ssize_t sent = ::send(pair.daemon, pair.toDaemon.data(), upTo, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            pair.toDaemon.erase(0, size_t(sent));
            upTo -= size_t(sent);
        }
        if (pair.watched && m_options.stop == Stop::AfterAuth && !pair.authSent) {
            pair.authSent = true;
            stopDaemon();
        }
    }

    void fromDaemon(Pair& pair, const char* bytes, size_t size)
    {
        // After BEGIN the daemon's first answer is Hello's: held for good.
        if (pair.watched && m_options.stop == Stop::BeforeHelloReply && pair.begun) {
            pair.replyHeld = true;
            stopDaemon();
            return;
        }
        // The answer to the first call after Hello: its first half goes on, nothing after it.
        if (pair.watched && m_options.stop == Stop::MidCall && pair.called) {
            pair.replyHeld = true;
            stopDaemon();
            size = std::max<size_t>(1, size / 2);
        }
        pair.toClient.emplace_back(ProxyClock::now() + std::chrono::milliseconds(m_options.delayMs),
                                   std::string(bytes, size));
        if (pair.watched && pair.begun)
            pair.helloAnswered = true;
        // Hello's answer, with what came with it, goes on; nothing after it.
        if (pair.watched && m_options.stop == Stop::AfterHelloReply && pair.begun)
            stopDaemon();
    }

    void flushToClient(Pair& pair)
    {
        while (!pair.toClient.empty() && pair.toClient.front().first <= ProxyClock::now()) {
            std::string& chunk = pair.toClient.front().second;
            const ssize_t sent = ::send(pair.client, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            chunk.erase(0, size_t(sent));
            if (!chunk.empty())
                return;
            pair.toClient.pop_front();
        }
    }

    void run()
    {
        char buffer[65536];
        while (!m_ending) {
            std::vector<pollfd> fds{{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
            int timeoutMs = -1;
            for (const auto& pair : m_pairs) {
                fds.push_back({pair->client, short(POLLIN | (pair->toClient.empty() ? 0 : POLLOUT)), 0});
                fds.push_back({pair->daemon, short(pair->replyHeld ? 0 : POLLIN), 0});
                if (!pair->toClient.empty()) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          pair->toClient.front().first - ProxyClock::now())
                                          .count();
                    const int wait = int(std::max<long long>(1, left));
                    timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
                }
            }
            ::poll(fds.data(), fds.size(), timeoutMs);
            if (fds[1].revents & POLLIN)
                accept();
            const size_t known = (fds.size() - 2) / 2;
            for (size_t i = 0; i < known; ++i) {
                Pair& pair = *m_pairs[i];
                bool open = true;
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(pair.client, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got > 0)
                        fromClient(pair, buffer, size_t(got));
                    else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                        open = false;
                }
                if (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(pair.daemon, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got > 0)
                        fromDaemon(pair, buffer, size_t(got));
                    else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                        open = false;
                }
                flushToDaemon(pair);
                flushToClient(pair);
                if (!open) {
                    closeFd(pair.client);
                    closeFd(pair.daemon);
                }
            }
            m_pairs.erase(std::remove_if(m_pairs.begin(), m_pairs.end(), [](const auto& p) { return p->client < 0; }),
                          m_pairs.end());
        }
    }

    const Options m_options;
    int m_listener = -1;
    int m_wake = -1;
    std::atomic<bool> m_ending{false};
    std::atomic<qint64> m_client{0};
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_counted{0};
    // The proxy's thread's own.
    std::vector<std::unique_ptr<Pair>> m_pairs;
    std::thread m_thread;
};

}  // namespace testsupport
