#include "system/relay/BusPump.h"

#include <algorithm>
#include <utility>

#include "system/relay/BusWire.h"

namespace korvel::ecs::relay {

namespace {

// How many calls the relay answered are remembered, so that the daemon's late answers are dropped.
constexpr size_t kPumpAnsweredKept = 4096;
// The largest answer carrying a bus address that is read whole to be replaced; a larger one is
// answered with an error.
constexpr size_t kPumpAddressReplyBytes = 64 * 1024;
const std::string kPumpNoReply = "org.freedesktop.DBus.Error.NoReply";
// The answer to a bus address asked for that carries none the relay can stand for.
const std::string kPumpNoAddress = "org.freedesktop.DBus.Error.Failed";

enum class Next { Broken, Wait, Header };

// Drops and passes on what is left of the message under way, then reads the next message's
// header once it is whole; Broken when the stream holds what is no message.
template<typename Stream>
Next nextHeader(Stream& s, size_t bufferBytes, std::optional<buswire::Header>* header, size_t* length)
{
    if (s.dropping > 0) {
        const size_t dropped = std::min(s.dropping, s.in.size());
        s.in.erase(0, dropped);
        s.dropping -= dropped;
    }
    if (s.passing > 0) {
        const size_t moved = std::min(s.passing, s.in.size());
        s.out.append(s.in, 0, moved);
        s.in.erase(0, moved);
        s.passing -= moved;
    }
    if (s.dropping > 0 || s.passing > 0 || s.in.empty())
        return Next::Wait;
    size_t headerLength = 0;
    const buswire::Frame found = buswire::headerFrame(s.in, &headerLength, length);
    if (found == buswire::Frame::Invalid || headerLength > bufferBytes)
        return Next::Broken;
    if (found == buswire::Frame::Partial)
        return Next::Wait;
    *header = buswire::parseHeader(s.in);
    return *header ? Next::Header : Next::Broken;
}

}  // namespace

BusPump::BusPump(int daemon, int peer, std::string uniqueName, Limits limits, RelayAddress relayAddress,
                 std::string toPeer, std::string fromDaemon, std::string fromPeer, Time now)
    : m_daemon(daemon), m_peer(peer), m_uniqueName(std::move(uniqueName)), m_limits(limits),
      m_relayAddress(std::move(relayAddress))
{
    m_down.out = std::move(toPeer);
    m_down.in = std::move(fromDaemon);
    m_up.in = std::move(fromPeer);
    if (!this->fromDaemon(now) || !this->fromPeer(now)) {
        close();
        return;
    }
    flushDaemon(now);
    flushPeer();
}

BusPump::~BusPump()
{
    close();
}

short BusPump::daemonEvents() const
{
    if (m_daemon < 0)
        return 0;
    return short((m_down.held() < m_limits.bufferBytes ? POLLIN : 0) | (m_up.out.empty() ? 0 : POLLOUT));
}

short BusPump::peerEvents() const
{
    if (m_peer < 0)
        return 0;
    const bool reading = m_daemon >= 0 && m_up.held() < m_limits.bufferBytes;
    return short((reading ? POLLIN : 0) | (m_down.out.empty() ? 0 : POLLOUT));
}

std::optional<Time> BusPump::due() const
{
    std::optional<Time> nearest = earliest(m_daemonDue, m_drainDue);
    if (!m_callDue.empty() && m_daemon >= 0)
        nearest = earliest(nearest, m_callDue.front().first);
    return nearest;
}

void BusPump::onDaemon(short revents, Time now)
{
    if (revents & POLLOUT) {
        flushDaemon(now);
        if (closed())
            return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    const bool open = readInto(m_daemon, m_down.in, roomUnder(m_limits.bufferBytes, m_down.held()));
    if (!fromDaemon(now)) {
        close();
        return;
    }
    flushPeer();
    if (closed())
        return;
    if (!open || (m_down.held() >= m_limits.bufferBytes && (revents & (POLLHUP | POLLERR)))) {
        closeFd(m_daemon);
        // What is left of a message cut short is no message for the peer.
        if (m_down.passing > 0 || !m_down.in.empty()) {
            close();
            return;
        }
        m_drainDue = after(now, m_limits.answerMs);
        if (m_down.out.empty())
            close();
    }
}

void BusPump::onPeer(short revents, Time now)
{
    if (revents & POLLOUT) {
        flushPeer();
        if (closed())
            return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    if (m_daemon < 0) {
        // Draining: a peer gone takes nothing more.
        if (revents & (POLLHUP | POLLERR))
            close();
        return;
    }
    const bool open = readInto(m_peer, m_up.in, roomUnder(m_limits.bufferBytes, m_up.held()));
    if (!fromPeer(now)) {
        close();
        return;
    }
    flushDaemon(now);
    if (!closed() && (!open || (m_up.held() >= m_limits.bufferBytes && (revents & (POLLHUP | POLLERR)))))
        close();
}

bool BusPump::fromPeer(Time now)
{
    Stream& s = m_up;
    for (;;) {
        std::optional<buswire::Header> header;
        size_t length = 0;
        const Next next = nextHeader(s, m_limits.bufferBytes, &header, &length);
        if (next != Next::Header)
            return next == Next::Wait;
        if (header->type == buswire::MethodCall && !(header->flags & buswire::kNoReplyExpected) &&
            !m_calls.count(header->serial)) {
            Call call;
            call.asked = now;
            call.destination = header->destination;
            // A call may leave its interface out: the member alone asks then.
            call.asksBusAddress =
                header->member == "GetAddress" && (header->interface.empty() || header->interface == "org.a11y.Bus");
            m_calls.emplace(header->serial, std::move(call));
            m_callDue.emplace_back(after(now, m_limits.callMs), header->serial);
        }
        s.passing = length;
    }
}

bool BusPump::fromDaemon(Time now)
{
    Stream& s = m_down;
    for (;;) {
        std::optional<buswire::Header> header;
        size_t length = 0;
        const Next next = nextHeader(s, m_limits.bufferBytes, &header, &length);
        if (next != Next::Header)
            return next == Next::Wait;
        const bool reply = header->type == buswire::MethodReturn || header->type == buswire::Error;
        if (reply && header->replySerial && m_answered.count(*header->replySerial)) {
            // Answered by the relay already: the caller has moved on.
            m_answered.erase(*header->replySerial);
            s.dropping = length;
            continue;
        }
        if (reply && header->replySerial) {
            const auto call = m_calls.find(*header->replySerial);
            if (call != m_calls.end()) {
                const Call answered = call->second;
                m_calls.erase(call);
                if (answered.asksBusAddress && m_relayAddress && header->type == buswire::MethodReturn) {
                    // Whatever the answer's shape, Qt connects to its first string: only an address
                    // the relay wrote goes on, in an answer of its own.
                    const bool readable = length <= kPumpAddressReplyBytes;
                    if (readable && s.in.size() < length) {
                        m_calls.emplace(*header->replySerial, answered);
                        return true;
                    }
                    waited(answered, now);
                    const std::optional<std::string> address =
                        readable ? buswire::firstString(s.in, *header) : std::nullopt;
                    const std::string relayed = address ? m_relayAddress(*address) : std::string();
                    if (!relayed.empty()) {
                        s.out += buswire::stringReply(*header, relayed);
                        s.in.erase(0, length);
                    } else {
                        s.out += buswire::errorReply(++m_serial | 0x80000000u, *header->replySerial, m_uniqueName,
                                                     answered.destination, kPumpNoAddress,
                                                     "the bus address handed out cannot be relayed");
                        s.dropping = length;
                    }
                    continue;
                }
                waited(answered, now);
            }
        }
        s.passing = length;
    }
}

void BusPump::flushDaemon(Time now)
{
    if (m_daemon < 0)
        return;
    bool moved = false;
    if (!sendFrom(m_daemon, m_up.out, &moved)) {
        close();
        return;
    }
    // The daemon must keep taking what waits for it.
    if (m_up.out.empty())
        m_daemonDue.reset();
    else if (moved || !m_daemonDue)
        m_daemonDue = after(now, m_limits.answerMs);
    // Room again: what the peer sent meanwhile is looked at.
    if (!m_up.in.empty() && !fromPeer(now))
        close();
}

void BusPump::flushPeer()
{
    if (!sendFrom(m_peer, m_down.out)) {
        close();
        return;
    }
    if (m_drainDue && m_down.out.empty())
        close();
}

void BusPump::expire(Time now)
{
    if (closed())
        return;
    if ((m_daemonDue && now >= *m_daemonDue) || (m_drainDue && now >= *m_drainDue)) {
        close();
        return;
    }
    bool answered = false;
    while (m_daemon >= 0 && !m_callDue.empty() && m_callDue.front().first <= now) {
        const uint32_t serial = m_callDue.front().second;
        m_callDue.pop_front();
        const auto call = m_calls.find(serial);
        if (call == m_calls.end())
            continue;
        // An answer can go only between the daemon's messages: one stopped half-way is beyond repair.
        if (m_down.passing > 0) {
            close();
            return;
        }
        m_down.out +=
            buswire::errorReply(++m_serial | 0x80000000u, serial, m_uniqueName, call->second.destination, kPumpNoReply,
                                "the bus did not answer within " + std::to_string(m_limits.callMs) + " ms");
        waited(call->second, now);
        m_calls.erase(call);
        m_answered.insert(serial);
        m_answeredOrder.push_back(serial);
        if (m_answeredOrder.size() > kPumpAnsweredKept) {
            m_answered.erase(m_answeredOrder.front());
            m_answeredOrder.pop_front();
        }
        ++m_answeredByRelay;
        answered = true;
    }
    if (answered)
        flushPeer();
}

void BusPump::waited(const Call& call, Time now)
{
    m_longestWaitMs = std::max<long long>(
        m_longestWaitMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - call.asked).count());
}

void BusPump::close()
{
    closeFd(m_daemon);
    closeFd(m_peer);
    m_down = {};
    m_up = {};
    m_calls.clear();
    m_callDue.clear();
    m_daemonDue.reset();
    m_drainDue.reset();
}

}  // namespace korvel::ecs::relay
