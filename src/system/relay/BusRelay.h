#pragma once
// A relay between Qt's D-Bus connections and a bus daemon, so that Qt's one D-Bus thread never
// waits on the daemon. Qt connects with libdbus's blocking connect, authentication and Hello, on
// the thread every D-Bus use of the process waits behind (the GUI thread's too); a daemon that is
// stopped, hung, slow or whose accept queue is full would hold them all.
//
// The relay does the waiting on a thread of its own instead, which never blocks: a poll() loop
// over non-blocking sockets. It connects to the daemon, authenticates and says Hello, each step
// bounded by `answerMs`; then it opens a local endpoint, an abstract socket of an unguessable
// name that takes one connection, from this process only, and serves it as the bus would: it
// answers the authentication and Hello at once from what the daemon gave it, forwards what the
// daemon sent meanwhile and then relays every byte both ways. A daemon that stops reading what
// is relayed to it (none taken for `answerMs`), either side closing or a broken message closes
// both sides: Qt sees its connection lost. No Qt here: the module, the platform's mock bus and
// the demo host all use it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::ecs {

struct BusRelayLimits
{
    // Each step toward the daemon: the connect, each line of the authentication, Hello's answer;
    // and, once relaying, the daemon's taking of what waits to be sent to it.
    int answerMs = 2000;
    // The local peer's connection, authentication and Hello, from the endpoint's opening.
    int peerMs = 15000;
    // What waits to go each way; more is not read from that side until it has gone.
    size_t bufferBytes = size_t(4) * 1024 * 1024;
};

// One socket of a bus address.
struct BusSocket
{
    bool abstract = false;
    std::string name;
};

// The sockets of a D-Bus address ("unix:path=…" and "unix:abstract=…", ";" between several),
// in order; their other keys (guid=…) are skipped. Another transport, or a unix address with
// neither, is refused with the reason in `why`; false when no socket is left.
bool parseBusAddress(const std::string& address, std::vector<BusSocket>* sockets, std::string* why);

class BusRelay
{
public:
    struct Opened
    {
        uint64_t id = 0;
        bool ok = false;
        // The local endpoint's D-Bus address, for Qt's connectToBus.
        std::string address;
        // The daemon's name for the connection and its guid.
        std::string uniqueName;
        std::string guid;
        // Why no connection was made.
        std::string why;
    };
    // Runs on the relay's thread: it must not wait.
    using Done = std::function<void(const Opened& opened)>;

    // `threadName` names the relay's thread (at most 15 characters).
    explicit BusRelay(std::string threadName, BusRelayLimits limits = {});
    ~BusRelay();
    BusRelay(const BusRelay&) = delete;
    BusRelay& operator=(const BusRelay&) = delete;

    // Asks for a connection to the daemon at `address` (a D-Bus address). `done` is told once:
    // when the local endpoint is open, or why there is none; not after `close(id)`. Starts the
    // thread when it does not run. Any thread; never waits. The session's id.
    uint64_t open(const std::string& address, Done done);
    // Drops a session, at any stage: both sides are closed.
    void close(uint64_t id);
    // Closes every session and ends the thread; those not told yet are told that the relay
    // stopped. Bounded: the thread never blocks. Never from a `done`.
    void stop();

    // Sessions not closed yet.
    size_t sessions() const;
    // Local peers refused because they were not this process.
    size_t refusedPeers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace korvel::ecs
