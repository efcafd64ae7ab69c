#include "system/relay/BusRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "system/relay/BusWire.h"

namespace korvel::ecs {

namespace {

using RelayClock = std::chrono::steady_clock;
using RelayTime = RelayClock::time_point;

// The longest line of the authentication either side may send, and how many lines the local
// peer may take: libdbus needs four.
constexpr size_t kRelayLineBytes = 4096;
constexpr int kRelayPeerLines = 16;
// Hello and what may come with it before its answer.
constexpr size_t kRelayGreetingBytes = 64 * 1024;
// The serial of the relay's own Hello to the daemon, and of its answer to the peer's.
constexpr uint32_t kRelaySerial = 1;
constexpr size_t kRelayReadBytes = 64 * 1024;

enum class RelayStage {
    // Toward the daemon.
    Connecting,
    Authenticating,
    Greeting,
    // The local endpoint open, its peer awaited, authenticated and greeted.
    Listening,
    PeerAuthenticating,
    PeerGreeting,
    Relaying,
    // The daemon closed: what it sent last still goes to the peer.
    Draining,
};

enum class RelayRole { Daemon, Listener, Peer };

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value of a D-Bus address, its %XX escapes undone.
std::optional<std::string> unescapedValue(const std::string& value)
{
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            plain.push_back(value[i]);
            continue;
        }
        if (i + 2 >= value.size() || hexValue(value[i + 1]) < 0 || hexValue(value[i + 2]) < 0)
            return std::nullopt;
        plain.push_back(char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
        i += 2;
    }
    return plain;
}

std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// What a line of the other side says, fit for a reason: printable, and short.
std::string shownLine(const std::string& line)
{
    std::string shown;
    for (const char c : line.substr(0, 80))
        shown.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return shown;
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// An abstract socket's name nobody can guess: the kernel's randomness, else /dev/urandom's.
std::string endpointName()
{
    unsigned char random[16] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        const int source = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (source >= 0) {
            [[maybe_unused]] const ssize_t read = ::read(source, random, sizeof random);
            ::close(source);
        }
    }
    return "ecs-bus-relay-" + buswire::hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

socklen_t socketAddress(const BusSocket& socket, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const size_t offset = socket.abstract ? 1 : 0;
    std::memcpy(address->sun_path + offset, socket.name.data(), socket.name.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() + (socket.abstract ? 0 : 1));
}

struct RelaySession
{
    uint64_t id = 0;
    BusRelay::Done done;
    bool told = false;
    bool closed = false;
    RelayStage stage = RelayStage::Connecting;
    std::vector<BusSocket> sockets;
    size_t nextSocket = 0;
    std::string failures;
    std::string target;

    int daemon = -1;
    int listener = -1;
    int peer = -1;
    RelayTime due;
    // Set while bytes wait to go to the daemon once relaying.
    std::optional<RelayTime> daemonDue;

    std::string fromDaemon;
    std::string toDaemon;
    // What the daemon sent after its answer to Hello, until the peer has had its own.
    std::string held;
    std::string fromPeer;
    std::string toPeer;
    bool peerSaidNul = false;
    bool peerAuthenticated = false;
    int peerLines = 0;

    std::string guid;
    std::string uniqueName;
    std::string address;
};

}  // namespace

bool parseBusAddress(const std::string& address, std::vector<BusSocket>* sockets, std::string* why)
{
    sockets->clear();
    std::vector<std::string> refused;
    for (const std::string& entry : splitOn(address, ';')) {
        if (entry.empty())
            continue;
        const size_t colon = entry.find(':');
        const std::string transport = entry.substr(0, colon);
        if (colon == std::string::npos || transport != "unix") {
            refused.push_back("the transport \"" + shownLine(transport) + "\" is not supported");
            continue;
        }
        std::optional<BusSocket> found;
        bool broken = false;
        for (const std::string& pair : splitOn(entry.substr(colon + 1), ',')) {
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                broken = !pair.empty();
                continue;
            }
            const std::string key = pair.substr(0, equals);
            if (key != "path" && key != "abstract")
                continue;
            const std::optional<std::string> value = unescapedValue(pair.substr(equals + 1));
            if (!value || value->empty() || value->find('\0') != std::string::npos) {
                broken = true;
                continue;
            }
            found = BusSocket{key == "abstract", *value};
        }
        if (broken || !found) {
            refused.push_back("\"" + shownLine(entry) + "\" names no socket");
            continue;
        }
        // The name and, for a path, its nul must fit the socket address.
        if (found->name.size() + 1 > sizeof(sockaddr_un::sun_path)) {
            refused.push_back("the socket name of \"" + shownLine(entry) + "\" is too long");
            continue;
        }
        sockets->push_back(*found);
    }
    if (!sockets->empty())
        return true;
    if (why) {
        std::string text = refused.empty() ? std::string("the address is empty") : std::string();
        for (const std::string& reason : refused)
            text += (text.empty() ? "" : "; ") + reason;
        *why = text;
    }
    return false;
}

struct BusRelay::Impl
{
    struct Command
    {
        bool open = true;
        uint64_t id = 0;
        std::string address;
        Done done;
    };

    Impl(std::string name, BusRelayLimits given) : threadName(std::move(name)), limits(given) {}

    const std::string threadName;
    const BusRelayLimits limits;
    int wake = -1;

    mutable std::mutex mutex;
    std::vector<Command> commands;
    bool stopping = false;
    uint64_t lastId = 0;
    std::thread thread;
    std::atomic<size_t> live{0};
    std::atomic<size_t> refused{0};

    // The relay's thread's own.
    std::vector<std::unique_ptr<RelaySession>> sessions;

    void poke() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    void run();
    void start(const Command& command);
    void nextSocket(RelaySession& session);
    void authenticate(RelaySession& session);
    void fail(RelaySession& session, const std::string& why);
    void close(RelaySession& session);
    void tell(RelaySession& session, bool ok, const std::string& why);

    void onDaemon(RelaySession& session, short events);
    void readDaemon(RelaySession& session, short events);
    void handshakeLine(RelaySession& session);
    void greeted(RelaySession& session);
    void openEndpoint(RelaySession& session);
    void onListener(RelaySession& session);
    void onPeer(RelaySession& session, short events);
    void peerLine(RelaySession& session, const std::string& line);
    void peerGreeting(RelaySession& session);
    void flushDaemon(RelaySession& session);
    void flushPeer(RelaySession& session);
    void expire(RelaySession& session, RelayTime now);
    // Reads what `fd` has into `into`, up to `room` more bytes: false once it is closed or broken.
    static bool readInto(int fd, std::string& into, size_t room);
};

BusRelay::BusRelay(std::string threadName, BusRelayLimits limits)
    : m(std::make_unique<Impl>(std::move(threadName), limits))
{
    m->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

BusRelay::~BusRelay()
{
    stop();
    closeFd(m->wake);
}

uint64_t BusRelay::open(const std::string& address, Done done)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    const uint64_t id = ++m->lastId;
    m->commands.push_back({true, id, address, std::move(done)});
    if (!m->thread.joinable() && !m->stopping)
        m->thread = std::thread([impl = m.get()] { impl->run(); });
    m->poke();
    return id;
}

void BusRelay::close(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    if (!m->thread.joinable())
        return;
    m->commands.push_back({false, id, {}, {}});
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
    m->thread.join();
    std::vector<Impl::Command> late;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->thread = std::thread();
        m->stopping = false;
        late.swap(m->commands);
    }
    // Asked for while the thread ended.
    for (Impl::Command& command : late) {
        if (command.open && command.done)
            command.done({command.id, false, {}, {}, {}, "the relay stopped"});
    }
}

size_t BusRelay::sessions() const
{
    return m->live;
}

size_t BusRelay::refusedPeers() const
{
    return m->refused;
}

void BusRelay::Impl::run()
{
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    for (;;) {
        std::vector<Command> taken;
        bool ending = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(commands);
            ending = stopping;
        }
        for (const Command& command : taken) {
            if (command.open) {
                start(command);
                continue;
            }
            for (const auto& session : sessions) {
                if (session->id == command.id) {
                    // The caller let go of it: nothing more to tell.
                    session->told = true;
                    close(*session);
                }
            }
        }
        if (ending) {
            for (const auto& session : sessions)
                fail(*session, "the relay stopped");
            sessions.clear();
            live = 0;
            return;
        }
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const auto& s) { return s->closed; }),
                       sessions.end());
        live = sessions.size();

        std::vector<pollfd> fds{{wake, POLLIN, 0}};
        std::vector<std::pair<RelaySession*, RelayRole>> owners{{nullptr, RelayRole::Daemon}};
        std::optional<RelayTime> nearest;
        const auto watch = [&](RelaySession* session, RelayRole role, int fd, short events) {
            fds.push_back({fd, events, 0});
            owners.emplace_back(session, role);
        };
        const auto dueBy = [&nearest](RelayTime due) {
            if (!nearest || due < *nearest)
                nearest = due;
        };
        for (const auto& owned : sessions) {
            RelaySession* s = owned.get();
            const size_t bound = limits.bufferBytes;
            switch (s->stage) {
            case RelayStage::Connecting: watch(s, RelayRole::Daemon, s->daemon, POLLOUT); break;
            case RelayStage::Authenticating:
            case RelayStage::Greeting:
                watch(s, RelayRole::Daemon, s->daemon, short(POLLIN | (s->toDaemon.empty() ? 0 : POLLOUT)));
                break;
            case RelayStage::Listening:
            case RelayStage::PeerAuthenticating:
            case RelayStage::PeerGreeting:
                watch(s, RelayRole::Daemon, s->daemon, short(s->held.size() < bound ? POLLIN : 0));
                if (s->listener >= 0)
                    watch(s, RelayRole::Listener, s->listener, POLLIN);
                if (s->peer >= 0)
                    watch(s, RelayRole::Peer, s->peer, short(POLLIN | (s->toPeer.empty() ? 0 : POLLOUT)));
                break;
            case RelayStage::Relaying:
                watch(s, RelayRole::Daemon, s->daemon,
                      short((s->toPeer.size() < bound ? POLLIN : 0) | (s->toDaemon.empty() ? 0 : POLLOUT)));
                watch(s, RelayRole::Peer, s->peer,
                      short((s->toDaemon.size() < bound ? POLLIN : 0) | (s->toPeer.empty() ? 0 : POLLOUT)));
                break;
            case RelayStage::Draining: watch(s, RelayRole::Peer, s->peer, POLLOUT); break;
            }
            if (s->stage == RelayStage::Relaying) {
                if (s->daemonDue)
                    dueBy(*s->daemonDue);
            } else {
                dueBy(s->due);
            }
        }
        int timeoutMs = -1;
        if (nearest) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*nearest - RelayClock::now()).count();
            timeoutMs = int(std::clamp<long long>(left, 0, 60 * 60 * 1000));
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            RelaySession& s = *owners[i].first;
            const short events = fds[i].revents;
            if (!events || s.closed)
                continue;
            // A socket closed by an earlier event of this round.
            switch (owners[i].second) {
            case RelayRole::Daemon:
                if (s.daemon == fds[i].fd)
                    onDaemon(s, events);
                break;
            case RelayRole::Listener:
                if (s.listener == fds[i].fd)
                    onListener(s);
                break;
            case RelayRole::Peer:
                if (s.peer == fds[i].fd)
                    onPeer(s, events);
                break;
            }
        }
        const RelayTime now = RelayClock::now();
        for (const auto& session : sessions) {
            if (!session->closed)
                expire(*session, now);
        }
    }
}

void BusRelay::Impl::start(const Command& command)
{
    auto session = std::make_unique<RelaySession>();
    session->id = command.id;
    session->done = command.done;
    RelaySession& s = *session;
    sessions.push_back(std::move(session));
    std::string why;
    if (!parseBusAddress(command.address, &s.sockets, &why)) {
        fail(s, why);
        return;
    }
    nextSocket(s);
}

void BusRelay::Impl::nextSocket(RelaySession& s)
{
    closeFd(s.daemon);
    while (s.nextSocket < s.sockets.size()) {
        const BusSocket& socket = s.sockets[s.nextSocket++];
        s.target = (socket.abstract ? "@" : "") + socket.name;
        const auto failed = [&s](const std::string& why) {
            s.failures += (s.failures.empty() ? "" : "; ") + s.target + ": " + why;
        };
        s.daemon = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.daemon < 0) {
            failed(errnoText(errno));
            continue;
        }
        sockaddr_un address;
        const socklen_t length = socketAddress(socket, &address);
        if (::connect(s.daemon, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            authenticate(s);
            return;
        }
        const int error = errno;
        if (error == EINPROGRESS) {
            s.stage = RelayStage::Connecting;
            s.due = RelayClock::now() + std::chrono::milliseconds(limits.answerMs);
            return;
        }
        // A full accept queue is a failure to try again later, never a wait.
        failed(error == EAGAIN ? std::string("its accept queue is full") : errnoText(error));
        closeFd(s.daemon);
    }
    fail(s, s.failures.empty() ? std::string("no socket to connect to") : s.failures);
}

void BusRelay::Impl::authenticate(RelaySession& s)
{
    s.stage = RelayStage::Authenticating;
    s.due = RelayClock::now() + std::chrono::milliseconds(limits.answerMs);
    s.toDaemon.assign(1, '\0');
    s.toDaemon += "AUTH EXTERNAL " + buswire::hexOf(std::to_string(::geteuid())) + "\r\n";
    flushDaemon(s);
}

void BusRelay::Impl::tell(RelaySession& s, bool ok, const std::string& why)
{
    if (s.told)
        return;
    s.told = true;
    if (!s.done)
        return;
    Opened opened;
    opened.id = s.id;
    opened.ok = ok;
    opened.why = why;
    if (ok) {
        opened.address = s.address;
        opened.uniqueName = s.uniqueName;
        opened.guid = s.guid;
    }
    // A copy: the callback may ask for more sessions.
    const Done done = s.done;
    done(opened);
}

void BusRelay::Impl::fail(RelaySession& s, const std::string& why)
{
    close(s);
    tell(s, false, why);
}

void BusRelay::Impl::close(RelaySession& s)
{
    closeFd(s.daemon);
    closeFd(s.listener);
    closeFd(s.peer);
    s.closed = true;
    s.toDaemon.clear();
    s.toPeer.clear();
    s.held.clear();
    s.fromDaemon.clear();
    s.fromPeer.clear();
}

bool BusRelay::Impl::readInto(int fd, std::string& into, size_t room)
{
    char chunk[kRelayReadBytes];
    while (room > 0) {
        const ssize_t got = ::recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
        if (got > 0) {
            into.append(chunk, size_t(got));
            room -= size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void BusRelay::Impl::onDaemon(RelaySession& s, short events)
{
    if (s.stage == RelayStage::Connecting) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(s.daemon, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error != 0) {
            s.failures += (s.failures.empty() ? "" : "; ") + s.target + ": " + errnoText(error);
            nextSocket(s);
            return;
        }
        authenticate(s);
        return;
    }
    if (events & POLLOUT) {
        flushDaemon(s);
        if (s.closed)
            return;
    }
    if (events & (POLLIN | POLLHUP | POLLERR))
        readDaemon(s, events);
}

void BusRelay::Impl::readDaemon(RelaySession& s, short events)
{
    const size_t bound = limits.bufferBytes;
    bool open = true;
    switch (s.stage) {
    case RelayStage::Authenticating:
    case RelayStage::Greeting:
        open = readInto(s.daemon, s.fromDaemon, bound > s.fromDaemon.size() ? bound - s.fromDaemon.size() : 0);
        if (s.stage == RelayStage::Authenticating)
            handshakeLine(s);
        if (!s.closed && s.stage == RelayStage::Greeting)
            greeted(s);
        if (s.closed)
            return;
        if (!open || ((events & (POLLHUP | POLLERR)) && !(events & POLLIN))) {
            fail(s, "the daemon closed the connection");
            return;
        }
        if (s.fromDaemon.size() >= bound)
            fail(s, "the daemon sent too much before its answer");
        return;
    case RelayStage::Listening:
    case RelayStage::PeerAuthenticating:
    case RelayStage::PeerGreeting:
        open = readInto(s.daemon, s.held, bound > s.held.size() ? bound - s.held.size() : 0);
        if (!open || (s.held.size() >= bound && (events & (POLLHUP | POLLERR))))
            close(s);
        return;
    case RelayStage::Relaying: {
        open = readInto(s.daemon, s.toPeer, bound > s.toPeer.size() ? bound - s.toPeer.size() : 0);
        flushPeer(s);
        if (s.closed)
            return;
        if (!open || (s.toPeer.size() >= bound && (events & (POLLHUP | POLLERR)))) {
            closeFd(s.daemon);
            s.stage = RelayStage::Draining;
            s.due = RelayClock::now() + std::chrono::milliseconds(limits.answerMs);
            if (s.toPeer.empty())
                close(s);
        }
        return;
    }
    case RelayStage::Connecting:
    case RelayStage::Draining: return;
    }
}

void BusRelay::Impl::handshakeLine(RelaySession& s)
{
    const size_t end = s.fromDaemon.find("\r\n");
    if (end == std::string::npos) {
        if (s.fromDaemon.size() > kRelayLineBytes)
            fail(s, "the daemon's authentication line is too long");
        return;
    }
    const std::string line = s.fromDaemon.substr(0, end);
    s.fromDaemon.erase(0, end + 2);
    const auto due = RelayClock::now() + std::chrono::milliseconds(limits.answerMs);
    if (line.rfind("OK ", 0) == 0 && buswire::isGuid(line.substr(3))) {
        s.guid = line.substr(3);
        // No descriptors are passed: BEGIN at once, and Hello behind it.
        s.toDaemon += "BEGIN\r\n" + buswire::helloCall(kRelaySerial);
        s.stage = RelayStage::Greeting;
        s.due = due;
        flushDaemon(s);
        return;
    }
    if (line == "DATA" || line.rfind("DATA ", 0) == 0) {
        // EXTERNAL needs nothing more than the user id already sent.
        s.toDaemon += "DATA\r\n";
        s.due = due;
        flushDaemon(s);
        if (!s.closed)
            handshakeLine(s);
        return;
    }
    if (line.rfind("REJECTED", 0) == 0)
        fail(s, "the daemon refused the authentication (" + shownLine(line) + ")");
    else
        fail(s, "the daemon answered the authentication with \"" + shownLine(line) + "\"");
}

void BusRelay::Impl::greeted(RelaySession& s)
{
    for (;;) {
        size_t length = 0;
        const buswire::Frame found = buswire::frame(s.fromDaemon, &length);
        if (found == buswire::Frame::Partial)
            return;
        const std::optional<buswire::Header> header =
            found == buswire::Frame::Whole ? buswire::parseHeader(s.fromDaemon) : std::nullopt;
        if (!header) {
            fail(s, "the daemon sent a broken message");
            return;
        }
        const bool answer = (header->type == buswire::MethodReturn || header->type == buswire::Error) &&
                            header->replySerial == kRelaySerial;
        if (!answer) {
            // Anything before the answer goes to the peer after its own.
            s.held += s.fromDaemon.substr(0, length);
            s.fromDaemon.erase(0, length);
            continue;
        }
        if (header->type == buswire::Error) {
            fail(s, "the daemon refused Hello (" + shownLine(header->errorName) + ")");
            return;
        }
        const std::optional<std::string> name = buswire::firstString(s.fromDaemon, *header);
        if (!name || !buswire::isUniqueName(*name)) {
            fail(s, "the daemon's answer to Hello names no connection");
            return;
        }
        s.uniqueName = *name;
        s.held += s.fromDaemon.substr(length);
        s.fromDaemon.clear();
        openEndpoint(s);
        return;
    }
}

void BusRelay::Impl::openEndpoint(RelaySession& s)
{
    const std::string name = endpointName();
    s.listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = socketAddress({true, name}, &address);
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(s.listener, 1) != 0) {
        fail(s, "no local endpoint: " + errnoText(errno));
        return;
    }
    s.address = "unix:abstract=" + name;
    s.stage = RelayStage::Listening;
    s.due = RelayClock::now() + std::chrono::milliseconds(limits.peerMs);
    tell(s, true, {});
}

void BusRelay::Impl::onListener(RelaySession& s)
{
    for (;;) {
        const int taken = ::accept4(s.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (taken < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(taken, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid != ::getpid()) {
            ::close(taken);
            ++refused;
            continue;
        }
        s.peer = taken;
        // One peer only.
        closeFd(s.listener);
        s.stage = RelayStage::PeerAuthenticating;
        return;
    }
}

void BusRelay::Impl::onPeer(RelaySession& s, short events)
{
    if (events & POLLOUT) {
        flushPeer(s);
        if (s.closed)
            return;
    }
    if (s.stage == RelayStage::Draining || !(events & (POLLIN | POLLHUP | POLLERR)))
        return;
    if (s.stage == RelayStage::Relaying) {
        const size_t bound = limits.bufferBytes;
        const bool open = readInto(s.peer, s.toDaemon, bound > s.toDaemon.size() ? bound - s.toDaemon.size() : 0);
        flushDaemon(s);
        if (!s.closed && (!open || (s.toDaemon.size() >= bound && (events & (POLLHUP | POLLERR)))))
            close(s);
        return;
    }
    const bool open =
        readInto(s.peer, s.fromPeer, kRelayGreetingBytes - std::min(kRelayGreetingBytes, s.fromPeer.size()));
    if (s.stage == RelayStage::PeerAuthenticating) {
        if (!s.peerSaidNul && !s.fromPeer.empty()) {
            if (s.fromPeer[0] != '\0') {
                close(s);
                return;
            }
            s.peerSaidNul = true;
            s.fromPeer.erase(0, 1);
        }
        for (;;) {
            const size_t end = s.fromPeer.find("\r\n");
            if (end == std::string::npos || s.stage != RelayStage::PeerAuthenticating || s.closed)
                break;
            const std::string line = s.fromPeer.substr(0, end);
            s.fromPeer.erase(0, end + 2);
            peerLine(s, line);
        }
        if (!s.closed && s.stage == RelayStage::PeerAuthenticating && s.fromPeer.size() > kRelayLineBytes)
            close(s);
    }
    if (!s.closed && s.stage == RelayStage::PeerGreeting)
        peerGreeting(s);
    if (!s.closed && (!open || s.fromPeer.size() >= kRelayGreetingBytes))
        close(s);
    if (!s.closed)
        flushPeer(s);
}

void BusRelay::Impl::peerLine(RelaySession& s, const std::string& line)
{
    if (++s.peerLines > kRelayPeerLines) {
        close(s);
        return;
    }
    const auto is = [&line](const char* command) {
        const size_t size = std::strlen(command);
        return line.compare(0, size, command) == 0 && (line.size() == size || line[size] == ' ');
    };
    if (line.rfind("AUTH EXTERNAL", 0) == 0 && (line.size() == 13 || line[13] == ' ')) {
        // The peer is this process (its credentials were checked): the daemon's guid.
        s.toPeer += "OK " + s.guid + "\r\n";
        s.peerAuthenticated = true;
    } else if (is("AUTH") || is("CANCEL") || is("ERROR")) {
        s.toPeer += "REJECTED EXTERNAL\r\n";
        s.peerAuthenticated = false;
    } else if (is("BEGIN") && s.peerAuthenticated) {
        s.stage = RelayStage::PeerGreeting;
    } else if (is("BEGIN")) {
        close(s);
    } else {
        // NEGOTIATE_UNIX_FD among them: no descriptors are passed.
        s.toPeer += "ERROR\r\n";
    }
}

void BusRelay::Impl::peerGreeting(RelaySession& s)
{
    size_t length = 0;
    const buswire::Frame found = buswire::frame(s.fromPeer, &length);
    if (found == buswire::Frame::Partial)
        return;
    const std::optional<buswire::Header> header =
        found == buswire::Frame::Whole ? buswire::parseHeader(s.fromPeer) : std::nullopt;
    const bool hello = header && header->type == buswire::MethodCall && header->member == "Hello" &&
                       header->destination == buswire::kBusName &&
                       (header->interface.empty() || header->interface == buswire::kBusName);
    if (!hello) {
        close(s);
        return;
    }
    s.toPeer += buswire::helloReply(kRelaySerial, header->serial, s.uniqueName);
    s.toPeer += s.held;
    s.held.clear();
    // Whatever the peer sent behind Hello is the daemon's.
    s.toDaemon += s.fromPeer.substr(length);
    s.fromPeer.clear();
    s.stage = RelayStage::Relaying;
    s.daemonDue.reset();
    flushDaemon(s);
}

void BusRelay::Impl::flushDaemon(RelaySession& s)
{
    bool moved = false;
    while (!s.toDaemon.empty() && s.daemon >= 0) {
        const ssize_t sent = ::send(s.daemon, s.toDaemon.data(), s.toDaemon.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            s.toDaemon.erase(0, size_t(sent));
            moved = true;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (s.stage == RelayStage::Relaying)
            close(s);
        else
            fail(s, "the daemon closed the connection");
        return;
    }
    // Once relaying, the daemon must keep taking what waits for it.
    if (s.toDaemon.empty())
        s.daemonDue.reset();
    else if (moved || !s.daemonDue)
        s.daemonDue = RelayClock::now() + std::chrono::milliseconds(limits.answerMs);
}

void BusRelay::Impl::flushPeer(RelaySession& s)
{
    while (!s.toPeer.empty() && s.peer >= 0) {
        const ssize_t sent = ::send(s.peer, s.toPeer.data(), s.toPeer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            s.toPeer.erase(0, size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        close(s);
        return;
    }
    if (s.stage == RelayStage::Draining && s.toPeer.empty())
        close(s);
}

void BusRelay::Impl::expire(RelaySession& s, RelayTime now)
{
    switch (s.stage) {
    case RelayStage::Connecting:
        if (now < s.due)
            return;
        s.failures += (s.failures.empty() ? "" : "; ") + s.target + ": the connect took too long";
        nextSocket(s);
        return;
    case RelayStage::Authenticating:
        if (now >= s.due)
            fail(s, "the daemon did not answer the authentication in time");
        return;
    case RelayStage::Greeting:
        if (now >= s.due)
            fail(s, "the daemon did not answer Hello in time");
        return;
    case RelayStage::Listening:
    case RelayStage::PeerAuthenticating:
    case RelayStage::PeerGreeting:
    case RelayStage::Draining:
        if (now >= s.due)
            close(s);
        return;
    case RelayStage::Relaying:
        // The daemon stopped reading.
        if (s.daemonDue && now >= *s.daemonDue)
            close(s);
        return;
    }
}

}  // namespace korvel::ecs
