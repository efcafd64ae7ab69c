/*
 * Runs a poll loop on its own thread that takes each bus connection through a handshake with the
 * daemon, a handshake with the local peer, and then a pump between the two sockets. Public calls
 * hand over work through a mutex-guarded queue and an eventfd, so sessions and endpoints are
 * touched by that thread alone. A round applies commands, advances sessions, erases what is
 * closed, polls until the nearest deadline, dispatches events and then checks deadlines. Closing
 * only marks an object, which keeps the raw pointers gathered for a poll valid until the round
 * ends.
 */
#include "system/relay/BusRelay.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "system/relay/BusPump.h"
#include "system/relay/DaemonHandshake.h"
#include "system/relay/PeerHandshake.h"
#include "system/relay/RelaySocket.h"

namespace korvel::ecs {

namespace {

using relay::BusPump;
using relay::DaemonHandshake;
using relay::PeerHandshake;
using relay::Time;

// A standing endpoint of serve().
struct RelayEndpoint
{
    uint64_t id = 0;
    std::string daemonAddress;
    int listener = -1;
    // What the authentication's OK gives its peers: the endpoint's own.
    std::string guid;
    // The next peer's connection to the daemon, made ahead of it.
    std::unique_ptr<DaemonHandshake> spare;
    // Set by close() while the current round may still hold a pointer to this object; run() erases
    // marked entries before it builds the next poll list.
    bool closed = false;
};

// One connection through the relay, from its making to its end.
struct RelaySession
{
    uint64_t id = 0;
    // open(): told once; the endpoint of serve() it came by otherwise.
    BusRelay::Done done;
    bool told = false;
    // Zero for a session of open(). Ids come from ++lastId and start at 1, so zero can stand for
    // no endpoint.
    uint64_t endpoint = 0;
    bool closed = false;

    std::unique_ptr<DaemonHandshake> daemon;
    // open(): its one-time endpoint and the bound of its peer's coming.
    int listener = -1;
    std::string address;
    std::optional<Time> peerDue;
    std::unique_ptr<PeerHandshake> peer;
    // serve(): the peer's Hello waiting for the daemon's connection, since it came.
    std::optional<Time> holdDue;
    // Start of the peer's wait for its Hello answer; helloWaited() clears it as it measures, so
    // the wait is counted once.
    std::optional<Time> helloAt;
    // Takes over from both handshakes: startPump() sets it and resets `daemon` and `peer`, and
    // advance() leaves the session alone from then on.
    std::unique_ptr<BusPump> pump;
};

// Tells the loop what the untyped owner pointer beside a polled descriptor is: a RelayEndpoint for
// the two endpoint roles, a RelaySession for the others.
enum class RelayRole {
    EndpointListener,
    EndpointSpare,
    SessionDaemon,
    SessionListener,
    SessionPeer,
    PumpDaemon,
    PumpPeer
};

}  // namespace

struct BusRelay::Impl
{
    struct Command
    {
        enum Kind { Open, Serve, Close } kind = Open;
        uint64_t id = 0;
        std::string address;
        Done done;
        // Owned by a Serve command until take() moves it into an endpoint, or until stop() closes
        // it for a command the thread did not reach; -1 for the other kinds.
        int listener = -1;
    };

    Impl(std::string name, BusRelayLimits given) : threadName(std::move(name)), limits(given) {}

    const std::string threadName;
    const BusRelayLimits limits;
    int wake = -1;

    // Guards the queue, `stopping`, `lastId` and `standing`. It is not recursive, and callbacks
    // may call open(), so it must not be held while a `done` runs.
    mutable std::mutex mutex;
    std::vector<Command> commands;
    bool stopping = false;
    uint64_t lastId = 0;
    std::thread thread;
    std::atomic<size_t> live{0};
    std::atomic<size_t> refused{0};
    std::atomic<size_t> answered{0};
    std::atomic<long long> longestWait{0};
    std::atomic<size_t> served{0};
    std::atomic<size_t> greeted{0};
    // Under the lock: the standing endpoints open, by id.
    std::vector<std::pair<uint64_t, Endpoint>> standing;

    // The relay's thread's own.
    std::vector<std::unique_ptr<RelaySession>> sessions;
    std::vector<std::unique_ptr<RelayEndpoint>> endpoints;
    // Endpoints made for addresses the daemons handed out, by address.
    std::map<std::string, std::string> relayedAddresses;

    // An eventfd adds its writes up, so several pokes before one read cost a single wake-up. The
    // result can be ignored: a write refused because the counter is full means a wake-up is
    // already pending.
    void poke() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
    uint64_t nextId()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ++lastId;
    }
    // Called with the mutex held. While stop() waits for the old thread, `stopping` prevents a
    // second one from starting; commands queued in that time are left for stop() to settle.
    void startThread()
    {
        if (!thread.joinable() && !stopping)
            thread = std::thread([this] { run(); });
    }

    void run();
    void take(Command& command, Time now);
    void serveOn(uint64_t id, const std::string& address, int listener, Time now);
    std::unique_ptr<DaemonHandshake> connect(const std::string& address, Time now);
    void accept(RelayEndpoint& endpoint, Time now);
    void acceptOnce(RelaySession& session);
    // Moves a session on as far as it can go without an event.
    void advance(RelaySession& session, Time now);
    void startPump(RelaySession& session, Time now);
    void expire(RelaySession& session, Time now);
    RelayEndpoint* endpointOf(const RelaySession& session);
    // The address of a relay to the bus at `address`, made for an address a daemon handed out.
    std::string relayTo(const std::string& address);
    void fail(RelaySession& session, std::string why);
    void close(RelaySession& session);
    void close(RelayEndpoint& endpoint);
    void tell(RelaySession& session, bool ok, const std::string& why);
    void waited(long long ms);
    void helloWaited(RelaySession& session, Time now);
};

BusRelay::BusRelay(std::string threadName, BusRelayLimits limits)
    : m(std::make_unique<Impl>(std::move(threadName), limits))
{
    m->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

BusRelay::~BusRelay()
{
    // The thread polls `wake`, so the descriptor may be closed only after the thread has been
    // joined.
    stop();
    relay::closeFd(m->wake);
}

uint64_t BusRelay::open(const std::string& address, Done done)
{
    // The id is drawn and the command queued under one lock, so a close() with the returned id is
    // queued behind its Open.
    std::lock_guard<std::mutex> lock(m->mutex);
    const uint64_t id = ++m->lastId;
    m->commands.push_back({Impl::Command::Open, id, address, std::move(done), -1});
    m->startThread();
    m->poke();
    return id;
}

BusRelay::Served BusRelay::serve(const std::string& address)
{
    Served served;
    // Listening starts on the caller's thread so that the address is known on return. Peers that
    // connect before the relay's thread takes the command wait in the listen backlog.
    const int listener = busaddress::listenAbstract(SOMAXCONN, &served.address, &served.why);
    if (listener < 0)
        return served;
    std::lock_guard<std::mutex> lock(m->mutex);
    served.id = ++m->lastId;
    m->commands.push_back({Impl::Command::Serve, served.id, address, {}, listener});
    m->standing.push_back({served.id, {served.address, address, false}});
    m->startThread();
    m->poke();
    return served;
}

void BusRelay::close(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    // Leaves the list at once, so endpoints() stops naming it even before the thread has closed
    // its sockets.
    m->standing.erase(std::remove_if(m->standing.begin(), m->standing.end(),
                                     [id](const auto& endpoint) { return endpoint.first == id; }),
                      m->standing.end());
    if (!m->thread.joinable())
        return;
    m->commands.push_back({Impl::Command::Close, id, {}, {}, -1});
    m->poke();
}

void BusRelay::stop()
{
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (!m->thread.joinable())
            return;
        m->stopping = true;
        m->poke();
    }
    // Joined without the lock: the ending thread still needs the mutex to read `stopping`, and a
    // `done` told of the stop may call open(), which locks it too.
    m->thread.join();
    std::vector<Impl::Command> late;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        // Back to the starting state, so a later open() or serve() can start a new thread.
        m->thread = std::thread();
        m->stopping = false;
        m->standing.clear();
        late.swap(m->commands);
    }
    // Asked for while the thread ended.
    for (Impl::Command& command : late) {
        relay::closeFd(command.listener);
        // Runs on the thread that called stop(), with the mutex released, because the relay's
        // thread is already gone.
        if (command.kind == Impl::Command::Open && command.done)
            command.done({command.id, false, {}, {}, {}, "the relay stopped"});
    }
}

std::vector<BusRelay::Endpoint> BusRelay::endpoints() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    std::vector<Endpoint> open;
    for (const auto& [id, endpoint] : m->standing)
        open.push_back(endpoint);
    return open;
}

size_t BusRelay::sessions() const
{
    // Refreshed once a round by the loop, so a session just asked for is not counted until the
    // thread has taken its command.
    return m->live;
}

size_t BusRelay::refusedPeers() const
{
    return m->refused;
}

size_t BusRelay::callsAnswered() const
{
    return m->answered;
}

size_t BusRelay::peersServed() const
{
    return m->served;
}

size_t BusRelay::daemonsGreeted() const
{
    return m->greeted;
}

long long BusRelay::longestWaitMs() const
{
    return m->longestWait;
}

void BusRelay::Impl::run()
{
    // Linux allows 15 characters and the terminating null; a longer name would make the call fail
    // and leave the thread unnamed, hence the cut.
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    for (;;) {
        std::vector<Command> taken;
        bool ending = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Swapped out so that commands are carried out without the lock. A `done` that calls
            // open() then only adds to the queue for a later round.
            taken.swap(commands);
            ending = stopping;
        }
        Time now = relay::Clock::now();
        for (Command& command : taken)
            take(command, now);
        // Checked after the taken commands were applied, so an Open from this same batch is
        // already a session and gets its failure told here.
        if (ending) {
            for (const auto& session : sessions)
                fail(*session, "the relay stopped");
            for (const auto& endpoint : endpoints)
                close(*endpoint);
            sessions.clear();
            endpoints.clear();
            live = 0;
            return;
        }
        for (size_t i = 0; i < sessions.size(); ++i)
            advance(*sessions[i], now);
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const auto& s) { return s->closed; }),
                       sessions.end());
        endpoints.erase(std::remove_if(endpoints.begin(), endpoints.end(), [](const auto& e) { return e->closed; }),
                        endpoints.end());
        live = sessions.size();

        // `fds` and `owners` run in parallel: entry i of one belongs to entry i of the other. Slot
        // 0 is the wake descriptor with a placeholder owner, so dispatch starts at 1.
        std::vector<pollfd> fds{{wake, POLLIN, 0}};
        std::vector<std::pair<void*, RelayRole>> owners{{nullptr, RelayRole::EndpointListener}};
        std::optional<Time> nearest;
        const auto watch = [&](void* owner, RelayRole role, int fd, short events) {
            if (fd < 0)
                return;
            fds.push_back({fd, events, 0});
            owners.emplace_back(owner, role);
        };
        for (const auto& endpoint : endpoints) {
            watch(endpoint.get(), RelayRole::EndpointListener, endpoint->listener, POLLIN);
            if (endpoint->spare) {
                watch(endpoint.get(), RelayRole::EndpointSpare, endpoint->spare->fd(), endpoint->spare->events());
                nearest = relay::earliest(nearest, endpoint->spare->due());
            }
        }
        for (const auto& owned : sessions) {
            RelaySession* s = owned.get();
            if (s->pump) {
                watch(s, RelayRole::PumpDaemon, s->pump->daemonFd(), s->pump->daemonEvents());
                watch(s, RelayRole::PumpPeer, s->pump->peerFd(), s->pump->peerEvents());
                nearest = relay::earliest(nearest, s->pump->due());
                continue;
            }
            if (s->daemon) {
                watch(s, RelayRole::SessionDaemon, s->daemon->fd(), s->daemon->events());
                nearest = relay::earliest(nearest, s->daemon->due());
            }
            watch(s, RelayRole::SessionListener, s->listener, POLLIN);
            if (s->peer)
                watch(s, RelayRole::SessionPeer, s->peer->fd(), s->peer->events());
            nearest = relay::earliest(relay::earliest(nearest, s->peerDue), s->holdDue);
        }
        int timeoutMs = -1;
        if (nearest) {
            // Rounded up so that poll() does not return just before the deadline and spin: 0.3 ms
            // left waits 1 ms, where rounding down would give 0. A deadline already past is
            // clamped to 0, a distant one to an hour, and with none the wait is unbounded at -1.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*nearest - relay::Clock::now()).count();
            timeoutMs = int(std::clamp<long long>(left, 0, 60 * 60 * 1000));
        }
        // An interrupted poll just goes on to the next step; after any other failure the short
        // sleep keeps the loop from spinning at full speed.
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
        }
        now = relay::Clock::now();
        for (size_t i = 1; i < fds.size(); ++i) {
            const short events = fds[i].revents;
            if (!events)
                continue;
            const int fd = fds[i].fd;
            // Each checks that the socket is still the one watched: an earlier event of this
            // round may have closed it.
            const RelayRole role = owners[i].second;
            if (role == RelayRole::EndpointListener || role == RelayRole::EndpointSpare) {
                auto& e = *static_cast<RelayEndpoint*>(owners[i].first);
                if (role == RelayRole::EndpointListener && e.listener == fd)
                    accept(e, now);
                else if (role == RelayRole::EndpointSpare && e.spare && e.spare->fd() == fd)
                    e.spare->onEvents(events, now);
                continue;
            }
            // The pointer is still valid even if an earlier event closed the session, since
            // erasing waits for the next round. New sessions or endpoints do not move it either,
            // as the vectors hold unique_ptrs.
            auto& s = *static_cast<RelaySession*>(owners[i].first);
            if (s.closed)
                continue;
            switch (role) {
            case RelayRole::SessionDaemon:
                if (s.daemon && s.daemon->fd() == fd)
                    s.daemon->onEvents(events, now);
                break;
            case RelayRole::SessionListener:
                if (s.listener == fd)
                    acceptOnce(s);
                break;
            case RelayRole::SessionPeer:
                if (s.peer && s.peer->fd() == fd)
                    s.peer->onEvents(events);
                break;
            case RelayRole::PumpDaemon:
                if (s.pump && s.pump->daemonFd() == fd)
                    s.pump->onDaemon(events, now);
                break;
            case RelayRole::PumpPeer:
                if (s.pump && s.pump->peerFd() == fd)
                    s.pump->onPeer(events, now);
                break;
            case RelayRole::EndpointListener:
            case RelayRole::EndpointSpare: break;
            }
        }
        // Deadlines are checked after the events, so an answer that arrived in this round is
        // handled before its bound is judged.
        now = relay::Clock::now();
        for (const auto& endpoint : endpoints) {
            if (endpoint->spare)
                endpoint->spare->expire(now);
        }
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (!sessions[i]->closed)
                expire(*sessions[i], now);
        }
    }
}

void BusRelay::Impl::take(Command& command, Time now)
{
    switch (command.kind) {
    case Command::Open: {
        auto session = std::make_unique<RelaySession>();
        session->id = command.id;
        session->done = std::move(command.done);
        session->daemon = connect(command.address, now);
        sessions.push_back(std::move(session));
        return;
    }
    // The exchange leaves -1 in the command, so the endpoint is the listener's one owner.
    case Command::Serve: serveOn(command.id, command.address, std::exchange(command.listener, -1), now); return;
    case Command::Close:
        for (const auto& session : sessions) {
            // Both kinds of object draw ids from one counter, so an id names either a session or
            // an endpoint; the second test finds the sessions of an endpoint's peers.
            if (session->id == command.id || session->endpoint == command.id) {
                // The caller let go of it: nothing more to tell.
                session->told = true;
                close(*session);
            }
        }
        for (const auto& endpoint : endpoints) {
            if (endpoint->id == command.id)
                close(*endpoint);
        }
        return;
    }
}

// Runs on the relay's thread only, for a Serve command or directly from relayTo(). An empty
// address gets no spare connection, and accept() turns its peers away.
void BusRelay::Impl::serveOn(uint64_t id, const std::string& address, int listener, Time now)
{
    auto endpoint = std::make_unique<RelayEndpoint>();
    endpoint->id = id;
    endpoint->daemonAddress = address;
    endpoint->listener = listener;
    endpoint->guid = busaddress::randomName({});
    if (!address.empty())
        endpoint->spare = connect(address, now);
    endpoints.push_back(std::move(endpoint));
}

std::unique_ptr<DaemonHandshake> BusRelay::Impl::connect(const std::string& address, Time now)
{
    // The callback captures the Impl and not the handshake's holder, so it stays valid when the
    // handshake moves between an endpoint and a session.
    auto daemon = std::make_unique<DaemonHandshake>(limits.answerMs, limits.bufferBytes, [this] { ++greeted; });
    daemon->start(address, now);
    return daemon;
}

void BusRelay::Impl::accept(RelayEndpoint& endpoint, Time now)
{
    for (;;) {
        const int taken = ::accept4(endpoint.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (taken < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // The kernel reports who connected. Any process of the same effective user may use a
        // standing endpoint, whereas acceptOnce() demands this very process.
        if (::getsockopt(taken, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
            ::close(taken);
            ++refused;
            continue;
        }
        // No bus to relay to: the peer learns it at once.
        if (endpoint.daemonAddress.empty()) {
            ::close(taken);
            continue;
        }
        auto session = std::make_unique<RelaySession>();
        session->id = nextId();
        session->told = true;
        session->endpoint = endpoint.id;
        // No daemon connection is assigned yet: advance() does that when Hello comes, so a peer
        // that connects and stays silent does not use up the spare.
        session->peer = std::make_unique<PeerHandshake>(taken, endpoint.guid);
        // Until its Hello, as an opened endpoint's peer; then the hold bounds it.
        session->peerDue = relay::after(now, limits.peerMs);
        sessions.push_back(std::move(session));
    }
}

void BusRelay::Impl::acceptOnce(RelaySession& s)
{
    for (;;) {
        const int taken = ::accept4(s.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (taken < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // A stranger is turned away with the listener kept open, so it cannot use up the one place
        // meant for this process's own connection.
        if (::getsockopt(taken, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid != ::getpid()) {
            ::close(taken);
            ++refused;
            continue;
        }
        // One peer only.
        relay::closeFd(s.listener);
        // The listener is opened only once the daemon has greeted, so its guid is available to
        // pass on to the peer.
        s.peer = std::make_unique<PeerHandshake>(taken, s.daemon ? s.daemon->guid() : std::string());
        return;
    }
}

RelayEndpoint* BusRelay::Impl::endpointOf(const RelaySession& s)
{
    for (const auto& endpoint : endpoints) {
        if (endpoint->id == s.endpoint && !endpoint->closed)
            return endpoint.get();
    }
    return nullptr;
}

// Called at the start of a round and again from expire(), it looks only at the states reached so
// far. A session with a pump or already closed is left as it is, so repeated calls do no harm.
void BusRelay::Impl::advance(RelaySession& s, Time now)
{
    if (s.closed || s.pump)
        return;
    if (s.peer && s.peer->state() == PeerHandshake::State::Failed) {
        close(s);
        return;
    }
    RelayEndpoint* endpoint = s.endpoint ? endpointOf(s) : nullptr;
    // The endpoint was closed while this peer was still in its handshake, so there is no daemon
    // address left to serve it from.
    if (s.endpoint && !endpoint) {
        close(s);
        return;
    }
    // serve(): the peer's Hello takes the connection made ahead, or one made for it now.
    if (endpoint && !s.daemon && s.peer->state() == PeerHandshake::State::HelloCame) {
        // A spare still under way is taken too; the hold then bounds how long the peer waits for
        // the rest of its handshake. Only a missing or failed one calls for a fresh connection.
        if (endpoint->spare && endpoint->spare->state() != DaemonHandshake::State::Failed)
            s.daemon = std::move(endpoint->spare);
        else
            s.daemon = connect(endpoint->daemonAddress, now);
        s.holdDue = relay::after(now, limits.holdMs);
        s.helloAt = now;
        s.peerDue.reset();
    }
    if (!s.daemon)
        return;
    if (s.daemon->state() == DaemonHandshake::State::Failed) {
        helloWaited(s, now);
        fail(s, s.daemon->why());
        return;
    }
    if (s.daemon->state() != DaemonHandshake::State::Greeted)
        return;
    // open(): the daemon has answered; Qt is told where to connect.
    if (!s.endpoint && !s.told) {
        std::string why;
        // The listener must exist before tell(), because the callback hands its address to the
        // peer, which may connect immediately.
        s.listener = busaddress::listenAbstract(1, &s.address, &why);
        if (s.listener < 0) {
            fail(s, why);
            return;
        }
        s.peerDue = relay::after(now, limits.peerMs);
        tell(s, true, {});
    }
    if (s.peer && s.peer->state() == PeerHandshake::State::HelloCame)
        startPump(s, now);
}

// Needs a greeted daemon and a peer whose Hello has come. The unique name is copied first, since
// the handshake it comes from is destroyed further down.
void BusRelay::Impl::startPump(RelaySession& s, Time now)
{
    helloWaited(s, now);
    const std::string uniqueName = s.daemon->uniqueName();
    PeerHandshake::Greeted greeted = s.peer->answerHello(uniqueName);
    BusPump::Limits pumpLimits;
    pumpLimits.answerMs = limits.answerMs;
    pumpLimits.callMs = limits.callMs;
    pumpLimits.bufferBytes = limits.bufferBytes;
    // Bytes the handshakes read beyond their own part go to the pump along with the sockets;
    // dropping them would lose messages or start the pump in the middle of one.
    const std::string held = s.daemon->takeHeld();
    s.pump = std::make_unique<BusPump>(
        s.daemon->takeSocket(), greeted.fd, uniqueName, pumpLimits,
        [this](const std::string& address) { return relayTo(address); }, std::move(greeted.toPeer), held,
        std::move(greeted.fromPeer), now);
    s.daemon.reset();
    s.peer.reset();
    s.peerDue.reset();
    s.holdDue.reset();
    if (s.endpoint)
        ++served;
    // The next peer's connection is made ahead of it.
    if (RelayEndpoint* endpoint = s.endpoint ? endpointOf(s) : nullptr; endpoint && !endpoint->spare)
        endpoint->spare = connect(endpoint->daemonAddress, now);
}

void BusRelay::Impl::expire(RelaySession& s, Time now)
{
    if (s.pump) {
        // The pump's count is a running total, so only the growth is added: 3 before and 5 after
        // adds 2 to `answered`.
        const size_t before = s.pump->callsAnsweredByRelay();
        s.pump->expire(now);
        answered += s.pump->callsAnsweredByRelay() - before;
        waited(s.pump->longestWaitMs());
        if (s.pump->closed())
            close(s);
        return;
    }
    if (s.daemon)
        s.daemon->expire(now);
    if (s.peerDue && now >= *s.peerDue) {
        close(s);
        return;
    }
    // Applies only while the daemon's handshake is unfinished; if it has finished, advance() below
    // starts the pump even though the hold has passed. The move must come before close(), which
    // would destroy the connection.
    if (s.holdDue && now >= *s.holdDue && s.daemon && s.daemon->pending()) {
        // The peer is closed on; the connection under way is the next peer's.
        helloWaited(s, now);
        RelayEndpoint* endpoint = endpointOf(s);
        if (endpoint && !endpoint->spare)
            endpoint->spare = std::move(s.daemon);
        close(s);
        return;
    }
    // Events handled in this round may have completed a step, and no further event need follow, so
    // the session is moved on here.
    advance(s, now);
}

std::string BusRelay::Impl::relayTo(const std::string& address)
{
    // A bus address handed out repeatedly gets the same endpoint each time instead of a new
    // listener per answer.
    const auto known = relayedAddresses.find(address);
    if (known != relayedAddresses.end())
        return known->second;
    std::string endpointAddress;
    const int listener = busaddress::listenAbstract(SOMAXCONN, &endpointAddress, nullptr);
    if (listener < 0)
        return {};
    // nextId() takes the mutex itself, so it has to be called before the lock below; inside it the
    // thread would deadlock.
    const uint64_t id = nextId();
    {
        std::lock_guard<std::mutex> lock(mutex);
        standing.push_back({id, {endpointAddress, address, true}});
    }
    serveOn(id, address, listener, relay::Clock::now());
    relayedAddresses.emplace(address, endpointAddress);
    return endpointAddress;
}

void BusRelay::Impl::waited(long long ms)
{
    long long known = longestWait;
    // Keeps the maximum: with 120 stored, 80 ends the loop at once and 200 replaces it. A failed
    // exchange reloads `known`, and the comparison is made again.
    while (ms > known && !longestWait.compare_exchange_weak(known, ms)) {}
}

void BusRelay::Impl::helloWaited(RelaySession& s, Time now)
{
    if (s.helloAt)
        waited(std::chrono::duration_cast<std::chrono::milliseconds>(now - *std::exchange(s.helloAt, std::nullopt))
                   .count());
}

void BusRelay::Impl::tell(RelaySession& s, bool ok, const std::string& why)
{
    if (s.told)
        return;
    // Set before the callback runs, so the result is reported at most once. Sessions of serve()
    // start out told and therefore report nothing.
    s.told = true;
    if (!s.done)
        return;
    Opened opened;
    opened.id = s.id;
    opened.ok = ok;
    opened.why = why;
    if (ok) {
        opened.address = s.address;
        opened.uniqueName = s.daemon ? s.daemon->uniqueName() : std::string();
        opened.guid = s.daemon ? s.daemon->guid() : std::string();
    }
    // A copy: the callback may ask for more sessions.
    const Done done = s.done;
    done(opened);
}

// `why` is taken by value because it may come from the daemon handshake, which close() destroys
// before tell() uses the text.
void BusRelay::Impl::fail(RelaySession& s, std::string why)
{
    close(s);
    tell(s, false, why);
}

// Releases the sockets but leaves the object in `sessions` for run() to erase. It tells nobody;
// fail() is the way to close and report.
void BusRelay::Impl::close(RelaySession& s)
{
    relay::closeFd(s.listener);
    s.peer.reset();
    s.pump.reset();
    s.daemon.reset();
    s.closed = true;
}

// Sessions that came by this endpoint are not closed here: take() closes them on a Close command,
// and the ending loop fails them before it gets to the endpoints.
void BusRelay::Impl::close(RelayEndpoint& endpoint)
{
    relay::closeFd(endpoint.listener);
    endpoint.spare.reset();
    endpoint.closed = true;
}

}  // namespace korvel::ecs
