/*
 * Writes and reads the route transfer sentence. serialize escapes the values, joins them behind
 * the talker and lets withChecksum frame the body. parse undoes this in reverse order: it strips
 * the frame, compares the checksum over the text as sent, splits at the commas and only then
 * decodes the escapes. Both directions apply the same talker rule.
 */
#include "ulvaric/nmea/NmeaRRT.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "ulvaric/nmea/Checksum.h"

namespace ulvaric::nmea::data {

namespace {

constexpr size_t kRrtFieldCount = 7;

// '^' is in the set itself, so a '^' in escaped text can only be the start of an escape.
bool rrtReserved(unsigned char c)
{
    return c < 0x20 || c > 0x7e || std::strchr(",*$!\\^~", c) != nullptr;
}

std::string rrtEscaped(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (rrtReserved(c)) {
            out += '^';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> rrtUnescaped(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '^') {
            out += field[i];
            continue;
        }
        // Both digits must lie inside the field: in "A^4" the '^' is at 1 and 1 + 2 reaches the
        // size 3, so it is refused, while "A^41" decodes to "AA".
        if (i + 2 >= field.size())
            return std::nullopt;
        const int high = hexDigit(field[i + 1]);
        const int low = hexDigit(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string rrtLetter(char c)
{
    // Zero means unset and must give an empty field, not an escaped null byte.
    return c ? rrtEscaped(std::string(1, c)) : std::string();
}

bool rrtTalkerUsable(std::string_view talker)
{
    if (talker.size() > 2)
        return false;
    for (const char c : talker)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

std::string NmeaRRT::serialize() const
{
    if (m_address.empty() || m_address[0] != '$' || !rrtTalkerUsable(std::string_view(m_address).substr(1)))
        return {};
    // The '$' is left out of the body because the checksum does not cover it; withChecksum puts it
    // back.
    std::string body = m_address.substr(1) + "RRT";
    for (const std::string& field :
         {rrtEscaped(m_routeName), rrtEscaped(m_routeVersion), rrtEscaped(m_waypoint), rrtLetter(m_routeStatus),
          rrtLetter(m_report), rrtLetter(m_intended), rrtEscaped(m_extra)}) {
        body += ',';
        body += field;
    }
    std::string sentence = withChecksum(body, '$') + "\r\n";
    // The limit applies after escaping, where a reserved character takes three places.
    if (sentence.size() > kMaxLength)
        return {};
    return sentence;
}

bool NmeaRRT::parse(const std::string& text, NmeaRRT& out)
{
    std::string_view line(text);
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
        line.remove_suffix(2);
    if (line.empty() || line[0] != '$')
        return false;
    const size_t star = line.find('*');
    // Exactly two characters must follow the '*'. The first '*' is the right one to look for,
    // since one inside a text is sent as "^2A".
    if (star == std::string_view::npos || line.size() != star + 3)
        return false;
    const int high = hexDigit(line[star + 1]);
    const int low = hexDigit(line[star + 2]);
    if (high < 0 || low < 0)
        return false;
    const std::string_view body = line.substr(1, star - 1);
    if (nmeaChecksum(body) != high * 16 + low)
        return false;
    // Splitting comes before decoding, so a comma sent as "^2C" stays inside its field. The result
    // is never empty, which makes front() valid.
    std::vector<std::string_view> fields = splitFields(body);
    const std::string_view head = fields.front();
    if (head.size() < 3 || head.substr(head.size() - 3) != "RRT" || fields.size() != kRrtFieldCount + 1)
        return false;
    const std::string_view talker = head.substr(0, head.size() - 3);
    if (!rrtTalkerUsable(talker))
        return false;
    std::vector<std::string> values;
    for (size_t i = 1; i < fields.size(); ++i) {
        std::optional<std::string> value = rrtUnescaped(fields[i]);
        if (!value)
            return false;
        values.push_back(std::move(*value));
    }
    // Indexes 3 to 5 are the route status, the report and the intended status. Their length is
    // checked after decoding, so an escaped character counts as one.
    for (const size_t letter : {3u, 4u, 5u})
        if (values[letter].size() > 1)
            return false;
    const auto letterOf = [](const std::string& value) { return value.empty() ? '\0' : value[0]; };
    // Filled aside and moved to `out` last, so that a refused sentence leaves the caller's object
    // untouched.
    NmeaRRT parsed;
    parsed.m_address = "$" + std::string(talker);
    parsed.m_routeName = values[0];
    parsed.m_routeVersion = values[1];
    parsed.m_waypoint = values[2];
    parsed.m_routeStatus = letterOf(values[3]);
    parsed.m_report = letterOf(values[4]);
    parsed.m_intended = letterOf(values[5]);
    parsed.m_extra = values[6];
    out = std::move(parsed);
    return true;
}

}  // namespace ulvaric::nmea::data
