#pragma once
// The relaying of a greeted connection: whole messages both ways between the daemon and the local
// peer, each message's header read and its body passed on as it comes (so a message larger than
// the buffers still goes through). Every method call the peer sends that wants an answer is
// bounded: not answered within `callMs`, the relay answers it with an error itself and drops the
// daemon's late answer, so that a daemon that reads and never answers holds up no caller longer
// than the bound. A daemon that stops taking what is sent to it (`answerMs`), stops in the middle
// of a message past a call's bound, or sends what is no message closes both sides: the peer sees
// its connection lost. Never waits.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "system/relay/RelaySocket.h"

namespace korvel::ecs::relay {

class BusPump
{
public:
    struct Limits
    {
        int answerMs = 2000;
        int callMs = 2000;
        size_t bufferBytes = size_t(4) * 1024 * 1024;
    };
    // A bus address the daemon hands the peer (the accessibility bus's, asked of org.a11y.Bus),
    // replaced by the address of a relay to it. Every answer to that question goes on as one
    // string, the relay's address; when it carries no string first, is larger than the relay
    // reads whole, or no relay can be made (empty), the peer gets an error instead.
    using RelayAddress = std::function<std::string(const std::string& address)>;

    // `toPeer`: what goes to the peer first (the answer to its Hello); `fromDaemon` and
    // `fromPeer`: what each side sent already, not looked at yet.
    BusPump(int daemon, int peer, std::string uniqueName, Limits limits, RelayAddress relayAddress, std::string toPeer,
            std::string fromDaemon, std::string fromPeer, Time now);
    ~BusPump();
    BusPump(const BusPump&) = delete;
    BusPump& operator=(const BusPump&) = delete;

    bool closed() const { return m_peer < 0; }
    int daemonFd() const { return m_daemon; }
    int peerFd() const { return m_peer; }
    short daemonEvents() const;
    short peerEvents() const;
    void onDaemon(short revents, Time now);
    void onPeer(short revents, Time now);
    std::optional<Time> due() const;
    void expire(Time now);

    // Calls the relay answered itself so far.
    size_t callsAnsweredByRelay() const { return m_answeredByRelay; }
    // The longest the peer waited for an answer to a call, whoever gave it.
    long long longestWaitMs() const { return m_longestWaitMs; }

private:
    // One direction: what was read and not looked at yet, what goes on, and what is left of the
    // message under way (passed on, or dropped).
    struct Stream
    {
        std::string in;
        std::string out;
        size_t passing = 0;
        size_t dropping = 0;
        size_t held() const { return in.size() + out.size(); }
    };
    struct Call
    {
        std::string destination;
        bool asksBusAddress = false;
        Time asked;
    };

    // Cuts `stream.in` into messages; false when it holds what is no message.
    bool fromDaemon(Time now);
    bool fromPeer(Time now);
    void flushDaemon(Time now);
    void flushPeer();
    void close();

    int m_daemon;
    int m_peer;
    const std::string m_uniqueName;
    const Limits m_limits;
    const RelayAddress m_relayAddress;
    Stream m_down;  // daemon to peer
    Stream m_up;  // peer to daemon
    // Set while what waits for the daemon is not taken.
    std::optional<Time> m_daemonDue;
    // The daemon closed: what it sent last still goes to the peer until then.
    std::optional<Time> m_drainDue;
    // The peer's calls waiting for their answers, and their bounds in order.
    std::unordered_map<uint32_t, Call> m_calls;
    std::deque<std::pair<Time, uint32_t>> m_callDue;
    // Calls the relay answered, whose late answers from the daemon are dropped (the newest kept).
    std::unordered_set<uint32_t> m_answered;
    std::deque<uint32_t> m_answeredOrder;
    uint32_t m_serial = 0;
    size_t m_answeredByRelay = 0;
    long long m_longestWaitMs = 0;

    void waited(const Call& call, Time now);
};

}  // namespace korvel::ecs::relay
