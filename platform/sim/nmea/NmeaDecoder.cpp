/*
 * Decodes NMEA 0183 sentences, one line at a time, into typed sensor events. A line is trimmed,
 * freed of any tag block and checksum, split into fields and then handled by its three-letter
 * formatter, which adds records through a builder. Whatever breaks a rule throws, and the public
 * entry point turns that into a malformed result without events. Two things outlive a line:
 * whether a talker last reported a satellite fix, which decides if its later clock sentences count
 * as valid, and the parts of AIS text messages. Lines must therefore be fed in the order they were
 * received.
 */
#include "nmea/NmeaDecoder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace sim {

using namespace korvel::sensors;

namespace {

// The standard's limit for a sentence, start to checksum; AIS sentences in real logs run longer
// and may carry the receiver's data after the checksum.
constexpr size_t kMaxSentenceLength = 82;
// A knot is 1.852 km/h, so 18.52 km/h becomes 10 knots.
constexpr double kKnotsPerKmh = 1.0 / 1.852;
// Metres in a statute mile over metres in a nautical mile: 10 mph becomes about 8.69 knots.
constexpr double kKnotsPerMph = 1609.344 / 1852.0;
// Bounds of what a field can truthfully say; beyond them the sentence is refused.
constexpr double kMaxKnots = 1000.0;
constexpr double kMaxHdop = 100.0;
constexpr double kMaxDepth = 12000.0;  // metres
constexpr double kMaxRateOfTurn = 3600.0;  // degrees per minute
// Applied to the number as sent, before its unit is looked at.
constexpr double kMaxWindSpeed = 500.0;

// Thrown by the field readers and helpers below and caught in NmeaDecoder::decode, where its text
// becomes the result's reason.
struct Malformed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Fields of one sentence with typed, checked access; a field that is present but does not
// parse makes the whole sentence malformed.
class Fields
{
public:
    // The views point into the line being decoded, so this object must not outlive it.
    explicit Fields(std::vector<std::string_view> fields) : m_fields(std::move(fields)) {}

    size_t size() const { return m_fields.size(); }
    // `count` includes the address in field 0, so require(9) promises that field 8 exists.
    void require(size_t count) const
    {
        if (m_fields.size() < count)
            throw Malformed("too few fields");
    }
    // An index past the end reads as an empty field. Optional trailing fields can thus be asked
    // for without a size check.
    std::string_view text(size_t i) const { return i < m_fields.size() ? m_fields[i] : ""; }
    bool empty(size_t i) const { return text(i).empty(); }
    // An empty field gives 0, which matches no letter, so callers can compare the result directly.
    char letter(size_t i) const
    {
        const auto t = text(i);
        if (t.empty())
            return 0;
        if (t.size() != 1)
            throw Malformed("field " + std::to_string(i) + " is not one character");
        return t[0];
    }

    // Reads a field as a finite number, with nothing for an empty field. The whole field must be
    // used up: "12.5x" is refused, not read as 12.5.
    std::optional<double> number(size_t i) const
    {
        const auto t = text(i);
        if (t.empty())
            return std::nullopt;
        // A plain decimal, as nearly every field is, is read in place; anything else (a sign, an
        // infinity, hexadecimal, too large) takes strtod's reading and its checks below.
        double plain = 0.0;
        const auto read = std::from_chars(t.data(), t.data() + t.size(), plain);
        if (read.ec == std::errc() && read.ptr == t.data() + t.size() && std::isfinite(plain))
            return plain;
        // strtod needs a terminating zero, which a view into the line does not have.
        const std::string s(t);
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an older value
        // would look like a failure here.
        errno = 0;
        const double value = std::strtod(s.c_str(), &end);
        // strtod would read "0x10" as 16; the search for letters keeps hexadecimal, infinity and
        // NaN spellings out.
        if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(value) ||
            s.find_first_of("xXnNiI") != std::string::npos)
            throw Malformed("field " + std::to_string(i) + " is not a number");
        return value;
    }

    // A number that must lie in [low, high]; anything else makes the sentence malformed.
    std::optional<double> number(size_t i, double low, double high, const char* what) const
    {
        const auto value = number(i);
        if (value && !(*value >= low && *value <= high))
            throw Malformed(std::string(what) + " out of range");
        return value;
    }

    // A direction in degrees: [0, 360], 360 read as 0.
    std::optional<double> direction(size_t i, const char* what) const
    {
        const auto value = number(i, 0.0, 360.0, what);
        if (value && *value == 360.0)
            return 0.0;
        return value;
    }

    // Unsigned decimal digits, with no sign or blanks allowed.
    std::optional<int> integer(size_t i) const
    {
        const auto t = text(i);
        if (t.empty())
            return std::nullopt;
        int value = 0;
        for (char c : t) {
            // The size is tested before the multiplication: 100000000 may still grow to at most
            // 1000000009, which fits an int.
            if (c < '0' || c > '9' || value > 100000000)
                throw Malformed("field " + std::to_string(i) + " is not an integer");
            value = value * 10 + (c - '0');
        }
        return value;
    }

    // ddmm.mmm / dddmm.mmm with its hemisphere letter in the next field.
    std::optional<double> angle(size_t i, int degreeDigits, char positive, char negative, double limit) const
    {
        // Degrees and minutes share one number: "5430.5" gives floor(54.305) = 54 degrees and 30.5
        // minutes, so 54.5083. An empty field means no position and leaves the hemisphere letter
        // unread.
        const auto t = text(i);
        if (t.empty())
            return std::nullopt;
        if (t.size() < size_t(degreeDigits + 2))
            throw Malformed("bad coordinate");
        // The field is known not to be empty, so number() either gives a value or throws, and the
        // dereferences below hold.
        const auto value = number(i);
        const double degrees = std::floor(*value / 100.0);
        const double minutes = *value - degrees * 100.0;
        if (*value < 0 || minutes >= 60.0)
            throw Malformed("bad coordinate");
        double result = degrees + minutes / 60.0;
        const char hemisphere = letter(i + 1);
        if (hemisphere == negative)
            result = -result;
        else if (hemisphere != positive)
            throw Malformed("bad hemisphere");
        // Tested after the minutes are added, so 90 degrees pass as a latitude and 90 degrees 1
        // minute do not.
        if (std::fabs(result) > limit)
            throw Malformed("coordinate out of range");
        return result;
    }

    // Knots, or else the km/h field converted; never negative nor beyond any ship.
    std::optional<double> knots(size_t knotsField, size_t kmhField) const
    {
        // The km/h field is looked at when the knots field is empty. A knots field that is present
        // but wrong refuses the sentence and does not fall back. The km/h bound is the same speed
        // limit converted, 1852.
        if (const auto value = number(knotsField, 0.0, kMaxKnots, "speed"))
            return value;
        if (const auto kmh = number(kmhField, 0.0, kMaxKnots / kKnotsPerKmh, "speed"))
            return *kmh * kKnotsPerKmh;
        return std::nullopt;
    }

    // hhmmss[.sss] → ms of the day.
    std::optional<int64_t> timeOfDay(size_t i) const
    {
        const auto t = text(i);
        if (t.empty())
            return std::nullopt;
        if (t.size() < 6)
            throw Malformed("bad time");
        // The digit test covers the six places used by the arithmetic below; number() then checks
        // the field as a whole, fraction included.
        for (size_t k = 0; k < 6; ++k)
            if (t[k] < '0' || t[k] > '9')
                throw Malformed("bad time");
        const int h = (t[0] - '0') * 10 + (t[1] - '0');
        const int m = (t[2] - '0') * 10 + (t[3] - '0');
        // Takes hours and minutes off the whole number to leave the seconds: 123519.25 - 123500 =
        // 19.25, and the result is 45319250 ms.
        const double s = *number(i) - (h * 10000 + m * 100);
        // Seconds up to just under 61 let a leap second through. 235960 gives 86400000 ms, which
        // utcMs carries into the next day.
        if (h > 23 || m > 59 || s < 0 || s >= 61)
            throw Malformed("bad time");
        // Rounding, not truncation, takes out the tiny error the floating-point subtraction
        // leaves.
        return int64_t(h) * 3600000 + int64_t(m) * 60000 + std::llround(s * 1000.0);
    }

private:
    std::vector<std::string_view> m_fields;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within the March-based year, from 0. The factor 153/5 spreads the months' 30 and 31
    // days: 1 January is month 10, giving 1532 / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    // For 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0.
    return int64_t(era) * 146097 + int64_t(doe) - 719468;
}

// The month must be 1 to 12, since it indexes the table. 2000 is a leap year, 2100 is not.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Milliseconds since the epoch for a date that is checked here first.
int64_t utcMs(int year, int month, int day, int64_t msOfDay)
{
    // daysInMonth stands last because the tests before it make sure that the month is a valid
    // index.
    if (month < 1 || month > 12 || year < 1970 || year > 2200 || day < 1 || day > daysInMonth(year, month))
        throw Malformed("bad date");
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400000 + msOfDay;
}

// The enum's values are the letters' own character codes, so a listed letter converts by a cast.
// An unlisted one refuses the sentence.
GnssModeIndicator modeFromLetter(char c)
{
    switch (c) {
    case 'A':
    case 'D':
    case 'E':
    case 'F':
    case 'M':
    case 'N':
    case 'P':
    case 'R':
    case 'S':
    case 'V': return static_cast<GnssModeIndicator>(c);
    default: throw Malformed("unknown mode indicator");
    }
}

// A fix from satellites: estimated, manual and simulated positions say nothing of the time.
bool satelliteFix(GnssModeIndicator mode)
{
    switch (mode) {
    case GnssModeIndicator::Autonomous:
    case GnssModeIndicator::Differential:
    case GnssModeIndicator::Precise:
    case GnssModeIndicator::Rtk:
    case GnssModeIndicator::FloatRtk: return true;
    default: return false;
    }
}

// GGA gives its quality as a number where other sentences send a letter. Both end up in the same
// enum, so the code after this need not know which sentence the mode came from.
GnssModeIndicator modeFromGgaQuality(int quality)
{
    switch (quality) {
    case 0: return GnssModeIndicator::NotValid;
    case 1: return GnssModeIndicator::Autonomous;
    case 2: return GnssModeIndicator::Differential;
    case 3: return GnssModeIndicator::Precise;
    case 4: return GnssModeIndicator::Rtk;
    case 5: return GnssModeIndicator::FloatRtk;
    case 6: return GnssModeIndicator::Estimated;
    case 7: return GnssModeIndicator::Manual;
    case 8: return GnssModeIndicator::Simulator;
    default: throw Malformed("unknown fix quality");
    }
}

// Normalised to [0, 360): a tiny negative remainder would otherwise round up to 360.
double wrap360(double degrees)
{
    // fmod keeps the sign: -10 stays -10 and becomes 350 below, while 725 gives 5.
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return d >= 360.0 ? 0.0 : d;
}

// The same in single precision, where 359.99999999 would round up to 360.
float wrap360f(double degrees)
{
    const float d = float(wrap360(degrees));
    return d >= 360.0f ? 0.0f : d;
}

// Adds records to a result and stamps them with what they share: the sentence, its talker and
// formatter, and the state of its checksum. It holds a reference and views, so the result and the
// line must outlive it.
class Builder
{
public:
    Builder(NmeaDecoder::Result& result, std::string_view sentence, std::string_view talker, std::string_view formatter,
            bool hasCrc, bool crcValid)
        : m_result(result), m_sentence(sentence), m_talker(talker), m_formatter(formatter), m_hasCrc(hasCrc),
          m_crcValid(crcValid)
    {
    }

    // Appends an event with a new record and returns that record for the caller to fill. The event
    // shares ownership, so values set afterwards show in it.
    template<class Record> std::shared_ptr<Record> add(SensorDatatype dataType, const std::string& source)
    {
        auto record = std::make_shared<Record>();
        record->hasCrc = m_hasCrc;
        record->crcValid = m_crcValid;
        // The views end with the caller's line but the record lives on, so it takes copies.
        record->sentence = std::string(m_sentence);
        record->talker = std::string(m_talker);
        record->formatter = std::string(m_formatter);
        record->receivedMs = nowMs();
        SensorDataEvent event;
        event.dataType = dataType;
        event.data = record;
        event.source = source;
        m_result.events.push_back(std::move(event));
        return record;
    }

private:
    NmeaDecoder::Result& m_result;
    std::string_view m_sentence, m_talker, m_formatter;
    bool m_hasCrc, m_crcValid;
};

// An empty field adds no event, while a value outside 0 to 100 refuses the whole sentence.
void addHdop(Builder& out, const Fields& f, size_t i, const std::string& source)
{
    if (const auto hdop = f.number(i, 0.0, kMaxHdop, "HDOP"))
        out.add<GnssHdop>(SensorDatatype::GnssHdop, source)->hdop = float(*hdop);
}

// A missing course or speed is NaN.
void addCogSog(Builder& out, std::optional<double> cog, std::optional<double> sog, GnssModeIndicator mode, bool valid,
               const std::string& source)
{
    if (!cog && !sog)
        return;
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    auto record = out.add<GnssCogSog>(SensorDatatype::GnssCogSog, source);
    record->cog = cog ? wrap360f(*cog) : none;
    record->sog = sog ? float(*sog) : none;
    record->modeIndicator = mode;
    record->valid = valid;
}

// Expects four fields in a row from `latField`: latitude, its hemisphere, longitude, its
// hemisphere. With either coordinate empty there is no event. The degrees are two digits wide for
// latitude and three for longitude.
void addPosition(Builder& out, const Fields& f, size_t latField, GnssModeIndicator mode, const std::string& source)
{
    const auto lat = f.angle(latField, 2, 'N', 'S', 90.0);
    const auto lon = f.angle(latField + 2, 3, 'E', 'W', 180.0);
    if (!lat || !lon)
        return;
    auto record = out.add<GnssLatLon>(SensorDatatype::GnssLatLon, source);
    record->latitude = *lat;
    record->longitude = *lon;
    record->modeIndicator = mode;
}

// Fixed-width decimal digits; anything else makes the sentence malformed.
uint64_t digits(std::string_view text, size_t count, const char* what)
{
    if (text.size() != count)
        throw Malformed(std::string(what) + " is not " + std::to_string(count) + " digits");
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw Malformed(std::string(what) + " is not " + std::to_string(count) + " digits");
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

// A DSC address: the MMSI followed by one 0.
uint64_t dscMmsi(std::string_view address)
{
    // The division drops the tenth digit: "1234567890" becomes 123456789.
    return digits(address, 10, "DSC address") / 10;
}

}  // namespace

// Describes the sources as sensors. The ids are the strings that the decoder writes into its
// events, so both must be built from the same NmeaSources. The DSC source gets no entry.
std::vector<SensorConfig> nmeaSensorConfigs(const NmeaSources& sources)
{
    const auto make = [](SensorType type, const std::string& id, const std::string& name) {
        SensorConfig config;
        config.type = static_cast<int>(type);
        config.id = id;
        config.name = name;
        config.portType = PortNone;
        config.connectionId = id;
        config.active = true;
        return config;
    };
    return {
        make(SensorType::Position, sources.gnss, "GNSS"),    make(SensorType::Heading, sources.heading, "Gyro"),
        make(SensorType::SpeedLog, sources.speedLog, "Log"), make(SensorType::Echo, sources.echo, "Echo sounder"),
        make(SensorType::Ais, sources.ais, "AIS"),           make(SensorType::Weather, sources.weather, "Anemometer")};
}

NmeaDecoder::NmeaDecoder(NmeaSources sources) : m_sources(std::move(sources)) {}

// Decodes one line, with or without its line end. Blank lines and those starting with '#' count as
// comments. Each line is counted once in `lines` and once under its outcome, so the outcome
// counters add up to the number of lines.
NmeaDecoder::Result NmeaDecoder::decode(std::string_view line)
{
    ++m_stats.lines;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);

    Result result;
    if (line.empty() || line.front() == '#') {
        result.outcome = Outcome::Comment;
        ++m_stats.comments;
        return result;
    }
    try {
        result = decodeSentence(line);
    } catch (const Malformed& e) {
        // Starts from an empty result, so a refused sentence carries no events, log time or
        // checksum mark.
        result = Result{};
        result.outcome = Outcome::Malformed;
        result.reason = e.what();
    }
    switch (result.outcome) {
    case Outcome::Decoded:
        // The trimmed line as it was passed in, with its tag block if it had one. It is copied
        // because the view belongs to the caller.
        result.sentence.assign(line.data(), line.size());
        ++m_stats.decoded;
        m_stats.events += result.events.size();
        // A wrong checksum does not refuse a sentence: it is decoded, and its records carry
        // crcValid false for the receiver to judge.
        if (result.badChecksum)
            ++m_stats.badChecksum;
        break;
    case Outcome::Ignored: ++m_stats.ignored; break;
    case Outcome::Malformed: ++m_stats.malformed; break;
    case Outcome::Comment: ++m_stats.comments; break;
    }
    return result;
}

// Reports a line turned down before decoding. It raises `lines` and `malformed` together, which
// keeps the counters adding up.
NmeaDecoder::Result NmeaDecoder::refuse(const std::string& reason)
{
    ++m_stats.lines;
    ++m_stats.malformed;
    Result result;
    result.outcome = Outcome::Malformed;
    result.reason = reason;
    return result;
}

void NmeaDecoder::noteFix(std::string_view talker, bool satellites)
{
    // The lookup works on the view; a string is built just for a talker seen for the first time.
    const auto known = m_satelliteFix.find(talker);
    if (known != m_satelliteFix.end())
        known->second = satellites;
    else
        m_satelliteFix.emplace(std::string(talker), satellites);
}

// Checks the frame of a sentence from the outside in, then hands its fields to the branch for its
// formatter. The result starts as ignored and becomes decoded once there is an event.
NmeaDecoder::Result NmeaDecoder::decodeSentence(std::string_view line)
{
    // An IEC 61162-450 tag block in front of the sentence is dropped.
    if (line.front() == '\\') {
        const size_t close = line.find('\\', 1);
        if (close == std::string_view::npos)
            throw Malformed("unterminated tag block");
        line.remove_prefix(close + 1);
    }
    // The tag block is gone by now and does not count towards the length.
    if (line.size() > kMaxNmeaLineLength)
        throw Malformed("line too long");
    // The line can be empty here when it held nothing but a tag block.
    if (line.empty() || (line.front() != '$' && line.front() != '!'))
        throw Malformed("no sentence start");
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            throw Malformed("control or non-ASCII character");

    std::string_view body = line.substr(1);
    bool hasCrc = false;
    bool crcValid = false;
    const size_t star = body.find('*');
    if (star != std::string_view::npos) {
        // AIS receivers append their own fields after "*hh,": not part of the sentence.
        if (body.size() > star + 3 && body[star + 3] == ',') {
            body = body.substr(0, star + 3);
            line = line.substr(0, star + 4);
        }
        // Exactly two characters must follow the star, which also makes the two reads below stay
        // inside the body.
        if (star + 3 != body.size())
            throw Malformed("bad checksum field");
        const int hi = ulvaric::nmea::hexDigit(body[star + 1]);
        const int lo = ulvaric::nmea::hexDigit(body[star + 2]);
        if (hi < 0 || lo < 0)
            throw Malformed("bad checksum field");
        hasCrc = true;
        // The checksum covers the characters between the start character and the star. The two hex
        // digits join to one byte: "4F" is (4 << 4) | 15 = 79.
        crcValid = nmeaChecksum(body.substr(0, star)) == ((hi << 4) | lo);
        body = body.substr(0, star);
    }

    // Tested after the receiver's extra fields are cut off, so they do not count. Sentences
    // starting with '!' are held to the longer line limit alone.
    if (line.front() == '$' && line.size() > kMaxSentenceLength)
        throw Malformed("line too long");

    const Fields f(ulvaric::nmea::splitFields(body));
    const auto address = f.text(0);
    Result result;
    result.outcome = Outcome::Ignored;
    // A sentence without a checksum is not marked bad; its records have hasCrc false instead.
    result.badChecksum = hasCrc && !crcValid;
    if (address.size() != 5) {
        if (!address.empty() && address.front() == 'P')
            return result;  // proprietary
        throw Malformed("bad address field");
    }
    for (char c : address)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            throw Malformed("bad address field");
    // This has to come before the general rule for addresses starting with 'P', which would ignore
    // it.
    if (address == "PECSU") {
        // The stand-in's own position report of a radio-station target.
        Builder out(result, line, "P", address, hasCrc, crcValid);
        f.require(6);
        // The record is added before its fields are checked. That is harmless, as a throw discards
        // the whole result.
        auto record = out.add<UswRadioTargetInfo>(SensorDatatype::UswRadioTargetInfo, m_sources.dsc);
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        const auto lat = f.number(2, -90.0, 90.0, "latitude");
        const auto lon = f.number(3, -180.0, 180.0, "longitude");
        if (f.empty(1) || !lat || !lon)
            throw Malformed("PECSU without MMSI or position");
        // Passing the text's own length leaves the test for digits as the one that matters.
        record->mmsi = digits(f.text(1), f.text(1).size(), "MMSI");
        record->latitude = *lat;
        record->longitude = *lon;
        // Course and speed may be missing and are then NaN, unlike the MMSI and position, which
        // are required.
        record->cog = f.direction(4, "course").value_or(none);
        record->sog = f.number(5, 0.0, kMaxKnots, "speed").value_or(none);
        result.outcome = Outcome::Decoded;
        return result;
    }
    if (address.front() == 'P')
        return result;

    // "GPGGA" splits into talker "GP" and formatter "GGA". The talker does not choose the branch,
    // but it is the key for the remembered fix.
    const auto talker = address.substr(0, 2);
    const auto formatter = address.substr(2);
    const std::string_view sentence = line;
    Builder out(result, sentence, talker, formatter, hasCrc, crcValid);
    const auto& src = m_sources;

    if (formatter == "GGA") {
        f.require(9);
        // The time is read for its check alone: a bad one refuses the sentence, an empty one
        // passes.
        f.timeOfDay(1);
        const auto quality = f.integer(6);
        const auto mode = quality ? modeFromGgaQuality(*quality) : GnssModeIndicator::NoData;
        // Noted even when the sentence carries no position, because a later ZDA of this talker
        // depends on the latest state.
        noteFix(talker, satelliteFix(mode));
        addPosition(out, f, 2, mode, src.gnss);
        addHdop(out, f, 8, src.gnss);
    } else if (formatter == "RMC") {
        f.require(10);
        const auto time = f.timeOfDay(1);
        const char status = f.letter(2);
        GnssModeIndicator mode = status == 'A' ? GnssModeIndicator::Autonomous : GnssModeIndicator::NotValid;
        // The mode letter counts when the status is 'A'; with another status the fix is not valid
        // whatever the letter says. A sentence without the letter is taken as autonomous.
        if (status == 'A' && !f.empty(12))
            mode = modeFromLetter(f.letter(12));
        noteFix(talker, satelliteFix(mode));
        addPosition(out, f, 3, mode, src.gnss);
        const auto sog = f.number(7, 0.0, kMaxKnots, "speed");
        const auto cog = f.direction(8, "course");
        addCogSog(out, cog, sog, mode, status == 'A', src.gnss);
        const auto date = f.text(9);
        if (time && !date.empty()) {
            const auto ddmmyy = f.integer(9);
            if (date.size() != 6)
                throw Malformed("bad date");
            const int yy = *ddmmyy % 100;
            // Two-digit years below 80 belong to the 2000s, the others to the 1900s. "230394"
            // gives day 23, month 3 and year 94, so 23 March 1994.
            result.logTimeMs = utcMs(yy < 80 ? 2000 + yy : 1900 + yy, (*ddmmyy / 100) % 100, *ddmmyy / 10000, *time);
            auto record = out.add<GnssDatetime>(SensorDatatype::GnssDatetime, src.gnss);
            record->utcMs = *result.logTimeMs;
            // An estimated, manual or simulated fix still gives a date and a log time, but the
            // record is not marked valid.
            record->valid = satelliteFix(mode);
        }
    } else if (formatter == "GNS") {
        f.require(9);
        f.timeOfDay(1);
        // One letter per constellation: the best one counts.
        GnssModeIndicator mode = GnssModeIndicator::NoData;
        // "NA" passes over the N and ends at Autonomous, "NN" gives NotValid, and an empty field
        // leaves NoData.
        for (char c : f.text(6)) {
            const auto m = modeFromLetter(c);
            if (m != GnssModeIndicator::NoData && m != GnssModeIndicator::NotValid) {
                mode = m;
                break;
            }
            if (m == GnssModeIndicator::NotValid)
                mode = m;
        }
        noteFix(talker, satelliteFix(mode));
        addPosition(out, f, 2, mode, src.gnss);
        addHdop(out, f, 8, src.gnss);
    } else if (formatter == "VTG") {
        f.require(8);
        const auto cog = f.direction(1, "course");
        const auto sog = f.knots(5, 7);
        // The mode field may be missing, which is read as autonomous.
        const auto mode = f.empty(9) ? GnssModeIndicator::Autonomous : modeFromLetter(f.letter(9));
        addCogSog(out, cog, sog, mode, mode != GnssModeIndicator::NotValid && mode != GnssModeIndicator::NoData,
                  src.gnss);
    } else if (formatter == "HDT" || formatter == "THS") {
        f.require(3);
        const auto heading = f.direction(1, "heading");
        // Field 2 is a mode in THS. In HDT it is not, so it is left unread and the mode is taken
        // as autonomous.
        const auto mode =
            formatter == "THS" && !f.empty(2) ? modeFromLetter(f.letter(2)) : GnssModeIndicator::Autonomous;
        if (heading) {
            auto record = out.add<CompassHeading>(SensorDatatype::CompassHeading, src.heading);
            record->heading = wrap360(*heading);
            record->modeIndicator = mode;
        }
    } else if (formatter == "HDG") {
        f.require(2);
        if (const auto sensor = f.direction(1, "heading")) {
            // Deviation and variation: east positive.
            const auto signedField = [&](size_t i) {
                const auto value = f.number(i, 0.0, 180.0, "deviation");
                // An empty value gives nothing, and its side letter is then not looked at. A value
                // without E or W refuses the sentence, as its sign would be unknown.
                if (!value)
                    return std::optional<double>{};
                const char side = f.letter(i + 1);
                if (side != 'E' && side != 'W')
                    throw Malformed("bad deviation side");
                return std::optional<double>(side == 'W' ? -*value : *value);
            };
            const auto deviation = signedField(2);
            const auto variation = signedField(4);
            auto record = out.add<CompassHeading>(SensorDatatype::CompassHeading, src.heading);
            // With 100 degrees on the sensor, deviation 2 W and variation 5 E the heading is 100 -
            // 2 + 5 = 103. Without the variation it is 98 and marked magnetic. A missing deviation
            // counts as 0.
            const double magnetic = *sensor + deviation.value_or(0.0);
            record->heading = wrap360(variation ? magnetic + *variation : magnetic);
            record->isMagnetic = !variation;
            record->modeIndicator = GnssModeIndicator::Autonomous;
        }
    } else if (formatter == "ROT") {
        f.require(3);
        const auto rot = f.number(1, -kMaxRateOfTurn, kMaxRateOfTurn, "rate of turn");
        // Without status 'A' no record is added and the sentence ends as ignored.
        if (rot && f.letter(2) == 'A')
            out.add<RateOfTurn>(SensorDatatype::Rot, src.heading)->rot = *rot;
    } else if (formatter == "VHW") {
        f.require(9);
        if (const auto speed = f.knots(5, 7)) {
            auto record = out.add<SpeedTroughWater>(SensorDatatype::Stw, src.speedLog);
            record->speed = *speed;
            // The speed alone is enough for a record; the course is set just when field 1 has one.
            if (const auto heading = f.direction(1, "heading"))
                record->course = *heading;
            record->valid = true;
        }
    } else if (formatter == "VBW") {
        f.require(4);
        const auto along = f.number(1, -kMaxKnots, kMaxKnots, "speed");
        const auto across = f.number(2, -kMaxKnots, kMaxKnots, "speed");
        if (along) {
            auto record = out.add<SpeedTroughWater>(SensorDatatype::Stw, src.speedLog);
            // The length of the two components: 12 along and 5 across give 13. A missing across
            // speed counts as 0, while a missing along speed gives no record.
            record->speed = std::hypot(*along, across.value_or(0.0));
            record->valid = f.letter(3) == 'A';
        }
    } else if (formatter == "DPT") {
        f.require(3);
        if (const auto depth = f.number(1, 0.0, kMaxDepth, "depth")) {
            auto record = out.add<EchoDepth>(SensorDatatype::EchoDepth, src.echo);
            record->kind = 1;
            record->depth = *depth;
            record->offset = f.number(2, -kMaxDepth, kMaxDepth, "transducer offset").value_or(0.0);
            // Field 3 lies beyond the required three, so the sentence may leave it out; the range
            // is then 0, as it is for an empty field.
            record->maxRange = f.number(3, 0.0, kMaxDepth, "depth range").value_or(0.0);
        }
    } else if (formatter == "DBT") {
        f.require(7);
        // The three bounds are the same depth in feet, metres and fathoms.
        const auto feet = f.number(1, 0.0, kMaxDepth / 0.3048, "depth");
        const auto meters = f.number(3, 0.0, kMaxDepth, "depth");
        const auto fathoms = f.number(5, 0.0, kMaxDepth / 1.8288, "depth");
        double m = std::numeric_limits<double>::quiet_NaN();
        // Metres are preferred, then feet, then fathoms. Units that were sent pass through
        // unchanged and the missing ones are worked out: 10 fathoms alone give 18.288 m and 60
        // feet.
        if (meters)
            m = *meters;
        else if (feet)
            m = *feet * 0.3048;
        else if (fathoms)
            m = *fathoms * 1.8288;
        if (!std::isnan(m)) {
            auto record = out.add<EchoDepth>(SensorDatatype::EchoDepth, src.echo);
            record->kind = 2;
            record->depthMeters = m;
            record->depthFeet = feet.value_or(m / 0.3048);
            record->depthFathoms = fathoms.value_or(m / 1.8288);
        }
    } else if (formatter == "MTW") {
        f.require(3);
        if (const auto t = f.number(1, -100.0, 100.0, "temperature"))
            out.add<EchoWaterTemperature>(SensorDatatype::EchoWaterTemperature, src.echo)->temperature = *t;
    } else if (formatter == "MWV") {
        f.require(6);
        const auto angle = f.direction(1, "wind angle");
        const auto speed = f.number(3, 0.0, kMaxWindSpeed, "wind speed");
        const char reference = f.letter(2);
        // A reading without status 'A', or without angle or speed, is left out quietly. The
        // reference and unit are checked just for a reading that is used.
        if (angle && speed && f.letter(5) == 'A') {
            if (reference != 'R' && reference != 'T')
                throw Malformed("bad wind reference");
            auto record = out.add<AnemometerData>(SensorDatatype::Anemometer, src.weather);
            record->angle = wrap360f(*angle);
            record->windType = reference == 'R' ? WindType::Relative : WindType::Theoretical;
            // M, K and N keep their number and are told apart by the unit codes 0, 1 and 2. Miles
            // per hour have no code here, so they are converted and sent as knots.
            switch (f.letter(4)) {
            case 'M':
                record->speed = float(*speed);
                record->speedUnit = 0;
                break;
            case 'K':
                record->speed = float(*speed);
                record->speedUnit = 1;
                break;
            case 'N':
                record->speed = float(*speed);
                record->speedUnit = 2;
                break;
            case 'S':
                record->speed = float(*speed * kKnotsPerMph);
                record->speedUnit = 2;
                break;
            default: throw Malformed("bad wind speed unit");
            }
        }
    } else if (formatter == "ZDA") {
        f.require(5);
        const auto time = f.timeOfDay(1);
        const auto day = f.integer(2);
        const auto month = f.integer(3);
        const auto year = f.integer(4);
        // With any part empty there is neither a record nor a log time.
        if (time && day && month && year) {
            result.logTimeMs = utcMs(*year, *month, *day, *time);
            auto record = out.add<GnssDatetime>(SensorDatatype::GnssDatetime, src.gnss);
            record->utcMs = *result.logTimeMs;
            // ZDA says nothing about the fix, so the latest GGA, RMC or GNS of the same talker
            // decides. Before the first of them the time is not valid.
            const auto fix = m_satelliteFix.find(talker);
            record->valid = fix != m_satelliteFix.end() && fix->second;
        }
    } else if (formatter == "DSC") {
        // Only distress calls with their position carry a datum the module takes.
        f.require(12);
        auto record = out.add<DistressInfo>(SensorDatatype::DistressInfo, src.dsc);
        record->callCode = std::string(f.text(1));
        record->mmsi = dscMmsi(f.text(2));
        // A call that names no nature of distress is undesignated distress (code 7), never a fire.
        record->natureCode = f.empty(4) ? 7 : int32_t(digits(f.text(4), f.text(4).size(), "nature"));
        // No position given is DSC's "9999999999": no place to show the ship at.
        const auto position = f.empty(6) ? std::string_view("9999999999") : f.text(6);
        {
            digits(position, 10, "DSC position");
            // One digit for the quadrant, then latitude as ddmm and longitude as dddmm:
            // "0543001015" is quadrant 0, 54 degrees 30 and 10 degrees 15. Ranges are not checked
            // here, since the value for no position must get through.
            record->quadrant = position[0] - '0';
            record->latDegrees = int32_t(digits(position.substr(1, 2), 2, "latitude"));
            record->latMinutes = int32_t(digits(position.substr(3, 2), 2, "latitude"));
            record->lonDegrees = int32_t(digits(position.substr(5, 3), 3, "longitude"));
            record->lonMinutes = int32_t(digits(position.substr(8, 2), 2, "longitude"));
        }
        record->expansionFollows = f.letter(11) == 'E';
    } else if (formatter == "DSE") {
        // The enhanced position (code 00): ten-thousandths of the minutes of latitude and longitude.
        f.require(7);
        const uint64_t mmsi = dscMmsi(f.text(4));
        // After the MMSI come pairs of a code and its data. The loop asks for both, so a code at
        // the very end is not read. The first "00" pair is used and other codes are passed over.
        for (size_t i = 5; i + 1 < f.size(); i += 2) {
            if (f.text(i) != "00")
                continue;
            const uint64_t data = digits(f.text(i + 1), 8, "DSE position");
            auto record = out.add<DistressAdditionalInfo>(SensorDatatype::DistressAdditionalInfo, src.dsc);
            record->mmsi = mmsi;
            // The first four digits are for latitude, the last four for longitude: "12345678"
            // gives 1234 and 5678.
            record->latMinutesExt = int32_t(data / 10000);
            record->lonMinutesExt = int32_t(data % 10000);
            break;
        }
    } else if (formatter == "ABK") {
        f.require(6);
        const auto sequence = f.integer(4);
        const auto type = f.integer(5);
        // The sequence number is a single digit, which also makes it fit the narrow field it is
        // stored in.
        if (!sequence || *sequence > 9 || !type)
            throw Malformed("bad ABK");
        auto record = out.add<AisTextMessageAck>(SensorDatatype::AisTextMessageAck, src.ais);
        record->sequentialId = uint8_t(*sequence);
        record->ackType = uint32_t(*type);
    } else if (formatter == "VDM" || formatter == "VDO") {
        f.require(7);
        const auto count = f.integer(1);
        const auto number = f.integer(2);
        // The parts count from 1 up to the total, which is at most 9, and the payload in field 5
        // must not be empty.
        if (!count || !number || *number < 1 || *number > *count || *count > 9 || f.empty(5))
            throw Malformed("bad AIS fragment");
        // The base type lets the part numbers be filled in once for other ships' and own-ship
        // sentences.
        std::shared_ptr<SensorData> record;
        if (formatter == "VDM")
            record = out.add<AisTargetSentence>(SensorDatatype::AisTargetData, src.ais);
        else
            record = out.add<AisOwnShipSentence>(SensorDatatype::AisOwnShipData, src.ais);
        record->partCount = *count;
        record->partNumber = *number;
        if (const auto group = f.integer(3))
            record->groupId = *group;
        // A received text message, once all its parts are in.
        if (formatter == "VDM") {
            // m_texts keeps the earlier parts between calls. The text comes as a second event
            // beside that of the sentence which completed it.
            if (const auto m = m_texts.decode(sentence); m && !m->text.empty()) {
                auto text = out.add<AisTextMessage>(SensorDatatype::AisTextMessage, src.ais);
                text->text = m->text;
                text->sourceMmsi = m->mmsi;
                // Types 6 and 12 are addressed to one station; for others the destination is 0.
                text->destinationMmsi = m->type == 6 || m->type == 12 ? m->dest_mmsi : 0;
                text->messageNumber = m->type;
            }
        }
    } else {
        return result;
    }
    // A known formatter whose fields gave no record, such as an HDT without a heading, stays
    // ignored. A fix noted on the way is still remembered.
    if (!result.events.empty())
        result.outcome = Outcome::Decoded;
    return result;
}

}  // namespace sim
