/*
 * Frames sentence text and takes it apart. withChecksum runs nmeaChecksum over the body and wraps
 * it; splitFields and hexDigit serve the way back, and no state is shared.
 */
#include "ulvaric/nmea/Checksum.h"

#include <algorithm>

namespace ulvaric::nmea {

uint8_t nmeaChecksum(std::string_view body)
{
    uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::string withChecksum(std::string_view body, char start)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const uint8_t sum = nmeaChecksum(body);
    std::string out;
    out.reserve(body.size() + 4);
    out += start;
    out += body;
    out += '*';
    out += kHex[sum >> 4];
    out += kHex[sum & 0xf];
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The result has at least one field: an empty body gives one empty field, and "A,,B" gives "A", ""
// and "B". The views point into the body's storage, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view body)
{
    std::vector<std::string_view> fields;
    fields.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), ',')) + 1);
    size_t start = 0;
    for (;;) {
        const size_t comma = body.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(body.substr(start));
            return fields;
        }
        fields.push_back(body.substr(start, comma - start));
        start = comma + 1;
    }
}

}  // namespace ulvaric::nmea
