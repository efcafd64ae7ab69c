#pragma once
// IEC 61162-1 sentence checksum, shared by the sentence builders and the demo host's decoder.
#include <cstdint>
#include <string>
#include <string_view>

namespace ulvaric::nmea {

// XOR of the characters between the start character and '*'.
uint8_t nmeaChecksum(std::string_view body);
// `start` + body + "*" + its checksum in upper-case hex: a sentence as a talker sends it.
std::string withChecksum(std::string_view body, char start = '$');

}  // namespace ulvaric::nmea
