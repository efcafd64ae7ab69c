#pragma once
// NAVTEX broadcast text as a receiver prints it, turned into the store's messages, and the
// positions a message text names. Every input has a defined result: what cannot be read is
// skipped and counted, never guessed.
#include <QGeoCoordinate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korvel/navtex/INavtexPlugin.h"

namespace sim::navtex {

// Larger files are refused whole.
constexpr std::size_t kMaxInputBytes = 8u * 1024u * 1024u;
// A message text is cut here and marked invalid.
constexpr std::size_t kMaxTextBytes = 64u * 1024u;
// The NAVTEX error mark; a text with more than 4 % of them is invalid.
constexpr char kErrorMark = '*';

struct DecodeResult
{
    std::vector<korvel::NavtexMessage> messages;
    int skippedHeaders = 0;  // "ZCZC" lines not followed by a blank and a valid code
    int cutMessages = 0;  // messages without "NNNN" (ended by the next header or the input's end)
    int longMessages = 0;  // texts cut at kMaxTextBytes
};

struct DecodeOptions
{
    korvel::NavtexMessageFrequency frequency = korvel::Frequency518;
    int64_t loadTime = 0;  // s since the epoch, for texts without a date-time group
    int firstNumber = 1;
};

// Splits `input` into messages: "ZCZC B1B2B3B4" (B1 and B2 'A'-'Z', B3B4 digits) up to a line
// "NNNN". Text outside messages is ignored.
DecodeResult decode(const std::string& input, const DecodeOptions& options);

// The file read whole; false with `error` set when it is missing, unreadable or larger than
// kMaxInputBytes.
bool decodeFile(const QString& path, const DecodeOptions& options, DecodeResult& result, QString* error = nullptr);

// The first date-time group "DDHHMM UTC MMM YY" of a text, in s since the epoch; false when none.
bool dateTimeGroup(const std::string& text, int64_t& time);

// Positions in the forms "DD-MM.mN DDD-MM.mE" and "DDMM.mN DDDMM.mE" (any number of decimals,
// S and W for the other hemispheres), a latitude followed by blanks or a comma and a longitude.
// Degrees above 90/180 and minutes of 60 or more are no position. Safe on any thread.
std::vector<QGeoCoordinate> findPositions(const std::string& textUtf8);

}  // namespace sim::navtex
