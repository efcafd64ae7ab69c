// The bus relay between Qt's connections and a bus daemon: Qt talks to a real daemon through it;
// the steps toward a daemon are each bounded, a full accept queue fails at once and a stop ends
// an attempt under way; Hello is answered in either byte order however the bytes are cut; a peer
// of another process is refused; a daemon that stops reading is dropped, and what waits for it
// is bounded. The daemon's side is played by hand where a real daemon cannot misbehave on cue.
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "system/relay/BusRelay.h"
#include "system/relay/BusWire.h"

ECS_STARTS_THREADS;

namespace busrelaytest {

using korvel::ecs::BusRelay;
using korvel::ecs::BusRelayLimits;
namespace buswire = korvel::ecs::buswire;

const std::string kGuid = "0123456789abcdef0123456789abcdef";
const std::string kUnique = ":1.7";

// The relay's answer to an open, as the test thread waits for it.
struct Told
{
    std::mutex mutex;
    std::optional<BusRelay::Opened> opened;

    BusRelay::Done done()
    {
        return [this](const BusRelay::Opened& answer) {
            std::lock_guard<std::mutex> lock(mutex);
            opened = answer;
        };
    }
    bool came(int ms = 10000)
    {
        return testsupport::pollFor(
            [this] {
                std::lock_guard<std::mutex> lock(mutex);
                return opened.has_value();
            },
            ms);
    }
    BusRelay::Opened answer()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return opened.value_or(BusRelay::Opened{});
    }
};

// Reads what `fd` has within `ms` (scaled); empty at the deadline, or at the end of the stream
// with `ended` set.
std::string readSome(int fd, int ms, bool* ended = nullptr)
{
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, testsupport::scaled(ms)) <= 0)
        return {};
    char chunk[65536];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got <= 0) {
        if (ended)
            *ended = true;
        return {};
    }
    return std::string(chunk, size_t(got));
}

// Whether the other side closed `fd` within `ms` (scaled), whatever it still sent before.
bool closedWithin(int fd, int ms)
{
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended && clock.elapsed() < testsupport::scaled(ms))
        readSome(fd, 50, &ended);
    return ended;
}

// Sends `bytes` in pieces of `piece` bytes (all at once with 0), a short pause between.
void sendPieces(int fd, const std::string& bytes, size_t piece)
{
    const size_t step = piece == 0 ? bytes.size() : piece;
    for (size_t at = 0; at < bytes.size(); at += step) {
        const std::string part = bytes.substr(at, step);
        ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
        if (piece != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The bytes of a message as the other side writes them, in either byte order: the test's own
// marshalling of the header fields it needs and a body of one string.
struct TestField
{
    uint8_t code;
    char type;
    std::string text;
    uint32_t number = 0;
};

class TestWire
{
public:
    explicit TestWire(bool big) : m_big(big) {}
    std::string& bytes() { return m_out; }
    void pad(size_t to)
    {
        while (m_out.size() % to)
            m_out.push_back('\0');
    }
    void u8(uint8_t value) { m_out.push_back(char(value)); }
    void u32(uint32_t value)
    {
        pad(4);
        m_out += encoded(value);
    }
    std::string encoded(uint32_t value) const
    {
        std::string four(4, '\0');
        for (int i = 0; i < 4; ++i)
            four[size_t(m_big ? 3 - i : i)] = char((value >> (8 * i)) & 0xff);
        return four;
    }
    void text(const std::string& value)
    {
        u32(uint32_t(value.size()));
        m_out += value;
        m_out.push_back('\0');
    }
    void signature(const std::string& value)
    {
        u8(uint8_t(value.size()));
        m_out += value;
        m_out.push_back('\0');
    }

private:
    bool m_big;
    std::string m_out;
};

std::string testMessage(bool big, uint8_t type, uint32_t serial, const std::vector<TestField>& fields,
                        const std::string& bodyText = {}, uint8_t flags = 0)
{
    TestWire body(big);
    if (!bodyText.empty())
        body.text(bodyText);
    TestWire wire(big);
    wire.u8(big ? 'B' : 'l');
    wire.u8(type);
    wire.u8(flags);
    wire.u8(1);
    wire.u32(uint32_t(body.bytes().size()));
    wire.u32(serial);
    wire.u32(0);
    for (const TestField& field : fields) {
        wire.pad(8);
        wire.u8(field.code);
        wire.signature(std::string(1, field.type));
        if (field.type == 'u')
            wire.u32(field.number);
        else if (field.type == 'g')
            wire.signature(field.text);
        else
            wire.text(field.text);
    }
    wire.bytes().replace(12, 4, wire.encoded(uint32_t(wire.bytes().size() - 16)));
    wire.pad(8);
    return wire.bytes() + body.bytes();
}

std::string helloOf(bool big, uint32_t serial)
{
    return testMessage(big, buswire::MethodCall, serial,
                       {{1, 'o', "/org/freedesktop/DBus"},
                        {2, 's', "org.freedesktop.DBus"},
                        {3, 's', "Hello"},
                        {6, 's', "org.freedesktop.DBus"}});
}

std::string daemonReplyOf(bool big, uint32_t serial, uint32_t replySerial, const std::string& name)
{
    return testMessage(big, buswire::MethodReturn, serial,
                       {{5, 'u', {}, replySerial}, {6, 's', name}, {7, 's', "org.freedesktop.DBus"}, {8, 'g', "s"}},
                       name);
}

std::string nameAcquiredOf(bool big, const std::string& name)
{
    return testMessage(big, buswire::Signal, 2,
                       {{1, 'o', "/org/freedesktop/DBus"},
                        {2, 's', "org.freedesktop.DBus"},
                        {3, 's', "NameAcquired"},
                        {6, 's', name},
                        {7, 's', "org.freedesktop.DBus"},
                        {8, 'g', "s"}},
                       name);
}

// A signal carrying `text`: a message that asks for no answer.
std::string signalOf(bool big, const std::string& text)
{
    return testMessage(big, buswire::Signal, 9,
                       {{1, 'o', "/test"}, {2, 's', "test.Relay"}, {3, 's', "Said"}, {8, 'g', "s"}}, text);
}

// A method call of the peer's, `flags` its header's.
// An empty `interface` leaves its field out, as the wire allows.
std::string callOf(uint32_t serial, const std::string& interface, const std::string& member, uint8_t flags = 0)
{
    if (interface.empty())
        return testMessage(false, buswire::MethodCall, serial,
                           {{1, 'o', "/test"}, {3, 's', member}, {6, 's', "test.Service"}}, {}, flags);
    return testMessage(false, buswire::MethodCall, serial,
                       {{1, 'o', "/test"}, {2, 's', interface}, {3, 's', member}, {6, 's', "test.Service"}}, {}, flags);
}

// A daemon's answer to the call of `replySerial`, carrying `text`.
std::string answerOf(uint32_t replySerial, const std::string& text)
{
    return testMessage(false, buswire::MethodReturn, 77,
                       {{5, 'u', {}, replySerial}, {6, 's', kUnique}, {7, 's', ":1.1"}, {8, 'g', "s"}}, text);
}

// One end of a connection the test plays by hand: what it reads, cut into lines or messages.
class WireSide
{
public:
    explicit WireSide(int fd) : m_fd(fd) {}
    ~WireSide()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WireSide(const WireSide&) = delete;
    WireSide& operator=(const WireSide&) = delete;

    int fd() const { return m_fd; }
    // The next line the other side sent, without its CRLF; the nul byte of a start is kept.
    std::optional<std::string> line(int ms = 5000)
    {
        while (m_read.find("\r\n") == std::string::npos) {
            const std::string more = readSome(m_fd, ms);
            if (more.empty())
                return std::nullopt;
            m_read += more;
        }
        const size_t end = m_read.find("\r\n");
        const std::string found = m_read.substr(0, end);
        m_read.erase(0, end + 2);
        return found;
    }
    // The next whole message the other side sent; none within `ms` (scaled).
    std::optional<std::string> message(int ms = 5000)
    {
        size_t length = 0;
        while (buswire::frame(m_read, &length) != buswire::Frame::Whole) {
            const std::string more = readSome(m_fd, ms);
            if (more.empty())
                return std::nullopt;
            m_read += more;
        }
        const std::string found = m_read.substr(0, length);
        m_read.erase(0, length);
        return found;
    }
    // Everything read and not taken as a line or message, and what comes within `ms`.
    std::string rest(int ms)
    {
        std::string found = std::exchange(m_read, {});
        for (std::string more = readSome(m_fd, ms); !more.empty(); more = readSome(m_fd, 100))
            found += more;
        return found;
    }

private:
    int m_fd;
    std::string m_read;
};

// A socket the relay connects to as to a bus daemon; the test plays the daemon by hand, on the
// relay's latest connection.
class ScriptedDaemon
{
public:
    explicit ScriptedDaemon(const QString& path) : m_path(path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }
    ~ScriptedDaemon()
    {
        if (m_listener >= 0)
            ::close(m_listener);
    }

    std::string address() const { return "unix:path=" + m_path.toStdString(); }
    int connection() const { return m_connections.empty() ? -1 : m_connections.back()->fd(); }

    // A connection of the relay's, within `ms` (scaled).
    bool take(int ms = 5000)
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (m_listener < 0 || ::poll(&waiting, 1, testsupport::scaled(ms)) <= 0)
            return false;
        const int taken = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (taken < 0)
            return false;
        m_connections.push_back(std::make_unique<WireSide>(taken));
        return true;
    }
    std::optional<std::string> line(int ms = 5000) { return m_connections.back()->line(ms); }
    std::optional<std::string> message(int ms = 5000) { return m_connections.back()->message(ms); }
    std::string rest(int ms) { return m_connections.back()->rest(ms); }

    // Takes the relay's connection and plays the daemon's side of its handshake, answering Hello
    // with `name` and the name's signal behind it.
    bool handshake(const std::string& name = kUnique)
    {
        if (!take() || !line())
            return false;
        const std::string ok = "OK " + kGuid + "\r\n";
        if (::send(connection(), ok.data(), ok.size(), MSG_NOSIGNAL) != ssize_t(ok.size()) || line() != "BEGIN")
            return false;
        const std::optional<std::string> hello = message();
        const auto header = hello ? buswire::parseHeader(*hello) : std::nullopt;
        if (!header)
            return false;
        const std::string answer = daemonReplyOf(false, 1, header->serial, name) + nameAcquiredOf(false, name);
        return ::send(connection(), answer.data(), answer.size(), MSG_NOSIGNAL) == ssize_t(answer.size());
    }

private:
    const QString m_path;
    int m_listener = -1;
    std::vector<std::unique_ptr<WireSide>> m_connections;
};

// The local peer, as Qt's side connects: to the relay's abstract endpoint.
int connectPeer(const std::string& address)
{
    const std::string prefix = "unix:abstract=";
    if (address.rfind(prefix, 0) != 0)
        return -1;
    const std::string name = address.substr(prefix.size());
    sockaddr_un endpoint{};
    endpoint.sun_family = AF_UNIX;
    std::memcpy(endpoint.sun_path + 1, name.data(), name.size());
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(peer, reinterpret_cast<const sockaddr*>(&endpoint),
                  socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
        ::close(peer);
        return -1;
    }
    return peer;
}

// Reads from `fd` until `bytes` have come (or nothing more within `ms`).
std::string readBytes(int fd, size_t bytes, int ms = 5000)
{
    std::string read;
    while (read.size() < bytes) {
        const std::string more = readSome(fd, ms);
        if (more.empty())
            break;
        read += more;
    }
    return read;
}

class BusRelayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The relay's connection to a scripted daemon, authenticated and greeted in `big` byte order
    // with the daemon's bytes cut in pieces of `piece`; the relay's answer.
    BusRelay::Opened greet(BusRelay& relay, ScriptedDaemon& daemon, bool big, size_t piece)
    {
        Told told;
        relay.open(daemon.address(), told.done());
        EXPECT_TRUE(daemon.take());
        const std::string uid = std::to_string(::geteuid());
        std::string hex;
        for (const char c : uid)
            hex += QByteArray(1, c).toHex().toStdString();
        EXPECT_EQ(daemon.line(), std::string(1, '\0') + "AUTH EXTERNAL " + hex);
        sendPieces(daemon.connection(), "OK " + kGuid + "\r\n", piece);
        EXPECT_EQ(daemon.line(), "BEGIN");
        const std::optional<std::string> hello = daemon.message();
        const auto header = hello ? buswire::parseHeader(*hello) : std::nullopt;
        EXPECT_TRUE(header && header->member == "Hello" && header->destination == "org.freedesktop.DBus");
        // The answer and, behind it, the name's signal, as a daemon sends them.
        sendPieces(daemon.connection(),
                   daemonReplyOf(big, 1, header ? header->serial : 0, kUnique) + nameAcquiredOf(big, kUnique), piece);
        EXPECT_TRUE(told.came());
        return told.answer();
    }

    QTemporaryDir m_dir;
};

// Both ways in: a connection made first and then handed to Qt (open), and a standing endpoint
// Qt connects to by itself (serve).
TEST_F(BusRelayTest, QtTalksToARealDaemonThroughItUntilTheDaemonGoes)
{
    const QString program = "/usr/bin/dbus-daemon";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << program.toStdString() << " is not installed";
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "served" : "opened");
        QProcess daemon;
        daemon.start(program, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + m_dir.filePath(served ? "served-bus" : "opened-bus")});
        ASSERT_TRUE(daemon.waitForStarted(testsupport::scaled(10000)));
        ASSERT_TRUE(testsupport::waitFor([&] { return daemon.canReadLine(); }, 10000)) << "it listens once it prints";
        const std::string address = daemon.readLine().trimmed().toStdString();

        BusRelay relay("test relay");
        std::string endpoint;
        std::string uniqueName;
        if (served) {
            const BusRelay::Served made = relay.serve(address);
            ASSERT_FALSE(made.address.empty()) << made.why;
            endpoint = made.address;
        } else {
            Told told;
            relay.open(address, told.done());
            ASSERT_TRUE(told.came());
            const BusRelay::Opened opened = told.answer();
            ASSERT_TRUE(opened.ok) << opened.why;
            endpoint = opened.address;
            uniqueName = opened.uniqueName;
        }
        const QString connection = served ? QStringLiteral("busrelaytest-served") : QStringLiteral("busrelaytest");
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(endpoint), connection);
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        if (!served) {
            EXPECT_EQ(bus.baseService().toStdString(), uniqueName) << "the daemon's name for the connection";
        }
        const QDBusMessage names =
            bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "ListNames"),
                     QDBus::Block, testsupport::scaled(5000));
        ASSERT_EQ(names.type(), QDBusMessage::ReplyMessage) << names.errorMessage().toStdString();
        EXPECT_TRUE(names.arguments().value(0).toStringList().contains(bus.baseService()))
            << "the daemon knows the connection by the name Qt was given";

        daemon.kill();
        ASSERT_TRUE(daemon.waitForFinished(testsupport::scaled(5000)));
        EXPECT_TRUE(testsupport::waitFor([&] { return !bus.isConnected(); })) << "Qt sees its connection lost";
        EXPECT_TRUE(testsupport::pollFor([&] { return relay.sessions() == 0; }));
        QDBusConnection::disconnectFromBus(connection);
    }
}

// The daemon's answer to Hello and the peer's Hello in either byte order, whole or a byte at a
// time: the relay answers the peer's Hello itself, from the daemon's name for the connection,
// then passes on what the daemon sent behind its answer, then relays both ways.
TEST_F(BusRelayTest, HelloIsAnsweredInEitherByteOrderHoweverTheBytesAreCut)
{
    const struct
    {
        const char* name;
        bool big;
        size_t piece;
    } cases[] = {
        {"little-endian, whole", false, 0},
        {"big-endian, whole", true, 0},
        {"little-endian, a byte at a time", false, 1},
        {"big-endian, three bytes at a time", true, 3},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDaemon daemon(m_dir.filePath(QStringLiteral("daemon-%1").arg(++made)));
        BusRelay relay("test relay");
        const BusRelay::Opened opened = greet(relay, daemon, c.big, c.piece);
        ASSERT_TRUE(opened.ok) << opened.why;
        EXPECT_EQ(opened.uniqueName, kUnique);
        EXPECT_EQ(opened.guid, kGuid);

        const int peer = connectPeer(opened.address);
        ASSERT_GE(peer, 0) << opened.address;
        sendPieces(peer, std::string(1, '\0') + "AUTH EXTERNAL 30\r\n", c.piece);
        EXPECT_EQ(readBytes(peer, 5 + kGuid.size()), "OK " + kGuid + "\r\n");
        sendPieces(peer, "NEGOTIATE_UNIX_FD\r\n", c.piece);
        EXPECT_EQ(readBytes(peer, 7), "ERROR\r\n") << "no descriptors are passed";
        sendPieces(peer, "BEGIN\r\n" + helloOf(c.big, 41), c.piece);

        std::string answer;
        size_t length = 0;
        while (buswire::frame(answer, &length) != buswire::Frame::Whole) {
            const std::string more = readSome(peer, 5000);
            ASSERT_FALSE(more.empty()) << "no answer to Hello";
            answer += more;
        }
        const std::optional<buswire::Header> reply = buswire::parseHeader(answer);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->type, buswire::MethodReturn);
        EXPECT_EQ(reply->replySerial, 41u);
        EXPECT_EQ(reply->destination, kUnique);
        EXPECT_EQ(reply->sender, "org.freedesktop.DBus");
        EXPECT_EQ(buswire::firstString(answer, *reply), kUnique);
        const std::string signal = nameAcquiredOf(c.big, kUnique);
        EXPECT_EQ(answer.substr(length) + readBytes(peer, signal.size() - (answer.size() - length)), signal)
            << "what the daemon sent behind its answer follows it";

        const std::string up = signalOf(c.big, "to the daemon");
        sendPieces(peer, up, c.piece);
        EXPECT_EQ(daemon.rest(5000), up) << "the peer's Hello stays with the relay";
        const std::string down = signalOf(c.big, "to the peer");
        sendPieces(daemon.connection(), down, c.piece);
        EXPECT_EQ(readBytes(peer, down.size()), down);
        ::close(peer);
    }
}

// The endpoint is for this process only: another process that connects first is closed on, and
// this process's peer is still served.
TEST_F(BusRelayTest, APeerOfAnotherProcessIsRefused)
{
    const QString python = "/usr/bin/python3";
    if (!QFileInfo(python).isExecutable())
        GTEST_SKIP() << python.toStdString() << " is not installed";
    ScriptedDaemon daemon(m_dir.filePath("daemon"));
    BusRelay relay("test relay");
    const BusRelay::Opened opened = greet(relay, daemon, false, 0);
    ASSERT_TRUE(opened.ok) << opened.why;

    QProcess stranger;
    // What it got back: "closed" when the relay closed on it (its first write may already fail).
    stranger.start(python, {"-c",
                            "import socket, sys\n"
                            "s = socket.socket(socket.AF_UNIX)\n"
                            "s.settimeout(10)\n"
                            "s.connect('\\0' + sys.argv[1])\n"
                            "try:\n"
                            "    s.sendall(b'\\0AUTH EXTERNAL 30\\r\\n')\n"
                            "    got = s.recv(100)\n"
                            "except OSError:\n"
                            "    got = b''\n"
                            "print(repr(got) if got else 'closed')\n",
                            QString::fromStdString(opened.address.substr(std::strlen("unix:abstract=")))});
    ASSERT_TRUE(stranger.waitForFinished(testsupport::scaled(20000)));
    EXPECT_EQ(stranger.readAllStandardOutput().trimmed(), "closed") << stranger.readAllStandardError().toStdString();
    EXPECT_EQ(relay.refusedPeers(), 1u);

    const int peer = connectPeer(opened.address);
    ASSERT_GE(peer, 0);
    sendPieces(peer, std::string(1, '\0') + "AUTH EXTERNAL 30\r\n", 0);
    EXPECT_EQ(readBytes(peer, 5 + kGuid.size()), "OK " + kGuid + "\r\n");
    ::close(peer);
}

// Once relaying, a daemon that takes nothing more (stopped, hung) is dropped after the bound:
// both sides closed, so Qt sees its connection lost. Meanwhile the relay reads no more of the
// peer than its buffer holds, whatever the peer sends.
TEST_F(BusRelayTest, ADaemonThatStopsReadingIsDroppedAndWhatWaitsForItIsBounded)
{
    BusRelayLimits limits;
    limits.answerMs = 500;
    limits.bufferBytes = 64 * 1024;
    ScriptedDaemon daemon(m_dir.filePath("daemon"));
    BusRelay relay("test relay", limits);
    const BusRelay::Opened opened = greet(relay, daemon, false, 0);
    ASSERT_TRUE(opened.ok) << opened.why;
    const int peer = connectPeer(opened.address);
    ASSERT_GE(peer, 0);
    sendPieces(peer, std::string(1, '\0') + "AUTH EXTERNAL 30\r\nBEGIN\r\n" + helloOf(false, 2), 0);

    // The daemon reads nothing from here on. The peer sends until nothing more is taken.
    const std::string chunk = signalOf(false, std::string(64 * 1024, 'x'));
    constexpr size_t kOffered = size_t(64) * 1024 * 1024;
    size_t taken = 0;
    QElapsedTimer sinceTaken;
    sinceTaken.start();
    while (taken < kOffered && sinceTaken.elapsed() < 200) {
        // Whole messages, one after another, however the socket takes them.
        const size_t at = taken % chunk.size();
        const ssize_t sent = ::send(peer, chunk.data() + at, chunk.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            taken += size_t(sent);
            sinceTaken.restart();
        } else if (sent < 0 && errno != EAGAIN) {
            break;
        } else {
            pollfd writable{peer, POLLOUT, 0};
            ::poll(&writable, 1, 20);
        }
    }
    QElapsedTimer stalled;
    stalled.start();
    // The socket buffers between the three hold a few hundred kilobytes; a relay reading on would
    // have taken all that was offered.
    EXPECT_LT(taken, size_t(4) * 1024 * 1024);
    EXPECT_TRUE(closedWithin(peer, limits.answerMs + 1000)) << "the peer sees the connection end";
    EXPECT_LT(stalled.elapsed(), limits.answerMs + 1000) << "dropped at the bound, whatever the load";
    EXPECT_TRUE(testsupport::pollFor([&] { return relay.sessions() == 0; }));
    ::close(peer);
}

// Each step toward the daemon is bounded on its own: a daemon that answers each within the bound
// is used however long the whole takes; one whose accept queue is full is a failure at once; one
// that answers no more at some step fails at that step's bound, and the next socket of the
// address is tried then; and a stop ends an attempt under way at once, telling why.
TEST_F(BusRelayTest, EachStepTowardTheDaemonIsBoundedAndAStopEndsThem)
{
    enum class Daemon {
        AnswersEachStepLate,
        FullQueue,
        SilentAtAuthentication,
        SilentAtHello,
        NextAfterASilentOne,
        StoppedRelay
    };
    const struct
    {
        const char* name;
        Daemon daemon;
        bool used;
        const char* why;
        int withinMs;
    } cases[] = {
        // 1 s per step, 2 s for the whole: a bound on the whole handshake would refuse it.
        {"answers each step 1 s late", Daemon::AnswersEachStepLate, true, "", 0},
        {"its accept queue full", Daemon::FullQueue, false, "accept queue is full", 500},
        {"silent at the authentication", Daemon::SilentAtAuthentication, false, "authentication in time", 3000},
        {"silent at Hello", Daemon::SilentAtHello, false, "Hello in time", 3000},
        {"the address's next socket after one that takes the connection and never answers", Daemon::NextAfterASilentOne,
         true, "", 0},
        {"the relay stopped meanwhile", Daemon::StoppedRelay, false, "the relay stopped", 1000},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QStringLiteral("daemon-%1").arg(++made));
        std::unique_ptr<ScriptedDaemon> daemon;
        std::unique_ptr<testsupport::FullListener> full;
        if (c.daemon == Daemon::FullQueue) {
            full = std::make_unique<testsupport::FullListener>(path);
            ASSERT_TRUE(full->full());
        } else {
            daemon = std::make_unique<ScriptedDaemon>(path);
        }
        std::string address = "unix:path=" + path.toStdString();
        std::unique_ptr<testsupport::HungListener> silent;
        if (c.daemon == Daemon::NextAfterASilentOne) {
            silent = std::make_unique<testsupport::HungListener>(path + "-silent");
            ASSERT_TRUE(silent->listening());
            address = "unix:path=" + path.toStdString() + "-silent;" + address;
        }
        BusRelay relay("test relay");
        Told told;
        QElapsedTimer took;
        took.start();
        relay.open(address, told.done());
        if (c.daemon == Daemon::NextAfterASilentOne) {
            EXPECT_TRUE(daemon->handshake()) << "the next socket is tried";
        } else if (daemon) {
            ASSERT_TRUE(daemon->take());
            ASSERT_TRUE(daemon->line());
            if (c.daemon == Daemon::StoppedRelay) {
                took.restart();
                relay.stop();
            }
            if (c.daemon == Daemon::AnswersEachStepLate)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (c.daemon == Daemon::AnswersEachStepLate || c.daemon == Daemon::SilentAtHello) {
                sendPieces(daemon->connection(), "OK " + kGuid + "\r\n", 0);
                ASSERT_EQ(daemon->line(), "BEGIN");
                const std::optional<std::string> hello = daemon->message();
                ASSERT_TRUE(hello);
                if (c.daemon == Daemon::SilentAtHello)
                    took.restart();
            }
            if (c.daemon == Daemon::AnswersEachStepLate) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                sendPieces(daemon->connection(), daemonReplyOf(false, 1, 1, kUnique), 0);
            }
        }
        ASSERT_TRUE(told.came());
        const BusRelay::Opened opened = told.answer();
        EXPECT_EQ(opened.ok, c.used) << opened.why;
        EXPECT_NE(opened.why.find(c.why), std::string::npos) << opened.why;
        if (c.daemon == Daemon::SilentAtAuthentication || c.daemon == Daemon::SilentAtHello ||
            c.daemon == Daemon::NextAfterASilentOne) {
            EXPECT_GE(took.elapsed(), BusRelayLimits{}.answerMs - 100) << "not before the step's bound";
        }
        if (c.withinMs > 0) {
            EXPECT_LT(took.elapsed(), c.withinMs) << "a fixed bound: the wait itself is the fault";
        }
    }
}

// The peer's side of the handshake with the relay's endpoint, then its messages.
struct PeerSide
{
    explicit PeerSide(const std::string& address) : wire(connectPeer(address)) {}

    // Authenticates and says Hello: the name the relay answered with, empty when none came.
    std::string greet()
    {
        if (wire.fd() < 0)
            return {};
        sendPieces(wire.fd(), std::string(1, '\0') + "AUTH EXTERNAL 30\r\nBEGIN\r\n" + helloOf(false, 1), 0);
        if (wire.line().value_or(std::string()).rfind("OK ", 0) != 0)
            return {};
        for (std::optional<std::string> next = wire.message(); next; next = wire.message()) {
            const auto header = buswire::parseHeader(*next);
            if (header && header->replySerial == 1u)
                return buswire::firstString(*next, *header).value_or(std::string());
        }
        return {};
    }
    void send(const std::string& bytes) { sendPieces(wire.fd(), bytes, 0); }

    WireSide wire;
};

// A call that wants an answer and is left unanswered is answered by the relay at its bound, and
// the daemon's late answer dropped, so that the caller is held no longer and the stream stays in
// order; one answered in time, or that wants none, gets the relay's nothing. A daemon stopped
// half-way through a message past a call's bound leaves nothing to answer between: the peer's
// connection is closed.
TEST_F(BusRelayTest, ACallTheDaemonLeavesUnansweredIsAnsweredByTheRelayAtItsBound)
{
    enum class Daemon { AnswersInTime, NeverAnswers, AsksNoAnswer, StopsHalfWay };
    const struct
    {
        const char* name;
        Daemon daemon;
    } cases[] = {
        {"answered in time", Daemon::AnswersInTime},
        {"never answered", Daemon::NeverAnswers},
        {"a call that wants no answer", Daemon::AsksNoAnswer},
        {"the daemon stops half-way through a message", Daemon::StopsHalfWay},
    };
    BusRelayLimits limits;
    limits.callMs = 500;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDaemon daemon(m_dir.filePath(QStringLiteral("daemon-%1").arg(++made)));
        BusRelay relay("test relay", limits);
        const BusRelay::Opened opened = greet(relay, daemon, false, 0);
        ASSERT_TRUE(opened.ok) << opened.why;
        PeerSide peer(opened.address);
        ASSERT_EQ(peer.greet(), kUnique);
        ASSERT_TRUE(peer.wire.message()) << "the name's signal";

        peer.send(callOf(10, "test.Iface", "Ask", c.daemon == Daemon::AsksNoAnswer ? buswire::kNoReplyExpected : 0));
        QElapsedTimer asked;
        asked.start();
        ASSERT_TRUE(daemon.message()) << "the call reached the daemon";
        if (c.daemon == Daemon::AnswersInTime)
            sendPieces(daemon.connection(), answerOf(10, "in time"), 0);
        if (c.daemon == Daemon::StopsHalfWay) {
            const std::string signal = signalOf(false, std::string(1000, 'y'));
            sendPieces(daemon.connection(), signal.substr(0, signal.size() / 2), 0);
            EXPECT_TRUE(closedWithin(peer.wire.fd(), limits.callMs + 1000));
            continue;
        }
        const std::optional<std::string> first = peer.wire.message(limits.callMs + 1000);
        if (c.daemon == Daemon::AsksNoAnswer) {
            EXPECT_FALSE(first) << "the relay answers no call that wants no answer";
            continue;
        }
        ASSERT_TRUE(first);
        const auto header = buswire::parseHeader(*first);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->replySerial, 10u);
        if (c.daemon == Daemon::AnswersInTime) {
            EXPECT_EQ(header->type, buswire::MethodReturn);
            EXPECT_EQ(buswire::firstString(*first, *header), "in time");
            EXPECT_FALSE(peer.wire.message(limits.callMs + 300)) << "nothing more: the call was answered";
            continue;
        }
        EXPECT_EQ(header->type, buswire::Error);
        EXPECT_EQ(header->errorName, "org.freedesktop.DBus.Error.NoReply");
        EXPECT_EQ(header->destination, kUnique);
        EXPECT_GE(asked.elapsed(), limits.callMs - 50) << "not before the bound";
        EXPECT_LT(asked.elapsed(), limits.callMs + 1000) << "a fixed bound: the wait itself is the fault";
        // Counted on the relay's thread once the answer has gone.
        EXPECT_TRUE(testsupport::waitFor([&] { return relay.callsAnswered() == 1u; }));
        // The late answer goes nowhere; what comes behind it still does.
        const std::string behind = signalOf(false, "behind");
        sendPieces(daemon.connection(), answerOf(10, "late") + behind, 0);
        EXPECT_EQ(peer.wire.message(), behind);
    }
}

// A standing endpoint: the connection to the daemon is made before any peer comes, each peer is
// answered with a connection of its own, and the next is made ahead again; a peer whose daemon
// does not answer is closed on at the hold bound, one of an endpoint with no bus at once.
TEST_F(BusRelayTest, AServedEndpointMakesEachConnectionAheadAndHoldsNoPeerLonger)
{
    enum class Daemon { Answers, SilentAtAuthentication, None };
    const struct
    {
        const char* name;
        Daemon daemon;
    } cases[] = {
        {"a daemon that answers", Daemon::Answers},
        {"a daemon silent at the authentication", Daemon::SilentAtAuthentication},
        {"no bus", Daemon::None},
    };
    BusRelayLimits limits;
    limits.holdMs = 500;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDaemon daemon(m_dir.filePath(QStringLiteral("daemon-%1").arg(++made)));
        BusRelay relay("test relay", limits);
        const BusRelay::Served served = relay.serve(c.daemon == Daemon::None ? std::string() : daemon.address());
        ASSERT_FALSE(served.address.empty()) << served.why;
        if (c.daemon == Daemon::Answers) {
            ASSERT_TRUE(daemon.handshake(":1.20")) << "made before any peer came";
            for (int peers = 0; peers < 2; ++peers) {
                PeerSide peer(served.address);
                auto answered = std::async(std::launch::async, [&peer] { return peer.greet(); });
                // The next peer's connection, made as this one takes the last: a peer given the
                // connection made for it at its Hello would get this name.
                ASSERT_TRUE(daemon.handshake(":1.2" + std::to_string(peers + 1)));
                EXPECT_EQ(answered.get(), ":1.2" + std::to_string(peers));
            }
            continue;
        }
        if (c.daemon == Daemon::SilentAtAuthentication) {
            ASSERT_TRUE(daemon.take());
            ASSERT_TRUE(daemon.line());
        }
        PeerSide peer(served.address);
        QElapsedTimer held;
        held.start();
        EXPECT_EQ(peer.greet(), "");
        EXPECT_TRUE(closedWithin(peer.wire.fd(), limits.holdMs + 1000));
        if (c.daemon == Daemon::SilentAtAuthentication) {
            EXPECT_GE(held.elapsed(), limits.holdMs - 50) << "held for the daemon up to the bound";
        }
        EXPECT_LT(held.elapsed(), limits.holdMs + 1000) << "a fixed bound: the wait itself is the fault";
    }
}

// A peer of a standing endpoint that never says Hello (silent from the start, or once
// authenticated) is closed on at the bound an opened endpoint gives its peer, its session gone.
TEST_F(BusRelayTest, APeerOfAServedEndpointThatNeverSaysHelloIsClosedOnAtItsBound)
{
    const struct
    {
        const char* name;
        std::string sends;
    } cases[] = {
        {"silent from the start", {}},
        {"silent once authenticated", std::string(1, '\0') + "AUTH EXTERNAL 30\r\n"},
    };
    BusRelayLimits limits;
    limits.peerMs = 500;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDaemon daemon(m_dir.filePath(QStringLiteral("silent-peer-%1").arg(++made)));
        BusRelay relay("test relay", limits);
        const BusRelay::Served served = relay.serve(daemon.address());
        ASSERT_FALSE(served.address.empty()) << served.why;
        ASSERT_TRUE(daemon.handshake()) << "the connection made ahead";
        WireSide peer(connectPeer(served.address));
        ASSERT_GE(peer.fd(), 0);
        QElapsedTimer held;
        held.start();
        if (!c.sends.empty())
            sendPieces(peer.fd(), c.sends, 0);
        EXPECT_TRUE(closedWithin(peer.fd(), limits.peerMs + 1000)) << "closed on at the bound";
        EXPECT_LT(held.elapsed(), limits.peerMs + 1000) << "a fixed bound: the wait itself is the fault";
        EXPECT_TRUE(testsupport::pollFor([&] { return relay.sessions() == 0; })) << "its session gone";
    }
}

// A daemon's answer to the call of `replySerial` whose body (of `signature`) is written by `body`.
std::string answerShaped(uint32_t replySerial, const std::string& signature, const std::function<void(TestWire&)>& body,
                         uint8_t type = buswire::MethodReturn)
{
    TestWire written(false);
    body(written);
    std::vector<TestField> fields{{5, 'u', {}, replySerial}, {6, 's', kUnique}, {7, 's', ":1.1"}};
    if (type == buswire::Error)
        fields.push_back({4, 's', "org.a11y.Error.Gone"});
    if (!signature.empty())
        fields.push_back({8, 'g', signature});
    const std::string header = testMessage(false, type, 78, fields);
    // testMessage wrote an empty body: the body's length goes into the fixed header.
    std::string message = header + written.bytes();
    message.replace(4, 4, TestWire(false).encoded(uint32_t(written.bytes().size())));
    return message;
}

// The accessibility bus, whose address the session bus hands out, is reached through a relay too,
// whatever the shape of the answer: Qt's bridge connects to its first string, so the answer goes
// on as one string, the relay's endpoint, which connects to the bus that first string names; an
// answer with no string first, or too large to be read whole, is answered with an error. The
// daemon's errors go on as they came, and so does what the daemon sends behind the answer.
TEST_F(BusRelayTest, AnAccessibilityBusAddressTheDaemonHandsOutIsHandedOnAsARelays)
{
    enum class Handed { Relayed, Refused, AsItCame };
    const std::string missing = "unix:path=" + m_dir.filePath("missing").toStdString();
    std::string manyMissing;
    for (int i = 0; manyMissing.size() < 90 * 1024; ++i)
        manyMissing += ";unix:path=" + m_dir.filePath(QStringLiteral("missing-%1").arg(i)).toStdString();
    const struct
    {
        const char* name;
        std::string signature;
        // The test's accessibility bus's address is written first when `first` is set.
        std::function<void(TestWire&, const std::string& bus)> body;
        Handed handed;
        uint8_t type = buswire::MethodReturn;
    } cases[] = {
        {"one string", "s", [](TestWire& w, const std::string& bus) { w.text(bus); }, Handed::Relayed},
        {"two strings", "ss",
         [&missing](TestWire& w, const std::string& bus) {
             w.text(bus);
             w.text(missing);
         },
         Handed::Relayed},
        {"a string and more", "sau",
         [](TestWire& w, const std::string& bus) {
             w.text(bus);
             w.u32(4);
             w.u32(7);
         },
         Handed::Relayed},
        {"one string of 90 KB", "s", [&manyMissing](TestWire& w, const std::string& bus) { w.text(bus + manyMissing); },
         Handed::Refused},
        {"no string first", "us",
         [](TestWire& w, const std::string& bus) {
             w.u32(1);
             w.text(bus);
         },
         Handed::Refused},
        {"a string cut short", "s",
         [](TestWire& w, const std::string& bus) {
             w.u32(uint32_t(bus.size() + 100));
             w.bytes() += bus;
         },
         Handed::Refused},
        {"no body", "", [](TestWire&, const std::string&) {}, Handed::Refused},
        {"the daemon's error", "s", [](TestWire& w, const std::string&) { w.text("gone"); }, Handed::AsItCame,
         buswire::Error},
    };
    int made = 0;
    // The call names its interface, or leaves it out as the wire allows.
    for (const auto& c : cases)
        for (const char* interface : {"org.a11y.Bus", ""}) {
            SCOPED_TRACE(std::string(c.name) + (*interface ? "" : ", the call naming no interface"));
            ++made;
            ScriptedDaemon session(m_dir.filePath(QStringLiteral("session-%1").arg(made)));
            ScriptedDaemon accessibility(m_dir.filePath(QStringLiteral("a11y-%1").arg(made)));
            BusRelay relay("test relay");
            const BusRelay::Opened opened = greet(relay, session, false, 0);
            ASSERT_TRUE(opened.ok) << opened.why;
            PeerSide peer(opened.address);
            ASSERT_EQ(peer.greet(), kUnique);
            ASSERT_TRUE(peer.wire.message()) << "the name's signal";

            peer.send(callOf(30, interface, "GetAddress"));
            ASSERT_TRUE(session.message());
            const std::string sent = answerShaped(
                30, c.signature, [&](TestWire& w) { c.body(w, accessibility.address()); }, c.type);
            const std::string behind = signalOf(false, "behind");
            sendPieces(session.connection(), sent + behind, 0);
            const std::optional<std::string> answer = peer.wire.message();
            ASSERT_TRUE(answer);
            const auto header = buswire::parseHeader(*answer);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->replySerial, 30u);
            EXPECT_EQ(peer.wire.message(), behind) << "the stream goes on in order";
            if (c.handed == Handed::AsItCame) {
                EXPECT_EQ(*answer, sent);
                continue;
            }
            if (c.handed == Handed::Refused) {
                EXPECT_EQ(header->type, buswire::Error);
                EXPECT_EQ(answer->find("unix:"), std::string::npos) << "no address of the daemon's goes on";
                continue;
            }
            EXPECT_EQ(header->type, buswire::MethodReturn);
            EXPECT_EQ(header->signature, "s") << "nothing of the daemon's answer goes on beside the relay's address";
            const std::string handed = buswire::firstString(*answer, *header).value_or(std::string());
            EXPECT_EQ(handed.rfind("unix:abstract=ecs-bus-relay-", 0), 0u) << handed;
            if (!accessibility.handshake(":1.40")) {
                ADD_FAILURE() << "the relay does not connect to the bus it stands for";
                continue;
            }
            PeerSide bridge(handed);
            EXPECT_EQ(bridge.greet(), ":1.40");
        }
}

TEST(BusAddressTest, TheSocketsOfAnAddressAreTakenInOrderAndOtherTransportsRefused)
{
    using korvel::ecs::BusSocket;
    const std::string tooLong = "unix:path=/" + std::string(sizeof(sockaddr_un::sun_path), 'a');
    const struct
    {
        std::string address;
        std::vector<std::pair<bool, std::string>> sockets;
        const char* why;
    } cases[] = {
        {"unix:path=/run/dbus/system_bus_socket", {{false, "/run/dbus/system_bus_socket"}}, ""},
        {"unix:path=/tmp/bus,guid=0123456789abcdef0123456789abcdef", {{false, "/tmp/bus"}}, ""},
        {"unix:abstract=/tmp/dbus-x;unix:path=/tmp/b%2cus", {{true, "/tmp/dbus-x"}, {false, "/tmp/b,us"}}, ""},
        {"tcp:host=localhost,port=1;unix:path=/tmp/bus", {{false, "/tmp/bus"}}, ""},
        {"tcp:host=localhost,port=1", {}, "the transport \"tcp\" is not supported"},
        {"unix:guid=0123456789abcdef0123456789abcdef", {}, "names no socket"},
        {"unix:path=/tmp/bad%zz", {}, "names no socket"},
        {"", {}, "the address is empty"},
        {tooLong, {}, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::vector<BusSocket> sockets;
        std::string why;
        EXPECT_EQ(korvel::ecs::parseBusAddress(c.address, &sockets, &why), !c.sockets.empty());
        std::vector<std::pair<bool, std::string>> found;
        for (const BusSocket& socket : sockets)
            found.emplace_back(socket.abstract, socket.name);
        EXPECT_EQ(found, c.sockets);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace busrelaytest
