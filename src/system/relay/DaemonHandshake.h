#pragma once
// The relay's own connection to a bus daemon as it is made: the connect, the authentication (SASL
// EXTERNAL), BEGIN and Hello, each step bounded on its own by `answerMs`, so that a daemon that
// answers each within the bound is used however long the whole takes. The sockets of the address
// are tried in turn: one that fails at any step (a full accept queue at once, a step unanswered at
// its bound) gives way to the next, with the same bounds. Once greeted it goes on reading what the daemon
// sends (up to `bufferBytes`), held for the peer that takes the connection over. Never waits.
#include <poll.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/relay/BusAddress.h"
#include "system/relay/RelaySocket.h"

namespace korvel::ecs::relay {

class DaemonHandshake
{
public:
    enum class State { Connecting, Authenticating, Greeting, Greeted, Failed };

    // `greeted` is called once the daemon has answered Hello.
    DaemonHandshake(int answerMs, size_t bufferBytes, std::function<void()> greeted = {})
        : m_answerMs(answerMs), m_bufferBytes(bufferBytes), m_greeted(std::move(greeted))
    {
    }
    ~DaemonHandshake() { closeFd(m_fd); }
    DaemonHandshake(const DaemonHandshake&) = delete;
    DaemonHandshake& operator=(const DaemonHandshake&) = delete;

    void start(const std::string& address, Time now);

    State state() const { return m_state; }
    bool pending() const { return m_state != State::Greeted && m_state != State::Failed; }
    // Why it failed.
    const std::string& why() const { return m_why; }
    const std::string& guid() const { return m_guid; }
    const std::string& uniqueName() const { return m_uniqueName; }

    // What to watch the socket for (no socket: -1).
    int fd() const { return m_fd; }
    short events() const;
    // The bound of the step under way.
    std::optional<Time> due() const;
    void onEvents(short revents, Time now);
    void expire(Time now);

    // The greeted connection handed over: its socket, and what the daemon sent behind its answer
    // to Hello.
    int takeSocket();
    std::string takeHeld();

private:
    void nextSocket(Time now);
    void authenticate(Time now);
    void read(short revents, Time now);
    void handshakeLine(Time now);
    void greeted(Time now);
    void flush(Time now);
    // This socket failed at a step: on to the next one, or failed for good after the last.
    void socketFailed(const std::string& why, Time now);
    void fail(const std::string& why);

    const int m_answerMs;
    const size_t m_bufferBytes;
    const std::function<void()> m_greeted;
    State m_state = State::Connecting;
    std::vector<BusSocket> m_sockets;
    size_t m_nextSocket = 0;
    std::string m_target;
    std::string m_failures;
    std::string m_why;
    int m_fd = -1;
    Time m_due;
    std::string m_in;
    std::string m_out;
    std::string m_held;
    std::string m_guid;
    std::string m_uniqueName;
};

}  // namespace korvel::ecs::relay
