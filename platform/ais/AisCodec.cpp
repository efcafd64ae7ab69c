/*
 * Turns AIS sentences, one line at a time, into Message records of raw field values, and converts
 * those values to degrees, knots and metres on request. Decoder::decode() checks the line, joins
 * multi-part payloads and hands a complete one to finish(), which calls decodePayload() to pick
 * the fields out by bit offset. Parts wait in m_groups, keyed by own/other and channel, so the
 * parts of a message must arrive in order and on the same channel. A refused line goes through
 * skip(), which counts the reason in m_stats and keeps it in m_lastSkip.
 */
#include "AisCodec.h"

#include <cmath>
#include <limits>
#include <vector>

#include "ulvaric/nmea/Checksum.h"
#include "ulvaric/nmea/SixBit.h"

namespace sim::ais {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A one-digit field ("1" … "9"); -1 when it is anything else.
int digit(std::string_view field)
{
    return field.size() == 1 && field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : -1;
}

// Typed access to the bits by offset and width. It keeps only a reference, so the Bits object must
// outlive it.
class Reader
{
public:
    explicit Reader(const ulvaric::nmea::Bits& bits) : m_bits(bits) {}

    uint32_t u(size_t offset, unsigned width) const { return m_bits.read(offset, width); }
    // Two's complement of any width from 1 to 32: with the top bit set, 2^width is subtracted. For
    // width 8, raw 255 becomes 255 - 256 = -1, and 127 stays 127. The 64-bit arithmetic keeps the
    // shift and the subtraction from overflowing at width 32.
    int i(size_t offset, unsigned width) const
    {
        const uint32_t raw = m_bits.read(offset, width);
        const uint32_t sign = 1u << (width - 1);
        return static_cast<int>(raw & sign ? static_cast<int64_t>(raw) - (int64_t(1) << width) : raw);
    }
    bool b(size_t offset) const { return m_bits.read(offset, 1) != 0; }
    std::string raw(size_t offset, size_t chars) const { return m_bits.readText(offset, chars); }
    // Text up to its first '@' (padding), less trailing blanks.
    std::string text(size_t offset, size_t chars) const { return trimmed(raw(offset, chars)); }
    // The cut at '@' comes first, so blanks just before the padding go too: "ABC @@" becomes
    // "ABC". Type 21 calls this itself, after joining the two pieces of a name.
    static std::string trimmed(std::string s)
    {
        const size_t at = s.find('@');
        if (at != std::string::npos)
            s.resize(at);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    size_t size() const { return m_bits.size(); }

private:
    const ulvaric::nmea::Bits& m_bits;
};

// Reads 30 consecutive bits from `offset`: 9 + 9 + 6 + 6. The caller must have checked that they
// are there.
void dimensions(const Reader& r, size_t offset, Message& m)
{
    m.to_bow = static_cast<int>(r.u(offset, 9));
    m.to_stern = static_cast<int>(r.u(offset + 9, 9));
    m.to_port = static_cast<int>(r.u(offset + 18, 6));
    m.to_starboard = static_cast<int>(r.u(offset + 24, 6));
}

// The fields from speed to heading shared by types 18 and 19.
void classBPosition(const Reader& r, Message& m)
{
    m.speed = static_cast<int>(r.u(46, 10));
    m.accuracy = r.b(56);
    m.lon = r.i(57, 28);
    m.lat = r.i(85, 27);
    m.course = static_cast<int>(r.u(112, 12));
    m.heading = static_cast<int>(r.u(124, 9));
    m.second = static_cast<int>(r.u(133, 6));
}

// Bits a message of each type needs: up to the last field decoded here.
size_t neededBits(int type, int partno)
{
    switch (type) {
    case 1:
    case 2:
    case 3: return 149;
    case 4: return 138;
    case 5: return 422;
    case 9:
    case 18: return 148;
    case 19: return 308;
    case 21: return 272;
    case 24: return partno == 0 ? 160 : 162;
    case 6: return 88;
    case 8: return 56;
    case 12: return 72;
    case 14: return 40;
    default: return 0;
    }
}

bool isText(int type)
{
    return type == 6 || type == 8 || type == 12 || type == 14;
}

// The four types that carry text or binary data are decoded only when the caller asks for them;
// otherwise they end as UnknownType.
bool decodes(int type, bool textMessages)
{
    if (isText(type))
        return textMessages;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
    case 18:
    case 19:
    case 21:
    case 24: return true;
    default: return false;
    }
}

}  // namespace

const char* skipName(Skip skip)
{
    switch (skip) {
    case Skip::BadChecksum: return "bad checksum";
    case Skip::NotAis: return "not an AIS sentence";
    case Skip::TooLong: return "line too long";
    case Skip::TooManyParts: return "bad part count";
    case Skip::BadFillBits: return "bad fill bits";
    case Skip::BadCharacter: return "character outside the six-bit set";
    case Skip::MissingPart: return "missing part";
    case Skip::OutOfOrderPart: return "part out of order";
    case Skip::ForeignPart: return "part of another message";
    case Skip::ShortPayload: return "payload too short";
    case Skip::UnknownType: return "type not decoded";
    case Skip::Count: break;
    }
    return "?";
}

// The raw value counts 1/10000 minute, so 600000 make one degree. 28 signed bits reach about ±223
// degrees, and whatever lies beyond 180, such as the "not available" value of 181 degrees, becomes
// NaN.
double Message::longitude() const
{
    const double degrees = lon / 600000.0;
    return std::abs(degrees) <= 180.0 ? degrees : kNaN;
}

double Message::latitude() const
{
    const double degrees = lat / 600000.0;
    return std::abs(degrees) <= 90.0 ? degrees : kNaN;
}

// Type 9 (aircraft) sends whole knots, the other types tenths: raw 123 is 123 knots for type 9 and
// 12.3 for type 1.
double Message::speedKnots() const
{
    if (speed >= kSpeedUnavailable || speed < 0)
        return kNaN;
    return type == 9 ? double(speed) : speed / 10.0;
}

double Message::courseDegrees() const
{
    return course >= 0 && course < kCourseUnavailable ? course / 10.0 : kNaN;
}

double Message::headingDegrees() const
{
    return heading >= 0 && heading < 360 ? double(heading) : kNaN;
}

// The sent value is 4.733 times the square root of the rate in degrees per minute, so it is
// divided and squared, and the sign put back afterwards. Raw 20 gives about 17.9, raw -20 about
// -17.9.
double Message::rateOfTurn() const
{
    // ±127: turning fast to port or starboard with no turn indicator, the rate never measured.
    if (turn == kTurnUnavailable || turn <= -127 || turn >= 127)
        return kNaN;
    const double root = turn / 4.733;
    return turn < 0 ? -root * root : root * root;
}

// A raw 0 means no draught was given, so it becomes NaN rather than 0 metres; 75 gives 7.5.
double Message::draughtMetres() const
{
    return draught > 0 ? draught / 10.0 : kNaN;
}

// This is not the number of refused lines: a group given up when a new message starts adds one
// MissingPart, though the line that caused it may decode well.
size_t Stats::skippedTotal() const
{
    size_t total = 0;
    for (size_t n : skipped)
        total += n;
    return total;
}

namespace {

// The text of a text telegram (DAC 1, FI 0) in a binary message's data from `data` on.
void textTelegram(const Reader& r, size_t data, Message& m)
{
    if (m.dac != 1 || m.fid != 0 || r.size() < data + 12)
        return;
    m.ack_required = r.b(data);
    m.text_seqno = static_cast<int>(r.u(data + 1, 11));
    m.text = r.text(data + 12, (r.size() - data - 12) / 6);
}

}  // namespace

// Writes `out` only on success and `reason` only on failure, so a refused payload leaves the
// caller's message as it was.
bool decodePayload(std::string_view payload, unsigned fillBits, Message& out, Skip& reason, bool textMessages)
{
    if (fillBits > 5) {
        reason = Skip::BadFillBits;
        return false;
    }
    ulvaric::nmea::Bits bits;
    if (!ulvaric::nmea::Bits::fromArmoured(payload, fillBits, bits)) {
        // Only a character outside the set, or fill bits beyond the payload, refuse it.
        reason = payload.size() * 6 < fillBits ? Skip::ShortPayload : Skip::BadCharacter;
        return false;
    }
    const Reader r(bits);
    // 38 bits hold the header common to all types: 6 for the type, 2 for the repeat count and 30
    // for the MMSI.
    if (r.size() < 38) {
        reason = Skip::ShortPayload;
        return false;
    }
    Message m;
    m.type = static_cast<int>(r.u(0, 6));
    m.repeat = static_cast<int>(r.u(6, 2));
    m.mmsi = r.u(8, 30);
    if (!decodes(m.type, textMessages)) {
        reason = Skip::UnknownType;
        return false;
    }
    // The part number has to be known before the length test, because the two parts need different
    // lengths. Its two bits can also hold 2 or 3, which are refused; -1 marks a payload that ends
    // before bit 40.
    if (m.type == 24) {
        m.partno = r.size() >= 40 ? static_cast<int>(r.u(38, 2)) : -1;
        if (m.partno > 1) {
            reason = Skip::UnknownType;
            return false;
        }
    }
    if (m.partno < 0 && m.type == 24) {
        reason = Skip::ShortPayload;
        return false;
    }
    if (r.size() < neededBits(m.type, m.partno)) {
        reason = Skip::ShortPayload;
        return false;
    }

    switch (m.type) {
    case 1:
    case 2:
    case 3:
        m.status = static_cast<int>(r.u(38, 4));
        m.turn = r.i(42, 8);
        m.speed = static_cast<int>(r.u(50, 10));
        m.accuracy = r.b(60);
        m.lon = r.i(61, 28);
        m.lat = r.i(89, 27);
        m.course = static_cast<int>(r.u(116, 12));
        m.heading = static_cast<int>(r.u(128, 9));
        m.second = static_cast<int>(r.u(137, 6));
        m.raim = r.b(148);
        break;
    case 4:
        m.accuracy = r.b(78);
        m.lon = r.i(79, 28);
        m.lat = r.i(107, 27);
        m.epfd = static_cast<int>(r.u(134, 4));
        // This bit lies past the 138 bits required of type 4, so a shorter report is still
        // decoded, with the flag false.
        m.raim = r.size() > 148 && r.b(148);
        break;
    case 5:
        m.imo = r.u(40, 30);
        m.callsign = r.text(70, 7);
        m.shipname = r.text(112, 20);
        m.shiptype = static_cast<int>(r.u(232, 8));
        dimensions(r, 240, m);
        m.epfd = static_cast<int>(r.u(270, 4));
        m.eta.month = static_cast<int>(r.u(274, 4));
        m.eta.day = static_cast<int>(r.u(278, 5));
        m.eta.hour = static_cast<int>(r.u(283, 5));
        m.eta.minute = static_cast<int>(r.u(288, 6));
        m.draught = static_cast<int>(r.u(294, 8));
        m.destination = r.text(302, 20);
        // A payload of exactly 422 bits ends before this flag, and 1 is then taken.
        m.dte = r.size() > 422 ? static_cast<int>(r.u(422, 1)) : 1;
        break;
    case 9:
        m.alt = static_cast<int>(r.u(38, 12));
        m.speed = static_cast<int>(r.u(50, 10));
        m.accuracy = r.b(60);
        m.lon = r.i(61, 28);
        m.lat = r.i(89, 27);
        m.course = static_cast<int>(r.u(116, 12));
        m.second = static_cast<int>(r.u(128, 6));
        m.dte = static_cast<int>(r.u(142, 1));
        m.raim = r.b(147);
        break;
    case 18:
        classBPosition(r, m);
        m.raim = r.b(147);
        break;
    case 19:
        classBPosition(r, m);
        m.shipname = r.text(143, 20);
        m.shiptype = static_cast<int>(r.u(263, 8));
        dimensions(r, 271, m);
        m.epfd = static_cast<int>(r.u(301, 4));
        m.raim = r.b(305);
        m.dte = static_cast<int>(r.u(306, 1));
        break;
    case 21: {
        m.aid_type = static_cast<int>(r.u(38, 5));
        std::string name = r.raw(43, 20);
        // A name longer than 20 characters goes on in the extension after the fixed fields.
        if (name.find('@') == std::string::npos && r.size() >= 278)
            name += r.raw(272, (r.size() - 272) / 6);
        m.name = Reader::trimmed(std::move(name));
        m.accuracy = r.b(163);
        m.lon = r.i(164, 28);
        m.lat = r.i(192, 27);
        dimensions(r, 219, m);
        m.epfd = static_cast<int>(r.u(249, 4));
        m.second = static_cast<int>(r.u(253, 6));
        m.off_position = r.b(259);
        m.raim = r.b(268);
        m.virtual_aid = r.b(269);
        break;
    }
    case 24:
        if (m.partno == 0) {
            m.shipname = r.text(40, 20);
        } else {
            m.shiptype = static_cast<int>(r.u(40, 8));
            m.callsign = r.text(90, 7);
            // Auxiliary craft (MMSI 98XXXYYYY) name their mother ship instead of dimensions.
            if (m.mmsi / 10000000 == 98)
                m.mothership_mmsi = r.u(132, 30);
            else
                dimensions(r, 132, m);
        }
        break;
    case 6:
        m.seqno = static_cast<int>(r.u(38, 2));
        m.dest_mmsi = r.u(40, 30);
        m.retransmit = r.b(70);
        m.dac = static_cast<int>(r.u(72, 10));
        m.fid = static_cast<int>(r.u(82, 6));
        textTelegram(r, 88, m);
        break;
    case 8:
        m.dac = static_cast<int>(r.u(40, 10));
        m.fid = static_cast<int>(r.u(50, 6));
        textTelegram(r, 56, m);
        break;
    case 12:
        m.seqno = static_cast<int>(r.u(38, 2));
        m.dest_mmsi = r.u(40, 30);
        m.retransmit = r.b(70);
        m.text = r.text(72, (r.size() - 72) / 6);
        break;
    case 14: m.text = r.text(40, (r.size() - 40) / 6); break;
    default: break;
    }
    out = std::move(m);
    return true;
}

// Its empty result lets decode() and finish() count a refusal and return in one statement. The
// reason serves as the array index, so it must be a real reason and not Skip::Count.
std::optional<Message> Decoder::skip(Skip reason)
{
    ++m_stats.skipped[static_cast<size_t>(reason)];
    m_lastSkip = reason;
    return std::nullopt;
}

// Half-joined messages are dropped without being counted; their remaining parts will later be
// refused as MissingPart. The choice of decoding text messages stays as it is.
void Decoder::clear()
{
    m_stats = {};
    m_lastSkip.reset();
    m_groups.clear();
}

// `own` and `channel` come from the sentence, not the payload, so they are set after
// decodePayload() has filled the message.
std::optional<Message> Decoder::finish(std::string_view payload, unsigned fillBits, bool own, char channel)
{
    Message m;
    Skip reason = Skip::NotAis;
    if (!decodePayload(payload, fillBits, m, reason, m_textMessages))
        return skip(reason);
    m.own = own;
    m.channel = channel;
    ++m_stats.messages;
    return m;
}

// An empty result has two meanings: m_lastSkip is set when the line was refused, and stays empty
// when a part was stored and more are awaited.
std::optional<Message> Decoder::decode(std::string_view line)
{
    ++m_stats.lines;
    m_lastSkip.reset();
    if (line.size() > kMaxLineLength)
        return skip(Skip::TooLong);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // A tag block in front of the sentence carries nothing the codec needs.
    if (!line.empty() && line.front() == '\\') {
        const size_t close = line.find('\\', 1);
        if (close == std::string_view::npos)
            return skip(Skip::NotAis);
        line.remove_prefix(close + 1);
    }
    if (line.empty() || line.front() != '!')
        return skip(Skip::NotAis);
    std::string_view body = line.substr(1);
    const size_t star = body.find('*');
    if (star != std::string_view::npos) {
        // What follows "*hh" (a receiver's own fields) is not part of the sentence.
        if (star + 2 >= body.size())
            return skip(Skip::BadChecksum);
        const int hi = ulvaric::nmea::hexDigit(body[star + 1]);
        const int lo = ulvaric::nmea::hexDigit(body[star + 2]);
        if (hi < 0 || lo < 0 || ulvaric::nmea::nmeaChecksum(body.substr(0, star)) != ((hi << 4) | lo))
            return skip(Skip::BadChecksum);
        body = body.substr(0, star);
    }
    const auto f = ulvaric::nmea::splitFields(body);
    // The length test on the first field comes before substr(2), which skips the two talker
    // characters, as in "AIVDM".
    if (f.size() < 7 || f[0].size() != 5 || (f[0].substr(2) != "VDM" && f[0].substr(2) != "VDO"))
        return skip(Skip::NotAis);
    const bool own = f[0].substr(2) == "VDO";
    const int count = digit(f[1]);
    const int number = digit(f[2]);
    if (count < 1 || number < 1 || number > count)
        return skip(Skip::TooManyParts);
    if (f[3].size() > 1 || f[4].size() > 1)
        return skip(Skip::NotAis);
    const char channel = f[4].empty() ? char(0) : f[4][0];
    const std::string_view payload = f[5];
    const int fill = f[6].empty() ? 0 : digit(f[6]);
    if (fill < 0 || fill > 5)
        return skip(Skip::BadFillBits);
    for (char c : payload)
        if (ulvaric::nmea::dearmour(c) < 0) {
            // One bad part spoils the whole message, so the group waiting on this channel goes
            // too, and its later parts count as MissingPart.
            m_groups.erase({own, channel});
            return skip(Skip::BadCharacter);
        }

    const auto key = std::make_pair(own, channel);
    auto pending = m_groups.find(key);
    if (number == 1) {
        // A new message on the channel: a group still waiting for parts is given up.
        if (pending != m_groups.end()) {
            m_groups.erase(pending);
            // Counted directly instead of through skip(), because the current line is not the one
            // at fault and m_lastSkip must not blame it.
            ++m_stats.skipped[static_cast<size_t>(Skip::MissingPart)];
        }
        if (count == 1)
            return finish(payload, static_cast<unsigned>(fill), own, channel);
        Group group;
        group.count = count;
        group.next = 2;
        // The fields are views into the caller's line, which need not live until the next part
        // comes, so the group takes copies.
        group.sequence = std::string(f[3]);
        group.payload = std::string(payload);
        m_groups.emplace(key, std::move(group));
        return std::nullopt;
    }
    if (pending == m_groups.end())
        return skip(Skip::MissingPart);
    Group& group = pending->second;
    // The waiting group is kept here, since its own next part may still follow.
    if (group.count != count || group.sequence != f[3])
        return skip(Skip::ForeignPart);
    // A gap or a repeat ends the group: after part 1 of 3, part 3 meets next == 2 and is refused,
    // and a part 2 arriving later finds no group.
    if (group.next != number) {
        m_groups.erase(pending);
        return skip(Skip::OutOfOrderPart);
    }
    group.payload += payload;
    if (number < count) {
        ++group.next;
        return std::nullopt;
    }
    // The payload is moved out first because erasing destroys the group that `group` refers to.
    // finish() then reads from `whole`, with the fill bits of the last part, where the padding of
    // the joined payload lies.
    const std::string whole = std::move(group.payload);
    m_groups.erase(pending);
    return finish(whole, static_cast<unsigned>(fill), own, channel);
}

}  // namespace sim::ais
