/*
 * Plays the server's side of a D-Bus connection's opening for one local peer: socket bytes gather
 * in m_in, complete lines go through line() until BEGIN, and takeHello() then takes the first
 * message, which must be Hello. Replies gather in m_out and flush() sends what the socket takes.
 * The owner polls with events(), passes the result to onEvents(), and once the state is HelloCame
 * calls answerHello(), which gives the socket and both buffers away. A refusal, a closed socket or
 * an exceeded bound ends in fail().
 */
#include "system/relay/PeerHandshake.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "system/relay/BusWire.h"

namespace korvel::ecs::relay {

namespace {

// The longest line of the peer's authentication, and how many it may send: libdbus needs four.
constexpr size_t kPeerLineBytes = 4096;
// The seventeenth line ends the connection, so a peer cannot retry AUTH without end.
constexpr int kPeerLines = 16;
// Hello and what may come with it before its answer.
constexpr size_t kPeerGreetingBytes = 64 * 1024;
// The serial of the relay's answer to the peer's Hello.
constexpr uint32_t kPeerHelloReplySerial = 1;

}  // namespace

short PeerHandshake::events() const
{
    if (m_state == State::Failed)
        return 0;
    return short((m_in.size() < kPeerGreetingBytes ? POLLIN : 0) | (m_out.empty() ? 0 : POLLOUT));
}

void PeerHandshake::onEvents(short revents)
{
    if (revents & POLLOUT) {
        flush();
        if (m_state == State::Failed)
            return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    const bool open = readInto(m_fd, m_in, roomUnder(kPeerGreetingBytes, m_in.size()));
    if (m_state == State::Authenticating) {
        if (!m_saidNul && !m_in.empty()) {
            if (m_in[0] != '\0') {
                fail();
                return;
            }
            // The client's opening NUL byte stands before the first line and is dropped just once,
            // or it would be read as part of AUTH.
            m_saidNul = true;
            m_in.erase(0, 1);
        }
        // BEGIN ends the loop with the bytes behind it still in m_in: they are binary messages,
        // and a CRLF among them is no line end.
        for (;;) {
            const size_t end = m_in.find("\r\n");
            if (end == std::string::npos || m_state != State::Authenticating)
                break;
            const std::string text = m_in.substr(0, end);
            m_in.erase(0, end + 2);
            line(text);
        }
        if (m_state == State::Authenticating && m_in.size() > kPeerLineBytes)
            fail();
    }
    if (m_state == State::Greeting)
        takeHello();
    // What comes behind Hello waits for its answer, up to a bound.
    if (m_state != State::Failed && (!open || m_in.size() >= kPeerGreetingBytes))
        fail();
    if (m_state != State::Failed)
        flush();
}

void PeerHandshake::line(const std::string& text)
{
    if (++m_lines > kPeerLines) {
        fail();
        return;
    }
    // Matches whole words: "AUTH EXTERNAL 31" counts as AUTH EXTERNAL, "AUTHX" not as AUTH. AUTH
    // EXTERNAL has to be tested first, since AUTH matches it too.
    const auto is = [&text](const char* command) {
        const size_t size = std::strlen(command);
        return text.compare(0, size, command) == 0 && (text.size() == size || text[size] == ' ');
    };
    if (is("AUTH EXTERNAL")) {
        m_out += "OK " + m_guid + "\r\n";
        m_authenticated = true;
    } else if (is("AUTH") || is("CANCEL") || is("ERROR")) {
        m_out += "REJECTED EXTERNAL\r\n";
        m_authenticated = false;
    } else if (is("BEGIN") && m_authenticated) {
        m_state = State::Greeting;
    } else if (is("BEGIN")) {
        fail();
    } else {
        // NEGOTIATE_UNIX_FD among them: no descriptors are passed.
        m_out += "ERROR\r\n";
    }
}

void PeerHandshake::takeHello()
{
    size_t length = 0;
    std::optional<buswire::Header> header;
    if (buswire::firstMessage(m_in, &length, &header) == buswire::Frame::Partial)
        return;
    const bool hello = header && header->type == buswire::MethodCall && header->member == "Hello" &&
                       header->destination == buswire::kBusName &&
                       (header->interface.empty() || header->interface == buswire::kBusName);
    if (!hello) {
        fail();
        return;
    }
    m_helloSerial = header->serial;
    m_in.erase(0, length);
    m_state = State::HelloCame;
}

PeerHandshake::Greeted PeerHandshake::answerHello(const std::string& uniqueName)
{
    Greeted greeted;
    greeted.toPeer = std::move(m_out);
    greeted.toPeer += buswire::helloReply(kPeerHelloReplySerial, m_helloSerial, uniqueName);
    // Whatever the peer sent behind Hello is the daemon's.
    greeted.fromPeer = std::move(m_in);
    // With m_fd at -1 the destructor leaves the handed-over socket open, and Failed makes events()
    // ask for nothing more.
    greeted.fd = std::exchange(m_fd, -1);
    m_state = State::Failed;
    return greeted;
}

void PeerHandshake::flush()
{
    if (!sendFrom(m_fd, m_out))
        fail();
}

void PeerHandshake::fail()
{
    closeFd(m_fd);
    m_state = State::Failed;
    m_in.clear();
    m_out.clear();
}

}  // namespace korvel::ecs::relay
