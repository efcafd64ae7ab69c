#pragma once
// A relay between Qt's D-Bus connections and a bus daemon, so that Qt never waits on the daemon.
// Qt connects with libdbus's blocking connect, authentication and Hello, on the thread every
// D-Bus use of the process waits behind (the GUI thread's too), and its blocking calls wait up to
// 25 s for their answers; a daemon that is stopped, hung, slow or whose accept queue is full would
// hold them all.
//
// The relay does the waiting on a thread of its own instead, which never blocks: a poll() loop
// over non-blocking sockets. Toward the daemon it connects, authenticates and says Hello, each
// step bounded by `answerMs` (DaemonHandshake.h). Toward Qt it serves an endpoint, an abstract
// socket of an unguessable name, as the bus would: it answers the authentication at once and
// Hello from the daemon's name for the connection (PeerHandshake.h), then relays whole messages
// both ways, answering itself, with an error, every call the daemon leaves unanswered for
// `callMs` (BusPump.h). A daemon that stops taking what is relayed to it, either side closing or a
// broken message closes both sides: Qt sees its connection lost. A bus address the daemon hands
// out (the accessibility bus's) is handed on as a relay's of its own, whatever the answer's shape:
// one the relay cannot stand for is answered with an error. No Qt here: the module, the
// platform's mock bus and the demo host all use it.
//
// Two ways in: `open` makes the connection to the daemon first and then opens a one-time endpoint
// for one peer of this process (the module's system bus link: it connects Qt only once the daemon
// has answered); `serve` opens a standing endpoint at once, for a bus Qt finds by its environment
// (the session bus): each peer of this user that connects is relayed over a connection of its
// own, made ahead of it, and a peer whose daemon has not answered within `holdMs` of its Hello is
// closed on, as is one that has not said Hello within `peerMs`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/relay/BusAddress.h"

namespace korvel::ecs {

struct BusRelayLimits
{
    // Each step toward the daemon: the connect, each line of the authentication, Hello's answer;
    // and, once relaying, the daemon's taking of what waits to be sent to it.
    int answerMs = 2000;
    // A method call of the peer that wants an answer: the daemon's, or the relay's error after this.
    int callMs = 2000;
    // The local peer's authentication and Hello: open()'s from the endpoint's opening, serve()'s
    // from the peer's connection.
    int peerMs = 15000;
    // serve(): how long a peer's Hello waits for the daemon's connection to be made.
    int holdMs = 1000;
    // What waits to go each way; more is not read from that side until it has gone.
    size_t bufferBytes = size_t(4) * 1024 * 1024;
};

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

    struct Served
    {
        uint64_t id = 0;
        // The endpoint's D-Bus address; empty, with the reason in `why`, when none could be made.
        std::string address;
        std::string why;
    };

    // `threadName` names the relay's thread (at most 15 characters).
    explicit BusRelay(std::string threadName, BusRelayLimits limits = {});
    ~BusRelay();
    BusRelay(const BusRelay&) = delete;
    BusRelay& operator=(const BusRelay&) = delete;

    // Asks for a connection to the daemon at `address` (a D-Bus address). `done` is told once:
    // when the local endpoint is open, or why there is none; not after `close(id)`. Starts the
    // thread when it does not run. Any thread; never waits. The session's id.
    uint64_t open(const std::string& address, Done done);
    // A standing endpoint for the daemon at `address`, its address known on return (empty
    // `address`: no bus, every peer is closed on at once). Peers of other users are refused. A
    // connection to the daemon is made at once, ahead of the first peer. Any thread; never waits.
    Served serve(const std::string& address);
    // Drops a session or an endpoint (with the sessions of its peers), at any stage: every socket
    // is closed.
    void close(uint64_t id);
    // Closes every session and endpoint and ends the thread; those not told yet are told that the
    // relay stopped. Bounded: the thread never blocks. Never from a `done`.
    void stop();

    // A standing endpoint: made by serve(), or for a bus address a daemon handed out (the
    // accessibility bus's), which the relay answered with this endpoint instead.
    struct Endpoint
    {
        std::string address;
        std::string bus;
        bool handedOut = false;
    };
    // The standing endpoints open now, in the order they were made: every address of this
    // relay's that was handed to a peer.
    std::vector<Endpoint> endpoints() const;

    // Sessions not closed yet (endpoints not counted).
    size_t sessions() const;
    // Local peers refused for their credentials.
    size_t refusedPeers() const;
    // Calls the relay answered itself, the daemon not answering in time.
    size_t callsAnswered() const;
    // Peers of the endpoints of serve() relayed to their daemon so far.
    size_t peersServed() const;
    // Connections to a daemon that answered Hello so far, made for a peer or ahead of one.
    size_t daemonsGreeted() const;
    // The longest a peer waited for an answer from the relay: to its Hello at an endpoint of
    // serve(), or to a call, whoever answered it.
    long long longestWaitMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace korvel::ecs
