/*
 * Pins down the text form of NmeaRRT sentences in both directions. The tests fill an object
 * through rrt(), serialise it and compare the result with line(), which adds the checksum and CR
 * LF, or they feed text to NmeaRRT::parse and check the getters. Further cases cover escapes, the
 * length limit, unusable addresses, malformed input and the checksum itself. An empty string is
 * how serialize() reports that it built nothing.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "ulvaric/nmea/Checksum.h"
#include "ulvaric/nmea/NmeaRRT.h"

using ulvaric::nmea::withChecksum;
using ulvaric::nmea::data::NmeaRRT;

namespace {

NmeaRRT rrt(const std::string& address, const std::string& name, const std::string& version, char status = 'A')
{
    NmeaRRT s;
    s.setAddress(address);
    s.setRouteName(name);
    s.setRouteVersion(version);
    s.setRouteStatus(status);
    return s;
}

std::string line(const std::string& body)
{
    return withChecksum(body) + "\r\n";
}

}  // namespace

TEST(NmeaRRTTest, SerialisesTheFieldsInOrderWithUnsetLettersEmpty)
{
    NmeaRRT info = rrt("$EI", "Alpha", "3", 'M');
    info.setWaypoint("2");
    EXPECT_EQ(info.serialize(), line("EIRRT,Alpha,3,2,M,,,"));

    // A one-letter talker or none at all is accepted, so the addresses "$E" and "$" give ERRT and
    // RRT. The unset waypoint still keeps its comma, which holds the later letters in their
    // places.
    NmeaRRT answer = rrt("$E", "Alpha", "-3");
    answer.setReport('A');
    answer.setIntendedAppStatus(NmeaRRT::Rejected);
    answer.setExtraText("note");
    EXPECT_EQ(answer.serialize(), line("ERRT,Alpha,-3,,A,A,V,note"));
    EXPECT_EQ(rrt("$", "B", "1").serialize(), line("RRT,B,1,,A,,,"));
}

TEST(NmeaRRTTest, RoundTripsNamesVersionsAndLetters)
{
    struct Case
    {
        const char* what;
        std::string address, name, version, waypoint;
        // Zero stands for a letter that is not set; it is sent as an empty field and must be read
        // back as zero.
        char status, report;
        NmeaRRT::IntendedAppStatus intended;
    };
    const Case cases[] = {
        {"plain information", "$EI", "Alpha", "1", "", 'A', 0, NmeaRRT::NoStatus},
        {"monitored with waypoint", "$EI", "North_Sea_2", "12", "4", 'M', 0, NmeaRRT::NoStatus},
        {"answer waiting", "$E", "Alpha", "-3", "", 'A', 'A', NmeaRRT::WaitingForUser},
        {"answer accepted, no talker", "$", "x", "0", "", 'M', 'A', NmeaRRT::Accepted},
        {"error report", "$EI", "Alpha", "5", "", 'A', 'E', NmeaRRT::NotImported},
        {"reserved characters", "$EI", "a,b*c$d!e\\f^g~h", "7", "", 'A', 'A', NmeaRRT::Rejected},
        {"UTF-8 and controls", "$EI", "Kj\xc3\xb8ge\tR\xc3\xa5", "1", "", 'A', 0, NmeaRRT::NoStatus},
        {"reserved letter", "$EI", "Alpha", "1", "", ',', '*', NmeaRRT::NoStatus},
        {"all empty", "$EI", "", "", "", 0, 0, NmeaRRT::NoStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NmeaRRT sent = rrt(c.address, c.name, c.version, c.status);
        sent.setWaypoint(c.waypoint);
        sent.setReport(c.report);
        sent.setIntendedAppStatus(c.intended);
        const std::string text = sent.serialize();
        ASSERT_FALSE(text.empty());
        // The last two characters are CR and LF, which lie outside the printable range. The
        // assertion above keeps the subtraction from wrapping on an empty text.
        for (const char ch : text.substr(0, text.size() - 2))
            EXPECT_TRUE(ch >= 0x20 && ch <= 0x7e) << text;
        NmeaRRT got;
        ASSERT_TRUE(NmeaRRT::parse(text, got)) << text;
        EXPECT_EQ(got.address(), c.address);
        EXPECT_EQ(got.routeName(), c.name);
        EXPECT_EQ(got.routeVersion(), c.version);
        EXPECT_EQ(got.waypoint(), c.waypoint);
        EXPECT_EQ(got.routeStatus(), c.status);
        EXPECT_EQ(got.report(), c.report);
        EXPECT_EQ(got.intendedAppStatus(), c.intended);
    }
}

TEST(NmeaRRTTest, EscapesReservedAndNonAsciiBytesAsCaretHex)
{
    // The comma is 0x2C and the caret 0x5E. The caret must be escaped too, or parse could not tell
    // it from the start of an escape. The two bytes of the UTF-8 letter become two separate
    // escapes.
    EXPECT_EQ(rrt("$EI", "a,b^\xc3\xa5", "1").serialize(), line("EIRRT,a^2Cb^5E^C3^A5,1,,A,,,"));
}

TEST(NmeaRRTTest, GivesNothingBeyondTheLengthLimitOrForAnUnusableAddress)
{
    // "$EIRRT," + name + ",1,,A,,,*hh\r\n" is 20 characters besides the name.
    EXPECT_EQ(rrt("$EI", std::string(62, 'x'), "1").serialize().size(), NmeaRRT::kMaxLength);
    // 63 + 20 is 83, one character over the limit; the 21 commas below become 63 characters and
    // fail in the same way.
    EXPECT_EQ(rrt("$EI", std::string(63, 'x'), "1").serialize(), "");
    // An escape takes three characters of the limit.
    EXPECT_EQ(rrt("$EI", std::string(21, ','), "1").serialize(), "");
    // The address must begin with '$' and have nothing but letters after it, so the digit and the
    // comma are refused.
    for (const char* address : {"", "EI", "!EI", "$EI0", "$E,"})
        EXPECT_EQ(rrt(address, "Alpha", "1").serialize(), "") << address;
}

TEST(NmeaRRTTest, ParseRefusesMalformedSentencesAndKeepsTheTarget)
{
    const std::string good = withChecksum("EIRRT,Alpha,1,,A,,,");
    std::string flipped = good;
    // Index 8 is the 'l' of Alpha. The checksum stays as computed for the old text, so it no
    // longer matches.
    flipped[8] = 'b';
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no start", good.substr(1)},
        {"no checksum", "$EIRRT,Alpha,1,,A,,,"},
        {"one checksum digit", good.substr(0, good.size() - 1)},
        {"checksum not hex", "$EIRRT,Alpha,1,,A,,,*G1"},
        {"wrong checksum", flipped},
        {"trailing text", good + "x"},
        {"other formatter", withChecksum("EIRRX,Alpha,1,,A,,,")},
        {"too few fields", withChecksum("EIRRT,Alpha,1,,A,,")},
        {"too many fields", withChecksum("EIRRT,Alpha,1,,A,,,,")},
        {"escape without digits", withChecksum("EIRRT,Al^,1,,A,,,")},
        {"escape with one digit", withChecksum("EIRRT,Al^4,1,,A,,,")},
        {"escape not hex", withChecksum("EIRRT,Al^ZZ,1,,A,,,")},
        {"two letters", withChecksum("EIRRT,Alpha,1,,AM,,,")},
        {"long talker", withChecksum("EIXRRT,Alpha,1,,A,,,")},
        {"empty", ""},
    };
    // The target starts with known contents, so a refused parse that had already stored the route
    // name would show up.
    NmeaRRT target = rrt("$XY", "Kept", "9");
    for (const auto& c : cases) {
        EXPECT_FALSE(NmeaRRT::parse(c.text, target)) << c.what;
        EXPECT_EQ(target.routeName(), "Kept") << c.what;
    }
    // The unaltered sentence is accepted, which shows that the rows above fail because of their
    // alterations and not for lack of CR LF.
    EXPECT_TRUE(NmeaRRT::parse(good, target)) << "without the line end";
}

TEST(NmeaRRTTest, ChecksumIsTheXorBetweenStartAndStarInUpperCaseHex)
{
    const std::string text = rrt("$EI", "Alpha", "1").serialize();
    const size_t star = text.find('*');
    uint8_t sum = 0;
    for (size_t i = 1; i < star; ++i)
        sum ^= static_cast<uint8_t>(text[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    EXPECT_EQ(text.substr(star + 1, 2), hex);
    // Lower-case digits from another talker are read too.
    std::string lower = text.substr(0, star + 3);
    for (size_t i = star + 1; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    NmeaRRT got;
    EXPECT_TRUE(NmeaRRT::parse(lower, got));
}
