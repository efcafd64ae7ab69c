#include "ulvaric/nmea/Checksum.h"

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

}  // namespace ulvaric::nmea
