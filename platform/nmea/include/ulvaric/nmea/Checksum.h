#pragma once
// IEC 61162-1 sentence checksum and fields, shared by the sentence builders and the stand-ins'
// decoders.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulvaric::nmea {

// XOR of the characters between the start character and '*'.
uint8_t nmeaChecksum(std::string_view body);
// `start` + body + "*" + its checksum in upper-case hex: a sentence as a talker sends it.
std::string withChecksum(std::string_view body, char start = '$');
// A hexadecimal digit's value; -1 for another character.
int hexDigit(char c);
// The comma-separated fields of a sentence body (no start character, no checksum).
std::vector<std::string_view> splitFields(std::string_view body);

}  // namespace ulvaric::nmea
