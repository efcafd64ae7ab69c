/*
 * Turns filled sentence objects into the text to be sent. The serialize methods format their
 * values as fields and pass them to frame, which joins them and adds the checksum. The two text
 * messages go there through serializeAs, which packs the text into six-bit characters, calls frame
 * once to measure the overhead and then once per part. Only the two atomic counters that number
 * the text messages are shared between objects.
 */
#include "ulvaric/nmea/NmeaSentences.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ulvaric/nmea/Checksum.h"
#include "ulvaric/nmea/SixBit.h"

namespace ulvaric::nmea::data {

namespace {

constexpr size_t kMaxSentenceLength = 82;  // start character to line end, both included

// Printable ASCII as it is; reserved characters, controls and other bytes as "^hh".
std::string textField(const std::string& text, size_t maxCharacters = std::string::npos)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The limit counts input bytes before escaping, so the result can be up to three times as
    // long.
    const size_t count = std::min(text.size(), maxCharacters);
    for (size_t i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7e || std::strchr(",*$!\\^~", c)) {
            out += '^';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A value out of range gives an empty field, as an unset one does; compare `clamped`, which sends
// the nearest bound.
std::string integer(const std::optional<int>& value, int low, int high, const char* format = "%d")
{
    if (!value || *value < low || *value > high)
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, format, *value);
    return buf;
}

int clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// With the bounds 0 and 511, 600 is sent as 511 and -3 as 0; an unset value stays an empty field.
std::string clamped(const std::optional<int>& value, int low, int high)
{
    return value ? std::to_string(clamp(*value, low, high)) : std::string();
}

// Identifiers taken in turn by every message object of the process.
std::atomic<unsigned> g_sequentialIds{0};
std::atomic<unsigned> g_textSequences{0};

}  // namespace

bool NmeaSentence::addressUsable() const
{
    if (m_address.size() != 3 || (m_address[0] != '$' && m_address[0] != '!'))
        return false;
    for (size_t i = 1; i < 3; ++i) {
        const char c = m_address[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string NmeaSentence::frame(const char* formatter, const std::vector<std::string>& fields) const
{
    if (!addressUsable())
        return {};
    std::string body = m_address.substr(1) + formatter;
    for (const auto& field : fields) {
        body += ',';
        body += field;
    }
    return withChecksum(body, m_address[0]) + "\r\n";
}

std::string NmeaVSD::serialize() const
{
    // Stays empty, and so leaves the field empty, for an unset, negative or non-finite draught.
    std::string draught;
    // The AIS holds 0 to 25.5 m; 25.5 stands for that or more.
    if (m_draught && std::isfinite(*m_draught) && *m_draught >= 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", std::min(*m_draught, 25.5));
        draught = buf;
    }
    return frame("VSD", {clamped(m_shipType, 0, 255), draught, clamped(m_persons, 0, 8191),
                         m_destination ? textField(*m_destination, 20) : std::string(), textField(m_etaTime),
                         integer(m_etaDay, 0, 31, "%02d"), integer(m_etaMonth, 0, 12, "%02d"),
                         integer(m_navStatus, 0, 15), integer(m_regional, 0, 15)});
}

std::string NmeaSSD::serialize() const
{
    return frame("SSD", {m_callSign ? textField(*m_callSign, 7) : std::string(),
                         m_shipName ? textField(*m_shipName, 20) : std::string(), clamped(m_refA, 0, 511),
                         clamped(m_refB, 0, 511), clamped(m_refC, 0, 63), clamped(m_refD, 0, 63),
                         m_dte ? textField(std::string(1, *m_dte)) : std::string(), textField(m_source, 2)});
}

// Both numbers are drawn at construction, so serializing an object again repeats them. The moduli
// fit 2 and 11 bits, and as both divide the range of unsigned, the sequences go on without a jump
// when a counter wraps.
NmeaAisText::NmeaAisText()
    : m_sequentialId(static_cast<uint8_t>(g_sequentialIds.fetch_add(1) % 4)),
      m_textSequence(static_cast<uint16_t>(g_textSequences.fetch_add(1) % 2048))
{
}

size_t NmeaAisText::replacedCharacters() const
{
    // Runs the same conversion as serializeAs on a scratch bit string, so the count matches what
    // is sent.
    Bits bits;
    return bits.appendText(m_text);
}

std::string NmeaAisText::serializeAs(const char* formatter, const std::vector<std::string>& head,
                                     bool ackRequired) const
{
    if (m_text.empty() || !addressUsable())
        return {};
    Bits bits;
    // These 28 bits come before the text and take up payload room; for other message ids
    // `ackRequired` has no effect.
    if (m_messageId == 6 || m_messageId == 8) {
        bits.append(1, 10);  // DAC: international
        bits.append(0, 6);  // FI: text telegram
        bits.append(ackRequired ? 1 : 0, 1);
        bits.append(m_textSequence, 11);
    }
    bits.appendText(m_text);
    unsigned fillBits = 0;
    const std::string payload = bits.armoured(fillBits);

    // Every sentence has the same fields but the payload: what is left of 82 characters.
    std::vector<std::string> fields{"9", "9"};
    fields.insert(fields.end(), head.begin(), head.end());
    fields.push_back({});
    fields.push_back("0");
    const size_t frameLength = frame(formatter, fields).size();
    // Keeps the unsigned subtraction below from wrapping and the division from meeting zero.
    if (frameLength >= kMaxSentenceLength)
        return {};
    const size_t room = kMaxSentenceLength - frameLength;
    // Rounds up. An ABM with a one-digit channel and message id 12 has a frame of 35 characters,
    // which leaves 47: a payload of 100 needs (100 + 46) / 47 = 3 sentences, of 47, 47 and 6
    // characters.
    const size_t count = (payload.size() + room - 1) / room;
    if (count > kMaxSentences)
        return {};

    std::string out;
    for (size_t i = 0; i < count; ++i) {
        fields[0] = std::to_string(count);
        fields[1] = std::to_string(i + 1);
        fields[fields.size() - 2] = payload.substr(i * room, room);
        // Only the last sentence can end in padding, so the others report 0.
        fields.back() = std::to_string(i + 1 == count ? fillBits : 0);
        out += frame(formatter, fields);
    }
    return out;
}

std::string NmeaABM::serialize() const
{
    char mmsi[16];
    // Zero-padded to nine digits: 2345678 becomes "002345678".
    std::snprintf(mmsi, sizeof mmsi, "%09u", static_cast<unsigned>(m_mmsi));
    return serializeAs("ABM",
                       {std::to_string(sequentialId()), mmsi, integer(m_channel, 0, 3), std::to_string(m_messageId)},
                       m_ackRequired);
}

std::string NmeaBBM::serialize() const
{
    // A broadcast has no MMSI field and asks for no acknowledgement.
    return serializeAs("BBM", {std::to_string(sequentialId()), integer(m_channel, 0, 3), std::to_string(m_messageId)},
                       false);
}

std::string NmeaEVE::serialize() const
{
    std::string time;
    if (m_time) {
        using namespace std::chrono;
        const auto centis = duration_cast<milliseconds>(m_time->time_since_epoch()).count() / 10;
        // Hundredths of a second within the UTC day. Adding a day before the second modulo keeps
        // times before the epoch positive: -1 becomes 8639999, sent as "235959.99".
        const long long dayCentis = ((centis % 8640000) + 8640000) % 8640000;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02lld%02lld%02lld.%02lld", dayCentis / 360000, dayCentis / 6000 % 60,
                      dayCentis / 100 % 60, dayCentis % 100);
        time = buf;
    }
    return frame("EVE", {time, textField(m_tag), textField(m_description)});
}

}  // namespace ulvaric::nmea::data
