#pragma once
// AIS codec of the platform stand-ins: !AIVDM/!AIVDO sentences in, decoded messages out.
// Six-bit de-armouring comes from the NMEA sentence library (its table is the one the
// module's ABM/BBM armouring uses). Multi-part messages are put together per channel.
// Field names follow the ones AIS decoders commonly print (gpsd's JSON); values are kept raw,
// as sent, with scaled readers beside them. Plain C++, no Qt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sim::ais {

// Why a line gave no message. Every skip is counted by its kind.
enum class Skip : int {
    BadChecksum,
    NotAis,  // no !--VDM/!--VDO sentence, or a field that does not read
    TooLong,  // over kMaxLineLength
    TooManyParts,  // part count above 9 (or below 1, or a part number outside it)
    BadFillBits,  // above 5, or fill bits on a part that is not the last
    BadCharacter,  // outside the six-bit payload set
    MissingPart,  // a later part without its first, or a group cut short by a new one
    OutOfOrderPart,
    ForeignPart,  // a part of another group (sequential id or part count differ)
    ShortPayload,  // fewer bits than the type needs
    UnknownType,  // a type this codec does not decode (counted, not decoded)
    Count
};

const char* skipName(Skip skip);

inline constexpr size_t kMaxLineLength = 1024;

// Raw "not available" values of the position reports.
inline constexpr int kLonUnavailable = 181 * 600000;  // 1/10000 minute
inline constexpr int kLatUnavailable = 91 * 600000;
inline constexpr int kSpeedUnavailable = 1023;  // 0.1 kn (type 9: kn)
inline constexpr int kCourseUnavailable = 3600;  // 0.1 degree
inline constexpr int kHeadingUnavailable = 511;
inline constexpr int kTurnUnavailable = -128;
inline constexpr int kAltitudeUnavailable = 4095;

struct Eta
{
    int month = 0;  // 0: not available
    int day = 0;
    int hour = 24;
    int minute = 60;
};

// One decoded message. Which fields carry meaning depends on `type`:
// 1–3 status, turn, speed, accuracy, lon, lat, course, heading, raim;
// 4 lon, lat, accuracy, epfd, raim; 5 imo, callsign, shipname, shiptype, dimensions, epfd, eta,
// draught, destination, dte; 9 alt, speed (whole knots), accuracy, lon, lat, course, dte, raim;
// 18 as 1–3 without status and turn; 19 as 18 plus shipname, shiptype, dimensions, epfd, dte;
// 21 aid_type, name (with its extension), accuracy, lon, lat, dimensions, epfd, off_position,
// virtual_aid, raim; 24 partno, then part A shipname, part B shiptype, callsign and dimensions
// or mothership_mmsi. With text messages asked for: 6 seqno, dest_mmsi, retransmit, dac, fid;
// 8 dac, fid; both with ack_required, text_seqno and text for a text telegram (DAC 1, FI 0);
// 12 seqno, dest_mmsi, retransmit, text; 14 text.
struct Message
{
    int type = 0;
    int repeat = 0;
    uint32_t mmsi = 0;
    bool own = false;  // from !--VDO: own ship's transponder
    char channel = 0;  // 'A', 'B', '1', '2', or 0 when not given

    int status = 15;
    int turn = kTurnUnavailable;
    int speed = kSpeedUnavailable;
    bool accuracy = false;
    int lon = kLonUnavailable;
    int lat = kLatUnavailable;
    int course = kCourseUnavailable;
    int heading = kHeadingUnavailable;
    bool raim = false;
    int second = 60;
    int epfd = 0;

    uint32_t imo = 0;
    std::string callsign;
    std::string shipname;
    int shiptype = 0;
    int to_bow = 0;
    int to_stern = 0;
    int to_port = 0;
    int to_starboard = 0;
    Eta eta;
    int draught = 0;  // 0.1 m
    std::string destination;
    int dte = 1;  // 0: data terminal ready

    int alt = kAltitudeUnavailable;  // m

    int aid_type = 0;
    std::string name;
    bool off_position = false;
    bool virtual_aid = false;

    int partno = -1;  // type 24: 0 part A, 1 part B
    uint32_t mothership_mmsi = 0;  // type 24 part B of an auxiliary craft, else 0

    int seqno = 0;
    uint32_t dest_mmsi = 0;
    bool retransmit = false;
    int dac = 0;
    int fid = 0;
    bool ack_required = false;
    int text_seqno = 0;
    std::string text;  // up to its first '@', less trailing blanks

    // Scaled readers; NaN where the message says "not available" or has no such field.
    double longitude() const;  // degrees; NaN outside [-180, 180]
    double latitude() const;  // degrees; NaN outside [-90, 90]
    double speedKnots() const;
    double courseDegrees() const;  // NaN from 360 up
    double headingDegrees() const;  // NaN above 359
    // Degrees per minute as the transponder's rate-of-turn indicator gives it: the square of
    // raw / 4.733 with the raw value's sign; ±127 (turning fast, no value) gives NaN.
    double rateOfTurn() const;
    double draughtMetres() const;  // NaN for 0
};

struct Stats
{
    size_t lines = 0;
    size_t messages = 0;
    std::array<size_t, static_cast<size_t>(Skip::Count)> skipped{};

    size_t count(Skip skip) const { return skipped[static_cast<size_t>(skip)]; }
    size_t skippedTotal() const;
};

class Decoder
{
public:
    // `textMessages` also decodes types 6, 8, 12 and 14 (the engine's decoder leaves them).
    explicit Decoder(bool textMessages = false) : m_textMessages(textMessages) {}

    // One line (no line end needed; one is tolerated). A message when the line completes one;
    // otherwise nothing, and the reason is counted (a first part waiting for the rest is not
    // a skip).
    std::optional<Message> decode(std::string_view line);

    const Stats& stats() const { return m_stats; }
    // The kind of the last line that gave no message, if it was a skip.
    std::optional<Skip> lastSkip() const { return m_lastSkip; }
    void clear();

private:
    struct Group
    {
        int count = 0;
        int next = 1;  // the part expected next
        std::string sequence;
        std::string payload;
    };

    std::optional<Message> skip(Skip reason);
    std::optional<Message> finish(std::string_view payload, unsigned fillBits, bool own, char channel);

    bool m_textMessages = false;
    Stats m_stats;
    std::optional<Skip> m_lastSkip;
    // One group in reassembly per (own, channel).
    std::map<std::pair<bool, char>, Group> m_groups;
};

// The six-bit payload of one complete message (no sentence around it) decoded; false with
// `reason` set when it cannot be.
bool decodePayload(std::string_view payload, unsigned fillBits, Message& out, Skip& reason, bool textMessages = false);

}  // namespace sim::ais
