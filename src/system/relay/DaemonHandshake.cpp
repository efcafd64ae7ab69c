/*
 * Drives one connection to a bus daemon through connect, authentication and Hello as a state
 * machine on non-blocking sockets. After start, the owner polls fd() for events(), passes the
 * result to onEvents, and calls expire once due() has passed. A failed step goes through
 * socketFailed or nextSocket to the address's next socket, or to Failed after the last. Since that
 * can happen inside a nested call, callers compare m_nextSocket before and after to see whether
 * they still deal with the same connection. Once greeted, further input gathers in m_held until
 * takeSocket and takeHeld hand the connection over.
 */
#include "system/relay/DaemonHandshake.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "system/relay/BusWire.h"

namespace korvel::ecs::relay {

namespace {

// The longest authentication line the daemon may send.
constexpr size_t kDaemonLineBytes = 4096;
// The serial of the relay's own Hello.
constexpr uint32_t kDaemonHelloSerial = 1;

}  // namespace

// A connect can finish or fail at once, so on return the state may already be Authenticating or
// Failed.
void DaemonHandshake::start(const std::string& address, Time now)
{
    std::string why;
    if (!parseBusAddress(address, &m_sockets, &why)) {
        fail(why);
        return;
    }
    nextSocket(now);
}

short DaemonHandshake::events() const
{
    switch (m_state) {
    case State::Connecting: return POLLOUT;
    case State::Authenticating:
    // POLLOUT is asked for only while bytes wait to be sent; a writable socket would otherwise
    // wake the poll again and again.
    case State::Greeting: return short(POLLIN | (m_out.empty() ? 0 : POLLOUT));
    // A full buffer stops the reading until the connection is taken over.
    case State::Greeted: return short(m_held.size() < m_bufferBytes ? POLLIN : 0);
    case State::Failed: return 0;
    }
    return 0;
}

std::optional<Time> DaemonHandshake::due() const
{
    if (!pending())
        return std::nullopt;
    return m_due;
}

void DaemonHandshake::nextSocket(Time now)
{
    closeFd(m_fd);
    while (m_nextSocket < m_sockets.size()) {
        // The index moves on before the attempt, so while a socket is in use m_nextSocket is one
        // past it, and equals the size during the last attempt.
        const BusSocket& socket = m_sockets[m_nextSocket++];
        m_target = (socket.abstract ? "@" : "") + socket.name;
        const auto failed = [this](const std::string& why) {
            m_failures += (m_failures.empty() ? "" : "; ") + m_target + ": " + why;
        };
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            failed(errnoText(errno));
            continue;
        }
        sockaddr_un address;
        const socklen_t length = busaddress::socketAddress(socket, &address);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            authenticate(now);
            return;
        }
        const int error = errno;
        // The connect goes on in the background; onEvents picks up its result, or expire ends it
        // at the bound.
        if (error == EINPROGRESS) {
            m_state = State::Connecting;
            m_due = after(now, m_answerMs);
            return;
        }
        // A full accept queue is a failure to try again later, never a wait.
        failed(error == EAGAIN ? std::string("its accept queue is full") : errnoText(error));
        closeFd(m_fd);
    }
    fail(m_failures.empty() ? std::string("no socket to connect to") : m_failures);
}

void DaemonHandshake::authenticate(Time now)
{
    m_state = State::Authenticating;
    m_due = after(now, m_answerMs);
    // D-Bus expects a single nul byte before the first line. Assigning also drops anything left in
    // the buffer.
    m_out.assign(1, '\0');
    // The user id is sent as the hexadecimal of its decimal digits: 1000 goes out as 31303030.
    m_out += "AUTH EXTERNAL " + buswire::hexOf(std::to_string(::geteuid())) + "\r\n";
    // Last on purpose: a failed send may already have moved on to another socket when it returns.
    flush(now);
}

void DaemonHandshake::onEvents(short revents, Time now)
{
    if (m_state == State::Connecting) {
        // The outcome of a background connect is read from SO_ERROR, where zero means connected.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error != 0) {
            m_failures += (m_failures.empty() ? "" : "; ") + m_target + ": " + errnoText(error);
            nextSocket(now);
            return;
        }
        authenticate(now);
        return;
    }
    const size_t socket = m_nextSocket;
    if (revents & POLLOUT) {
        flush(now);
        // Failed, or on to the next socket: these events were the last one's.
        if (m_state == State::Failed || m_nextSocket != socket)
            return;
    }
    // A hang-up or error leads to a read as well, so that the daemon's last bytes are taken before
    // the close is reported.
    if (revents & (POLLIN | POLLHUP | POLLERR))
        read(revents, now);
}

void DaemonHandshake::read(short revents, Time now)
{
    if (m_state == State::Greeted) {
        const bool open = readInto(m_fd, m_held, roomUnder(m_bufferBytes, m_held.size()));
        // With a full buffer events() asks for nothing, but poll reports a hang-up or error even
        // so, and it ends the connection here.
        if (!open || (m_held.size() >= m_bufferBytes && (revents & (POLLHUP | POLLERR))))
            fail("the daemon closed the connection");
        return;
    }
    const size_t socket = m_nextSocket;
    const bool open = readInto(m_fd, m_in, roomUnder(m_bufferBytes, m_in.size()));
    // What was read is handled before the close is looked at, so a refusal sent just before
    // closing is given as the reason. An OK line moves the state to Greeting, and the next check
    // then handles a message that came in the same read.
    if (m_state == State::Authenticating)
        handshakeLine(now);
    if (m_state == State::Greeting && m_nextSocket == socket)
        greeted(now);
    // After a move to another socket, `open` and `revents` belong to the old one and must not
    // count against the new.
    if (m_state == State::Failed || m_state == State::Greeted || m_nextSocket != socket)
        return;
    if (!open || ((revents & (POLLHUP | POLLERR)) && !(revents & POLLIN))) {
        socketFailed("the daemon closed the connection", now);
        return;
    }
    // At the bound there is no room to read the rest of an answer, so waiting longer could not
    // complete it.
    if (m_in.size() >= m_bufferBytes)
        socketFailed("the daemon sent too much before its answer", now);
}

// Takes one line off m_in; whatever follows it stays there for the next step.
void DaemonHandshake::handshakeLine(Time now)
{
    const size_t end = m_in.find("\r\n");
    if (end == std::string::npos) {
        if (m_in.size() > kDaemonLineBytes)
            socketFailed("the daemon's authentication line is too long", now);
        return;
    }
    const std::string line = m_in.substr(0, end);
    m_in.erase(0, end + 2);
    if (line.rfind("OK ", 0) == 0 && buswire::isGuid(line.substr(3))) {
        m_guid = line.substr(3);
        // No descriptors are passed: BEGIN at once, and Hello behind it.
        m_out += "BEGIN\r\n" + buswire::helloCall(kDaemonHelloSerial);
        m_state = State::Greeting;
        m_due = after(now, m_answerMs);
        flush(now);
        return;
    }
    if (line == "DATA" || line.rfind("DATA ", 0) == 0) {
        // EXTERNAL needs nothing more than the user id already sent.
        m_out += "DATA\r\n";
        m_due = after(now, m_answerMs);
        const size_t socket = m_nextSocket;
        flush(now);
        // The next line may have come in the same read, and no new event would announce it. This
        // goes on only if the flush left the same socket in use.
        if (m_state == State::Authenticating && m_nextSocket == socket)
            handshakeLine(now);
        return;
    }
    if (line.rfind("REJECTED", 0) == 0)
        socketFailed("the daemon refused the authentication (" + busaddress::shownLine(line) + ")", now);
    else
        socketFailed("the daemon answered the authentication with \"" + busaddress::shownLine(line) + "\"", now);
}

// Goes through the messages in m_in until the answer to Hello is found or only part of a message
// is left, which waits for the next read.
void DaemonHandshake::greeted(Time now)
{
    for (;;) {
        size_t length = 0;
        std::optional<buswire::Header> header;
        if (buswire::firstMessage(m_in, &length, &header) == buswire::Frame::Partial)
            return;
        if (!header) {
            socketFailed("the daemon sent a broken message", now);
            return;
        }
        const bool answer = (header->type == buswire::MethodReturn || header->type == buswire::Error) &&
                            header->replySerial == kDaemonHelloSerial;
        if (!answer) {
            // Anything before the answer goes to the peer after its own.
            m_held += m_in.substr(0, length);
            m_in.erase(0, length);
            continue;
        }
        if (header->type == buswire::Error) {
            socketFailed("the daemon refused Hello (" + busaddress::shownLine(header->errorName) + ")", now);
            return;
        }
        const std::optional<std::string> name = buswire::firstString(m_in, *header);
        if (!name || !buswire::isUniqueName(*name)) {
            socketFailed("the daemon's answer to Hello names no connection", now);
            return;
        }
        m_uniqueName = *name;
        // The answer itself is left out, and what came after it goes behind the messages held
        // earlier, so the daemon's order is kept.
        m_held += m_in.substr(length);
        m_in.clear();
        m_state = State::Greeted;
        // Called last, when the state, the name and the held bytes are all set, so the callback
        // may take the connection over. It must not destroy this object, whose state read() still
        // looks at afterwards.
        if (m_greeted)
            m_greeted();
        return;
    }
}

// Bytes left in m_out make events() ask for POLLOUT. After a failure the object may be on another
// socket, or Failed, when this returns.
void DaemonHandshake::flush(Time now)
{
    if (!sendFrom(m_fd, m_out))
        socketFailed("the daemon closed the connection", now);
}

void DaemonHandshake::expire(Time now)
{
    // A call before the bound or after the end does nothing, so it can be made on every wake-up.
    if (!pending() || now < m_due)
        return;
    switch (m_state) {
    case State::Connecting:
        m_failures += (m_failures.empty() ? "" : "; ") + m_target + ": the connect took too long";
        nextSocket(now);
        return;
    case State::Authenticating: socketFailed("the daemon did not answer the authentication in time", now); return;
    case State::Greeting: socketFailed("the daemon did not answer Hello in time", now); return;
    case State::Greeted:
    case State::Failed: return;
    }
}

void DaemonHandshake::socketFailed(const std::string& why, Time now)
{
    // With two sockets, a failure on the first finds 1 < 2 and moves on; on the second it finds 2
    // >= 2 and ends the attempt.
    if (m_nextSocket >= m_sockets.size()) {
        // The last socket: its own reason when it was the only one.
        fail(m_failures.empty() ? why : m_failures + "; " + m_target + ": " + why);
        return;
    }
    m_failures += (m_failures.empty() ? "" : "; ") + m_target + ": " + why;
    // The next daemon starts from nothing: input, held messages or a guid from this one would mix
    // two connections.
    m_in.clear();
    m_out.clear();
    m_held.clear();
    m_guid.clear();
    nextSocket(now);
}

// Held messages are dropped too, so takeHeld gives an empty string after a failure.
void DaemonHandshake::fail(const std::string& why)
{
    closeFd(m_fd);
    m_state = State::Failed;
    m_why = why;
    m_in.clear();
    m_out.clear();
    m_held.clear();
}

int DaemonHandshake::takeSocket()
{
    // The caller now owns the socket and must close it; the -1 left behind keeps the destructor
    // from doing so.
    return std::exchange(m_fd, -1);
}

std::string DaemonHandshake::takeHeld()
{
    return std::exchange(m_held, {});
}

}  // namespace korvel::ecs::relay
