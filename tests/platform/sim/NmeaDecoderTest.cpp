// The NMEA 0183 decoder: what each supported sentence becomes, checksums, and lines that must
// be skipped without harm; then a real recorded log.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <tuple>

#include "common/TestSupport.h"
#include "nmea/NmeaDecoder.h"
#include "ulvaric/nmea/NmeaSentences.h"
#include "ulvaric/nmea/SixBit.h"

using namespace korvel::sensors;
using sim::NmeaDecoder;
using Outcome = NmeaDecoder::Outcome;
using sim::withChecksum;

namespace {

// Runs single NMEA lines through the decoder and checks the outcome, the typed records in the
// result's events and the running counters. The helpers pick a record by data type, list the types
// in event order and build UTC times in milliseconds. The decoder remembers between lines which
// talker last showed a fix and adds up its statistics, so some tests use a new decoder per line
// while others depend on the order of their lines. Hand-written tables cover valid, damaged,
// impossible and ignored input, and recorded logs follow. AIS text messages are also built bit by
// bit and decoded again.
template<class Record> const Record& recordOf(const NmeaDecoder::Result& result, SensorDatatype type)
{
    // Takes the first event that matches. The returned reference points into data held by the
    // result, so the result must outlive it.
    for (const auto& event : result.events)
        if (event.dataType == type) {
            // The data type alone does not prove the class of the record. On a mismatch the cast
            // gives null and the search goes on.
            const auto* record = dynamic_cast<const Record*>(event.data.get());
            if (record)
                return *record;
        }
    // Throwing makes the running test fail with a message, where a return value would need a
    // record that does not exist.
    throw std::runtime_error("no record of data type " + std::to_string(int(type)));
}

// Keeps the order of the events, so comparing with an expected list checks the order as well as
// the content.
std::vector<int> dataTypes(const NmeaDecoder::Result& result)
{
    std::vector<int> types;
    for (const auto& event : result.events)
        types.push_back(static_cast<int>(event.dataType));
    return types;
}

// Built in UTC explicitly, so the expected values do not depend on the time zone of the machine.
int64_t utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

}  // namespace

TEST(NmeaDecoder, EachSentenceBecomesItsRecords)
{
    struct Case
    {
        // Holds the sentence without its line end, since it is also the exact text each record
        // must carry.
        std::string line;
        // The numeric values of SensorDatatype in event order. A GGA gives {0, 4}, position then
        // HDOP; a full RMC gives {0, 3, 1}, position, course and speed, then time.
        std::vector<int> types;
        // May be null when the data types say enough, as in the AIVDO row.
        std::function<void(const NmeaDecoder::Result&)> check;
    };
    const Case cases[] = {
        {"$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B",
         {0, 4},
         [](const auto& r) {
             const auto& p = recordOf<GnssLatLon>(r, SensorDatatype::GnssLatLon);
             // The field holds degrees and minutes run together: 5251.0094 is 52 degrees and
             // 51.0094 minutes, so 52 + 51.0094/60 = 52.850157.
             EXPECT_NEAR(p.latitude, 52 + 51.0094 / 60, 1e-9);
             EXPECT_NEAR(p.longitude, 5 + 18.8172 / 60, 1e-9);
             // GGA has a quality digit instead of a mode letter: 1 maps to Autonomous here and 2
             // to Differential in the next row.
             EXPECT_EQ(p.modeIndicator, GnssModeIndicator::Autonomous);
             EXPECT_EQ(p.talker, "GP");
             EXPECT_EQ(p.formatter, "GGA");
             EXPECT_FLOAT_EQ(recordOf<GnssHdop>(r, SensorDatatype::GnssHdop).hdop, 0.6f);
             EXPECT_FALSE(r.logTimeMs);  // no date: does not set the pace
         }},
        {withChecksum("GPGGA,120000,3345.500,S,15110.250,W,2,08,1.2,5,M,,,,"),
         {0, 4},
         [](const auto& r) {
             const auto& p = recordOf<GnssLatLon>(r, SensorDatatype::GnssLatLon);
             // The sign belongs to the whole value, not just to the degrees: 33 degrees 45.5
             // minutes south is -33.758333, where negating the degrees alone would give
             // -32.241667.
             EXPECT_NEAR(p.latitude, -(33 + 45.5 / 60), 1e-9);
             EXPECT_NEAR(p.longitude, -(151 + 10.25 / 60), 1e-9);
             EXPECT_EQ(p.modeIndicator, GnssModeIndicator::Differential);
         }},
        {"$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A*1F",
         {0, 3, 1},
         [](const auto& r) {
             const auto& c = recordOf<GnssCogSog>(r, SensorDatatype::GnssCogSog);
             EXPECT_FLOAT_EQ(c.cog, 230.5f);
             EXPECT_FLOAT_EQ(c.sog, 5.6f);
             EXPECT_EQ(c.modeIndicator, GnssModeIndicator::Autonomous);
             EXPECT_TRUE(c.valid);
             // The date field is day, month, year: 200818 is 20 August 2018. Date and time of the
             // sentence together set the log time.
             EXPECT_EQ(r.logTimeMs, utc(2018, 8, 20, 9, 47, 37));
             EXPECT_EQ(recordOf<GnssDatetime>(r, SensorDatatype::GnssDatetime).utcMs, utc(2018, 8, 20, 9, 47, 37));
         }},
        // Status V: the position still goes out, marked not valid, for the module to refuse.
        {withChecksum("GPRMC,235959.50,V,5251.0093,N,00518.8170,E,,,311299,,,N"),
         {0, 1},
         [](const auto& r) {
             EXPECT_EQ(recordOf<GnssLatLon>(r, SensorDatatype::GnssLatLon).modeIndicator, GnssModeIndicator::NotValid);
             // The year 99 is read as 1999, while 18 in the row above is 2018. The fraction .50
             // survives as 500 ms. Course and speed are empty, so no record of type 3 is expected.
             EXPECT_EQ(r.logTimeMs, utc(1999, 12, 31, 23, 59, 59) + 500);
         }},
        {withChecksum("GNGNS,101500.00,5400.000,N,01000.000,E,NR,14,0.9,30.1,45.0,,,S"),
         {0, 4},
         [](const auto& r) {
             // The mode field has one letter for each satellite system. In NR the first system has
             // no fix, and the R of the second decides.
             EXPECT_EQ(recordOf<GnssLatLon>(r, SensorDatatype::GnssLatLon).modeIndicator, GnssModeIndicator::Rtk);
         }},
        {"$GPVTG,230.5,T,229.1,M,5.6,N,10.4,K,A*19",
         {3},
         [](const auto& r) {
             const auto& c = recordOf<GnssCogSog>(r, SensorDatatype::GnssCogSog);
             EXPECT_FLOAT_EQ(c.cog, 230.5f);
             // The sentence gives the speed twice, 5.6 knots and 10.4 km/h. The record takes the
             // knots; converting the other value would give about 5.62.
             EXPECT_FLOAT_EQ(c.sog, 5.6f);
         }},
        {withChecksum("GPVTG,,T,,M,,N,18.52,K,E"),
         {3},
         [](const auto& r) {
             const auto& c = recordOf<GnssCogSog>(r, SensorDatatype::GnssCogSog);
             // An empty course becomes NaN, which cannot be mistaken for a course of 0, due north.
             EXPECT_TRUE(std::isnan(c.cog));
             // Without a value in knots the speed is converted from km/h: 18.52 / 1.852 = 10.
             EXPECT_NEAR(c.sog, 10.0, 1e-4);
             EXPECT_EQ(c.modeIndicator, GnssModeIndicator::Estimated);
         }},
        {withChecksum("HEHDT,359.9,T"),
         {7},
         [](const auto& r) {
             const auto& h = recordOf<CompassHeading>(r, SensorDatatype::CompassHeading);
             EXPECT_DOUBLE_EQ(h.heading, 359.9);
             EXPECT_FALSE(h.isMagnetic);
             EXPECT_TRUE(h.isValid());
         }},
        // Magnetic sensor heading with easterly variation: reported true.
        {"$SDHDG,229.8,,,1.3,E*36",
         {7},
         [](const auto& r) {
             const auto& h = recordOf<CompassHeading>(r, SensorDatatype::CompassHeading);
             // Easterly variation is added: 229.8 + 1.3 = 231.1. With the variation applied the
             // heading counts as true, so isMagnetic is false.
             EXPECT_NEAR(h.heading, 231.1, 1e-9);
             EXPECT_FALSE(h.isMagnetic);
         }},
        // Without variation it stays magnetic; deviation west, wrapped below north.
        {withChecksum("HCHDG,1.0,2.5,W,,"),
         {7},
         [](const auto& r) {
             const auto& h = recordOf<CompassHeading>(r, SensorDatatype::CompassHeading);
             // Westerly deviation is subtracted: 1.0 - 2.5 = -1.5, and adding 360 gives 358.5.
             EXPECT_NEAR(h.heading, 358.5, 1e-9);
             EXPECT_TRUE(h.isMagnetic);
         }},
        {withChecksum("GPTHS,77.5,V"),
         {7},
         [](const auto& r) { EXPECT_FALSE(recordOf<CompassHeading>(r, SensorDatatype::CompassHeading).isValid()); }},
        {withChecksum("TIROT,-12.5,A"),
         {21},
         [](const auto& r) { EXPECT_DOUBLE_EQ(recordOf<RateOfTurn>(r, SensorDatatype::Rot).rot, -12.5); }},
        {"$SDVHW,231.3,T,229.9,M,6.6,N,12.3,K*71",
         {20},
         [](const auto& r) {
             const auto& s = recordOf<SpeedTroughWater>(r, SensorDatatype::Stw);
             EXPECT_DOUBLE_EQ(s.speed, 6.6);
             // Of the two headings in the sentence, 231.3 true and 229.9 magnetic, the true one
             // becomes the course.
             EXPECT_DOUBLE_EQ(s.course, 231.3);
             EXPECT_TRUE(s.valid);
         }},
        {withChecksum("VWVHW,,T,,M,4.0,N,,K"),
         {20},
         [](const auto& r) { EXPECT_EQ(recordOf<SpeedTroughWater>(r, SensorDatatype::Stw).course, 361.0); }},
        {withChecksum("VMVBW,3.0,-4.0,V,,,V"),
         {20},
         [](const auto& r) {
             const auto& s = recordOf<SpeedTroughWater>(r, SensorDatatype::Stw);
             // VBW gives the speed along and across the ship, and the record holds the length of
             // both together: the root of 3² + 4² is 5. The sign of the component astern or to the
             // side is lost in it.
             EXPECT_DOUBLE_EQ(s.speed, 5.0);
             EXPECT_FALSE(s.valid);
             // 361 lies outside any real course and marks that there is none. This record uses it
             // where GnssCogSog has NaN, so code reading both must test for both.
             EXPECT_EQ(s.course, 361.0);
         }},
        {"$SDDPT,5.3,0.4,*79",
         {10},
         [](const auto& r) {
             const auto& d = recordOf<EchoDepth>(r, SensorDatatype::EchoDepth);
             // Kind tells which fields to read: 1 for DPT with depth and transducer offset, 2 for
             // DBT with the same depth in feet, metres and fathoms.
             EXPECT_EQ(d.kind, 1);
             EXPECT_DOUBLE_EQ(d.depth, 5.3);
             EXPECT_DOUBLE_EQ(d.offset, 0.4);
         }},
        {"$SDDBT,18.0,f,5.4,M,3.0,F*3D",
         {10},
         [](const auto& r) {
             const auto& d = recordOf<EchoDepth>(r, SensorDatatype::EchoDepth);
             EXPECT_EQ(d.kind, 2);
             EXPECT_DOUBLE_EQ(d.depthFeet, 18.0);
             EXPECT_DOUBLE_EQ(d.depthMeters, 5.4);
             EXPECT_DOUBLE_EQ(d.depthFathoms, 3.0);
         }},
        {withChecksum("SDMTW,17.5,C"),
         {12},
         [](const auto& r) {
             EXPECT_DOUBLE_EQ(recordOf<EchoWaterTemperature>(r, SensorDatatype::EchoWaterTemperature).temperature,
                              17.5);
         }},
        {"$WIMWV,57.5,R,13.0,N,A*26",
         {30},
         [](const auto& r) {
             const auto& w = recordOf<AnemometerData>(r, SensorDatatype::Anemometer);
             EXPECT_FLOAT_EQ(w.angle, 57.5f);
             EXPECT_FLOAT_EQ(w.speed, 13.0f);
             EXPECT_EQ(w.windType, WindType::Relative);
             // The speed is passed on as sent, with its unit beside it; N for knots gives 2. A
             // reader must look at the unit before using the number.
             EXPECT_EQ(w.speedUnit, 2);
         }},
        {"$GPZDA,094737,20,08,2018,-01,00*6B",
         {1},
         [](const auto& r) { EXPECT_EQ(r.logTimeMs, utc(2018, 8, 20, 9, 47, 37)); }},
        {withChecksum("AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0", '!'),
         {9},
         [](const auto& r) {
             const auto& a = recordOf<AisTargetSentence>(r, SensorDatatype::AisTargetData);
             // AIS position data is not unpacked here. The record carries the raw sentence and the
             // part numbers needed to join the parts, so the first of two parts already gives an
             // event.
             EXPECT_EQ(a.sentence.rfind("!AIVDM,2,1,3,B,", 0), 0u);
             EXPECT_EQ(a.partCount, 2);
             EXPECT_EQ(a.partNumber, 1);
             EXPECT_EQ(a.groupId, 3);
         }},
        {withChecksum("AIVDO,1,1,,,B5NJ;PP005l4ot5Isbl03wsUkP06,0", '!'), {8}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new decoder for each row, because a fix seen in one row would otherwise affect the
        // validity of times in later ones.
        NmeaDecoder decoder;
        const auto result = decoder.decode(c.line + "\r\n");
        ASSERT_EQ(result.outcome, Outcome::Decoded) << result.reason;
        EXPECT_EQ(dataTypes(result), c.types);
        for (const auto& event : result.events) {
            EXPECT_TRUE(event.data->hasCrc);
            EXPECT_TRUE(event.data->crcValid);
            // The line went in with CR LF at its end, and the record must hold it without.
            EXPECT_EQ(event.data->sentence, c.line);
            EXPECT_FALSE(event.source.empty());
        }
        // Calling an empty std::function would throw.
        if (c.check)
            c.check(result);
    }
}

// A receiver gives its clock with or without a fix; only a satellite fix of the same talker
// vouches for it. ZDA carries no status: it follows the talker's last fix.
TEST(NmeaDecoder, TheTimeIsValidOnlyBehindASatelliteFix)
{
    // One decoder for the whole list, and the order of the steps matters: each ZDA is judged by
    // what the same talker sent before it.
    NmeaDecoder decoder;
    const struct
    {
        std::string line;
        bool valid;
    } steps[] = {
        {withChecksum("GPZDA,000015.00,06,01,1980,00,00"), false},  // no fix seen yet
        {withChecksum("GPRMC,000016.00,V,,,,,,,060180,,,N"), false},
        {withChecksum("GPZDA,000016.00,06,01,1980,00,00"), false},
        {withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A"), true},
        {withChecksum("GPZDA,094737,20,08,2018,00,00"), true},
        {withChecksum("GNZDA,094737,20,08,2018,00,00"), false},  // another talker has shown no fix
        {withChecksum("GPRMC,094738,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,E"), false},  // estimated
        {withChecksum("GPZDA,094738,20,08,2018,00,00"), false},
        {withChecksum("GPGGA,094739,5251.0094,N,00518.8172,E,2,12,0.60,-4,M,46.8,M,,"), true},
        {withChecksum("GPZDA,094739,20,08,2018,00,00"), true},
        {withChecksum("GPGGA,094740,5251.0094,N,00518.8172,E,0,00,,,M,,M,,"), false},
        {withChecksum("GPZDA,094740,20,08,2018,00,00"), false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        const auto result = decoder.decode(step.line);
        // Guards against a loop that passes because no time event came at all.
        bool found = false;
        for (const auto& event : result.events) {
            if (event.dataType != SensorDatatype::GnssDatetime)
                continue;
            found = true;
            // Runs for RMC and ZDA lines only. For a GGA the valid column is not compared; what
            // the GGA showed appears in the ZDA after it.
            EXPECT_EQ(event.data->isValid(), step.valid);
        }
        // RMC and ZDA must give a time record even when it is not valid, so the clock is passed on
        // and marked rather than dropped.
        EXPECT_EQ(found, step.line.find("ZDA") != std::string::npos || step.line.find("RMC") != std::string::npos);
    }
}

TEST(NmeaDecoder, ChecksumFlags)
{
    NmeaDecoder decoder;
    // A wrong checksum still decodes; the records say so and the line is counted.
    auto bad = decoder.decode("$HEHDT,12.5,T*00");
    ASSERT_EQ(bad.outcome, Outcome::Decoded);
    EXPECT_TRUE(bad.badChecksum);
    EXPECT_TRUE(bad.events[0].data->hasCrc);
    EXPECT_FALSE(bad.events[0].data->crcValid);

    auto none = decoder.decode("$HEHDT,12.5,T");
    ASSERT_EQ(none.outcome, Outcome::Decoded);
    // A missing checksum is no error: the line decodes, and hasCrc tells the reader that nothing
    // was checked.
    EXPECT_FALSE(none.events[0].data->hasCrc);

    auto lower = decoder.decode(withChecksum("HEHDT,12.5,T").substr(0, 13) + "2b");
    EXPECT_EQ(lower.outcome, Outcome::Decoded);

    // Only the first line counts. A line without a checksum does not raise this counter.
    EXPECT_EQ(decoder.stats().badChecksum, 1u);
    // A wrong checksum counts as decoded too, so the two counters overlap and must not be added up
    // to a number of lines.
    EXPECT_EQ(decoder.stats().decoded, 3u);
}

// Every way of writing a number that the decoder reads, read to its value.
TEST(NmeaDecoder, ReadsEveryFormOfADecimalNumber)
{
    const struct
    {
        // Digits may be missing on one side of the point, and a sign or an exponent may be
        // present. Hex, nan, inf and a trailing blank are refused in the next test.
        const char* field;
        double heading;
    } cases[] = {{"45", 45.0}, {"45.25", 45.25}, {"045.", 45.0}, {".5", 0.5}, {"4.525e1", 45.25}, {"+45.5", 45.5}};
    NmeaDecoder decoder;
    for (const auto& c : cases) {
        const auto result = decoder.decode(withChecksum(std::string("HEHDT,") + c.field + ",T"));
        ASSERT_EQ(result.outcome, Outcome::Decoded) << c.field;
        EXPECT_DOUBLE_EQ(recordOf<CompassHeading>(result, SensorDatatype::CompassHeading).heading, c.heading)
            << c.field;
    }
}

TEST(NmeaDecoder, GarbageIsSkippedAndCounted)
{
    // Most field errors here come with a correct checksum, so that the field is the only thing
    // wrong with the line. The date 201318, for example, reads as day 20, month 13, year 18.
    const std::string garbage[] = {
        "hello world",
        "GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B",  // no start
        "$HEHDT,12.5,T*ZZ",
        "$HEHDT,12.5,T*4",
        "$HEHDT,12.5,T*2B7",
        "$HEHDT,12.5,T\x01*2B",
        "$HEHD\xc3\xa9,12.5,T",
        "$GP,1,2",
        "$gpgga,1",
        "$",
        withChecksum("HEHDT,12.5x,T"),
        withChecksum("HEHDT,nan,T"),
        withChecksum("HEHDT,inf,T"),
        withChecksum("HEHDT,0x1A,T"),
        withChecksum("HEHDT,1e999,T"),
        withChecksum("HEHDT,12.5 ,T"),
        withChecksum("GPGGA,094736,5299.0,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,"),  // minutes
        withChecksum("GPGGA,094736,5251.0,X,00518.8172,E,1,12,0.60,-4,M,46.8,M,,"),  // hemisphere
        withChecksum("GPGGA,094736,9551.0,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,"),  // > 90°
        withChecksum("GPGGA,254736,5251.0,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,"),  // hour
        withChecksum("GPGGA,094736,5251.0,N"),  // too short
        withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,201318,1.4,E,A"),  // month
        withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,Q"),  // mode
        withChecksum("AIVDM,1,2,,B,,0", '!'),
        withChecksum("AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa", '!'),
        withChecksum("WIMWV,57.5,X,13.0,N,A"),
        "\\s:r003669,c:1241544035*4A\\",
        "$HEHDT," + std::string(300, '1') + ",T",
    };
    // One decoder takes all lines, so the counters at the end cover the whole table.
    NmeaDecoder decoder;
    for (const auto& line : garbage) {
        const auto result = decoder.decode(line);
        EXPECT_EQ(result.outcome, Outcome::Malformed) << line;
        // A line that fails halfway must not leave the records it had already given.
        EXPECT_TRUE(result.events.empty());
        EXPECT_FALSE(result.reason.empty());
    }
    // Malformed and lines both equal the size of the table, so each line was counted once and
    // under no other outcome.
    EXPECT_EQ(decoder.stats().malformed, std::size(garbage));
    EXPECT_EQ(decoder.stats().lines, std::size(garbage));
    EXPECT_EQ(decoder.stats().events, 0u);
}

// Fields that parse but cannot be true are refused with the whole sentence, never passed on
// as valid data.
TEST(NmeaDecoder, ImpossibleValuesAreRefused)
{
    const struct
    {
        std::string line;
        // Part of the expected reason. It shows that the line was refused for this field and not
        // for some other fault in it.
        const char* reason;
    } cases[] = {
        {withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,-5.6,230.5,200818,,,A"), "speed"},
        {withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,1e308,230.5,200818,,,A"), "speed"},
        {withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,720,200818,,,A"), "course"},
        {withChecksum("GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,290223,,,A"), "date"},
        {withChecksum("GPZDA,094737,31,04,2018,00,00"), "date"},
        {withChecksum("GPVTG,-45.0,T,,M,5.6,N,,K,A"), "course"},
        {withChecksum("GPVTG,45.0,T,,M,,N,-10.4,K,A"), "speed"},
        {withChecksum("GPGGA,094736,5251.0094,N,00518.8172,E,1,12,-0.6,-4,M,46.8,M,,"), "HDOP"},
        {withChecksum("HEHDT,720.0,T"), "heading"},
        {withChecksum("HEHDT,-45.0,T"), "heading"},
        {withChecksum("HCHDG,10.0,200.0,E,,"), "deviation"},
        {withChecksum("SDVHW,,T,,M,-6.6,N,,K"), "speed"},
        {withChecksum("VMVBW,1e308,0,A,,,V"), "speed"},
        {withChecksum("SDDPT,-5.3,0.4,"), "depth"},
        {withChecksum("SDDBT,,f,-5.4,M,,F"), "depth"},
        {withChecksum("SDMTW,1e308,C"), "temperature"},
        {withChecksum("TIROT,1e308,A"), "rate of turn"},
        {withChecksum("WIMWV,400.0,R,13.0,N,A"), "wind angle"},
        {withChecksum("WIMWV,57.5,R,-13.0,N,A"), "wind speed"},
    };
    NmeaDecoder decoder;
    // Values such as 1e308 are finite doubles and parse without error, so only a range check can
    // stop them. The date 290223 has a plausible day and month, but 2023 is no leap year.
    for (const auto& c : cases) {
        const auto result = decoder.decode(c.line);
        EXPECT_EQ(result.outcome, Outcome::Malformed) << c.line;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.line << ": " << result.reason;
        // One bad field costs the whole sentence: the RMC rows also hold a good position, and that
        // must not go out either.
        EXPECT_TRUE(result.events.empty()) << c.line;
    }
    EXPECT_EQ(decoder.stats().malformed, std::size(cases));
}

// What lies at the edges of the ranges still decodes, with angles kept in [0, 360).
TEST(NmeaDecoder, EdgesOfTheRanges)
{
    NmeaDecoder decoder;
    // The counterpart to the refused 29 February 2023: 2024 is a leap year, so the day exists.
    const auto leap = decoder.decode(withChecksum("GPZDA,120000,29,02,2024,00,00"));
    ASSERT_EQ(leap.outcome, Outcome::Decoded) << leap.reason;
    EXPECT_EQ(leap.logTimeMs, utc(2024, 2, 29, 12, 0, 0));

    const auto north = decoder.decode(withChecksum("HEHDT,360.0,T"));
    ASSERT_EQ(north.outcome, Outcome::Decoded) << north.reason;
    // 360 is accepted as input and reported as 0, so one direction has only one value.
    EXPECT_EQ(recordOf<CompassHeading>(north, SensorDatatype::CompassHeading).heading, 0.0);

    // A deviation of a hair west of north must not come out as 360.
    const auto hair = decoder.decode(withChecksum("HCHDG,0.0,0.00000000000001,W,,"));
    ASSERT_EQ(hair.outcome, Outcome::Decoded) << hair.reason;
    const double heading = recordOf<CompassHeading>(hair, SensorDatatype::CompassHeading).heading;
    EXPECT_GE(heading, 0.0);
    // The deviation makes the heading a tiny negative number. Adding 360 to it rounds to exactly
    // 360.0 in a double, so adding once is not enough and the result has to be brought into range
    // again.
    EXPECT_LT(heading, 360.0);

    const auto course = decoder.decode(withChecksum("GPVTG,359.99999999,T,,M,0.0,N,,K,A"));
    ASSERT_EQ(course.outcome, Outcome::Decoded) << course.reason;
    // The record holds a float, whose steps just below 360 are about 0.00003 wide. 359.99999999
    // therefore rounds to 360.0f on conversion, and the range must hold after that, not only
    // before.
    EXPECT_LT(recordOf<GnssCogSog>(course, SensorDatatype::GnssCogSog).cog, 360.0f);
}

// Receivers append their own data after the checksum of an AIS sentence; the sentence itself
// counts, checksum included.
TEST(NmeaDecoder, ReceiverDataAfterTheChecksum)
{
    const std::string sentence = withChecksum("AIVDM,1,1,,B,;4R33:1uUK2F`q?mOt@@GoQ00000,0", '!');
    NmeaDecoder decoder;
    const auto result = decoder.decode(sentence + ",s28089,d-103,T39.44353985,x147521,r08TPHI1,1242958962");
    ASSERT_EQ(result.outcome, Outcome::Decoded) << result.reason;
    // The checksum is compared over the sentence alone. Including the receiver's data would make
    // it wrong.
    EXPECT_FALSE(result.badChecksum);
    // The record's sentence ends with the checksum, so whoever reads it later does not see the
    // receiver's additions.
    EXPECT_EQ(result.events.at(0).data->sentence, sentence);
    // Text glued to the checksum without a comma is still a broken checksum field.
    EXPECT_EQ(decoder.decode(sentence + "s28089").outcome, Outcome::Malformed);
}

// The standard's 82 characters hold for sentences; AIS sentences of real logs run longer.
TEST(NmeaDecoder, LengthLimits)
{
    NmeaDecoder decoder;
    // 17 characters are fixed: the dollar sign, 13 for the text up to the last comma and 3 for the
    // asterisk with two digits. With 65 zeros the line has exactly 82.
    const std::string longest = withChecksum("GPGSV,3,1,12," + std::string(82 - 17, '0'));
    ASSERT_EQ(longest.size(), 82u);
    // Ignored, not malformed: the length is accepted, and a GSV simply has no record.
    EXPECT_EQ(decoder.decode(longest).outcome, Outcome::Ignored);
    // One zero more makes 83 characters, the first length that is refused.
    EXPECT_EQ(decoder.decode(withChecksum("GPGSV,3,1,12," + std::string(82 - 16, '0'))).reason, "line too long");
    const std::string ais =
        withChecksum("AIVDM,2,1,2,A,542M92h00001@<7;?G0PD4i@R0<tqA8tj37>220o0h:2240Ht500000000000000,0", '!');
    // Makes sure that the example really exceeds the limit for other sentences, or the next check
    // would prove nothing.
    ASSERT_GT(ais.size(), 82u);
    EXPECT_EQ(decoder.decode(ais).outcome, Outcome::Decoded);
    // AIS lines have a limit as well, kMaxNmeaLineLength, and the data after the checksum counts
    // towards it.
    EXPECT_EQ(decoder.decode(ais + "," + std::string(sim::kMaxNmeaLineLength, 'x')).reason, "line too long");
}

TEST(NmeaDecoder, LinesWithoutDataAreIgnoredNotMalformed)
{
    // These are well-formed lines with nothing to pass on: an empty value, an unsupported
    // sentence, or a status that marks the reading as not valid. They must not look like faults on
    // the line.
    const std::string lines[] = {
        "$SDMTW,,C*1A",  // empty temperature
        "$GPGSV,3,1,12,07,10,333,39,08,12,279,35,10,16,158,33,16,74,249,37*73",
        "$PGRME,15.0,M,45.0,M,25.0,M*1C",
        withChecksum("TIROT,3.0,V"),
        withChecksum("WIMWV,57.5,R,13.0,N,V"),
        withChecksum("GPRMC,094737,V,,,,,,,,,,N"),
    };
    NmeaDecoder decoder;
    for (const auto& line : lines)
        EXPECT_EQ(decoder.decode(line).outcome, Outcome::Ignored) << line;
    // Empty lines and lines of blanks count as comments, just like those starting with a hash
    // sign.
    for (const char* comment : {"# Name: log", "", "   \r\n"})
        EXPECT_EQ(decoder.decode(comment).outcome, Outcome::Comment);
    EXPECT_EQ(decoder.stats().ignored, std::size(lines));
    EXPECT_EQ(decoder.stats().comments, 3u);
    EXPECT_EQ(decoder.stats().malformed, 0u);
}

TEST(NmeaDecoder, TagBlockInFront)
{
    NmeaDecoder decoder;
    // The block between the backslashes has a checksum of its own, apart from that of the sentence
    // behind it.
    const auto result = decoder.decode("\\s:GP0001,c:1577836800*4B\\" + withChecksum("HEHDT,12.5,T"));
    ASSERT_EQ(result.outcome, Outcome::Decoded);
    // The record starts at the dollar sign; the tag block is not part of the sentence.
    EXPECT_EQ(result.events[0].data->sentence, withChecksum("HEHDT,12.5,T"));
}

TEST(NmeaDecoder, SourcesComeFromTheConfiguration)
{
    sim::NmeaSources sources;
    // Replaces one name and leaves the others at their defaults.
    sources.gnss = "gps-a";
    NmeaDecoder decoder(sources);
    const auto result = decoder.decode("$GPVTG,230.5,T,229.1,M,5.6,N,10.4,K,A*19");
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0].source, "gps-a");

    const auto configs = sim::nmeaSensorConfigs(sources);
    // The sensor list is made from the same names as the events, so the id of a sensor matches the
    // source of its data.
    EXPECT_EQ(configs[0].id, "gps-a");
    EXPECT_EQ(configs[0].type, static_cast<int>(SensorType::Position));
}

TEST(NmeaDecoder, RecordedLog)
{
    REQUIRE_SHARED_DATA("nmea/bundg_zeus_9.log");
    QFile file(testsupport::sharedDataDir() + "/nmea/bundg_zeus_9.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    NmeaDecoder decoder;
    std::map<int, size_t> perType;
    int64_t lastTime = 0;
    size_t timeSteps = 0;
    while (!file.atEnd()) {
        const auto result = decoder.decode(file.readLine().toStdString());
        // Stops at the first bad line, since the reason shown is most useful for that one.
        ASSERT_NE(result.outcome, Outcome::Malformed) << result.reason;
        for (const auto& event : result.events) {
            ++perType[static_cast<int>(event.dataType)];
            if (const auto* p = dynamic_cast<const GnssLatLon*>(event.data.get())) {
                // IJsselmeer.
                EXPECT_NEAR(p->latitude, 52.85, 0.2);
                EXPECT_NEAR(p->longitude, 5.3, 0.3);
            }
            // A missing checksum is accepted, a wrong one is not.
            EXPECT_TRUE(!event.data->hasCrc || event.data->crcValid) << event.data->sentence;
        }
        // Set only by sentences that carry a date as well as a time.
        if (result.logTimeMs) {
            // Equal times are allowed, because several sentences can belong to the same second.
            EXPECT_GE(*result.logTimeMs, lastTime);
            // The comparison adds 1 when the time moved forward and 0 when it stood still. The
            // first time counts too, as lastTime starts at 0.
            timeSteps += *result.logTimeMs > lastTime;
            lastTime = *result.logTimeMs;
        }
    }
    const auto& stats = decoder.stats();
    EXPECT_EQ(stats.malformed, 0u);
    EXPECT_EQ(stats.badChecksum, 0u);
    EXPECT_GT(stats.ignored, 0u);  // GSV, GSA, XDR, ...
    EXPECT_EQ(stats.comments, 8u);
    // For a type that did not occur, the map creates an entry of 0, which then fails the
    // comparison.
    for (int type : {0, 1, 3, 4, 7, 10, 20, 30})
        EXPECT_GT(perType[type], 10u) << "data type " << type;
    EXPECT_GT(timeSteps, 30u);
    // Dividing by the milliseconds of a day leaves the day number, so the log may end at any hour
    // of 20 August 2018.
    EXPECT_EQ(lastTime / 86400000, utc(2018, 8, 20, 0, 0, 0) / 86400000);
}

// ---- what the radio station and the AIS unit report

TEST(NmeaDecoder, RadioStationAndAisUnitReports)
{
    NmeaDecoder decoder;
    const auto dsc = decoder.decode(withChecksum("CDDSC,12,2111234560,12,06,00,3123000415,1423,,,S,E"));
    ASSERT_EQ(dsc.outcome, Outcome::Decoded) << dsc.reason;
    const auto& first = recordOf<DistressInfo>(dsc, SensorDatatype::DistressInfo);
    EXPECT_EQ(first.callCode, "12");
    // The address field has ten digits: the nine of the MMSI and a last one that is dropped, so
    // 2111234560 gives 211123456.
    EXPECT_EQ(first.mmsi, 211123456u);
    EXPECT_EQ(first.natureCode, 6);
    // The position field 3123000415 splits into quadrant 3, latitude 12 degrees 30 minutes and
    // longitude 004 degrees 15 minutes. The quadrant carries the hemispheres, so the degrees have
    // no sign.
    EXPECT_EQ(first.quadrant, 3);
    EXPECT_EQ(first.latDegrees, 12);
    EXPECT_EQ(first.latMinutes, 30);
    EXPECT_EQ(first.lonDegrees, 4);
    EXPECT_EQ(first.lonMinutes, 15);
    // Set by the E in the last field, which announces a DSE with the finer position. The next
    // message ends without it and gives false.
    EXPECT_TRUE(first.expansionFollows);
    EXPECT_EQ(dsc.events[0].source, "nmea-dsc");

    const auto dse = decoder.decode(withChecksum("CDDSE,1,1,A,2111234560,00,50000000"));
    const auto& second = recordOf<DistressAdditionalInfo>(dse, SensorDatatype::DistressAdditionalInfo);
    EXPECT_EQ(second.mmsi, 211123456u);
    // The eight digits are two groups of four, 5000 for latitude and 0000 for longitude. They
    // refine the whole minutes of the DSC with the same MMSI.
    EXPECT_EQ(second.latMinutesExt, 5000);
    EXPECT_EQ(second.lonMinutesExt, 0);

    const auto routine = decoder.decode(withChecksum("CDDSC,16,2111234560,12,06,00,3123000415,1423,,,S,"));
    // The call code comes from the first field: it changes from 12 to 16 while the rest of the
    // message stays the same.
    EXPECT_EQ(recordOf<DistressInfo>(routine, SensorDatatype::DistressInfo).callCode, "16");
    EXPECT_FALSE(recordOf<DistressInfo>(routine, SensorDatatype::DistressInfo).expansionFollows);
    // No position is not 0° N 0° E.
    const auto unplaced = decoder.decode(withChecksum("CDDSC,12,2111234560,12,06,00,,1423,,,S,"));
    ASSERT_EQ(unplaced.outcome, Outcome::Decoded) << unplaced.reason;
    // 99 degrees cannot be a latitude, so it marks a missing position. Readers must test for it
    // before using the coordinates.
    EXPECT_EQ(recordOf<DistressInfo>(unplaced, SensorDatatype::DistressInfo).latDegrees, 99);
    // No nature given is undesignated distress (7), not a fire (0).
    const auto unnamed = decoder.decode(withChecksum("CDDSC,12,2111234560,12,,00,3123000415,1423,,,S,"));
    EXPECT_EQ(recordOf<DistressInfo>(unnamed, SensorDatatype::DistressInfo).natureCode, 7);
    // An expansion without the enhanced position (code 00) carries nothing for the module.
    EXPECT_EQ(decoder.decode(withChecksum("CDDSE,1,1,A,2111234560,01,12345678")).outcome, Outcome::Ignored);

    const auto abk = decoder.decode(withChecksum("AIABK,211000005,A,6,2,0"));
    EXPECT_EQ(recordOf<AisTextMessageAck>(abk, SensorDatatype::AisTextMessageAck).sequentialId, 2);
    EXPECT_EQ(recordOf<AisTextMessageAck>(abk, SensorDatatype::AisTextMessageAck).ackType, 0u);

    const auto report = decoder.decode(withChecksum("PECSU,211000777,54.45,-2.98,120.5,6.2"));
    const auto& target = recordOf<UswRadioTargetInfo>(report, SensorDatatype::UswRadioTargetInfo);
    EXPECT_EQ(target.mmsi, 211000777u);
    // This sentence has signed decimal degrees, unlike the degrees and minutes of GGA and RMC, so
    // 54.45 is taken as it stands.
    EXPECT_DOUBLE_EQ(target.latitude, 54.45);
    EXPECT_DOUBLE_EQ(target.longitude, -2.98);
    EXPECT_DOUBLE_EQ(target.cog, 120.5);
    EXPECT_DOUBLE_EQ(target.sog, 6.2);
    const auto still = decoder.decode(withChecksum("PECSU,211000777,54.45,2.98,,"));
    // Course and speed may be empty and the target is still reported, with NaN as its course. An
    // empty latitude, as in the list below, refuses the line.
    EXPECT_TRUE(std::isnan(recordOf<UswRadioTargetInfo>(still, SensorDatatype::UswRadioTargetInfo).cog));

    const std::string bad[] = {
        withChecksum("CDDSC,12,211123456,12,06,00,3123000415,1423,,,S,E"),  // address of 9 digits
        withChecksum("CDDSC,12,2111234560,12,06,00,31230X0415,1423,,,S,E"),
        withChecksum("CDDSC,12,2111234560,12,06,00,3123000415"),  // too short
        withChecksum("CDDSE,1,1,A,2111234560,00,5000000"),  // seven digits
        withChecksum("AIABK,211000005,A,6,x,0"),
        withChecksum("PECSU,211000777,,2.98,120.5,6.2"),
        withChecksum("PECSU,21100X777,54.45,2.98,120.5,6.2"),
        withChecksum("PECSU,211000777,95.0,2.98,120.5,6.2"),
    };
    // The decoder has already read other lines, so the check compares the growth of the counter
    // and not its value.
    const size_t before = decoder.stats().malformed;
    for (const auto& line : bad) {
        const auto result = decoder.decode(line);
        EXPECT_EQ(result.outcome, Outcome::Malformed) << line;
        EXPECT_TRUE(result.events.empty()) << line;
    }
    EXPECT_EQ(decoder.stats().malformed, before + std::size(bad));
}

// The text messages of the shared sample log, as the decoder whose output came with it read
// them; then telegrams 6 and 8 as this system's ABM and BBM carry them (DAC 1, FI 0), sent on
// by a station.
TEST(NmeaDecoder, AisTextMessages)
{
    REQUIRE_SHARED_DATA("nmea/sample.aivdm.js.chk");
    const QString dir = testsupport::sharedDataDir() + "/nmea/";
    using Text = std::tuple<uint64_t, uint64_t, std::string, int>;
    std::vector<Text> expected;
    QFile oracle(dir + "sample.aivdm.js.chk");
    ASSERT_TRUE(oracle.open(QIODevice::ReadOnly));
    while (!oracle.atEnd()) {
        // Each line of the file is a JSON object of its own, so the file is parsed line by line
        // and not as one document.
        const QJsonObject o = QJsonDocument::fromJson(oracle.readLine().trimmed()).object();
        const int type = o.value("type").toInt();
        // 12 is the addressed and 14 the broadcast safety text. Where the destination is absent,
        // the conversion gives 0, the same value a broadcast has in the decoded record.
        if (type == 12 || type == 14)
            expected.emplace_back(o.value("mmsi").toVariant().toULongLong(),
                                  o.value("dest_mmsi").toVariant().toULongLong(),
                                  o.value("text").toString().toStdString(), type);
    }
    QFile log(dir + "sample.aivdm");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    NmeaDecoder decoder;
    std::vector<Text> texts;
    while (!log.atEnd()) {
        const auto result = decoder.decode(log.readLine().toStdString());
        for (const auto& event : result.events)
            if (const auto* m = dynamic_cast<const AisTextMessage*>(event.data.get()))
                texts.emplace_back(m->sourceMmsi, m->destinationMmsi, m->text, m->messageNumber);
    }
    // Without this, two empty lists would compare equal and the test would pass without reading a
    // single message.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(texts, expected);

    for (int id : {6, 8}) {
        SCOPED_TRACE(id);
        std::string frame;
        // Telegram 6 goes to one station and needs a destination, so it is sent with ABM. Telegram
        // 8 goes to all and uses BBM, which has none.
        if (id == 6) {
            ulvaric::nmea::data::NmeaABM abm;
            abm.setAddress("!EC");
            abm.setDestinationMmsi(257999000);
            abm.setMessageId(6);
            abm.setText("MEET AT BUOY 3");
            frame = abm.serialize();
        } else {
            ulvaric::nmea::data::NmeaBBM bbm;
            bbm.setAddress("!EC");
            bbm.setMessageId(8);
            bbm.setText("MEET AT BUOY 3");
            frame = bbm.serialize();
        }
        // The unit's message: its header, then the sentence's data as it is.
        const std::string body = frame.substr(1, frame.find('*') - 1);
        const auto fields = ulvaric::nmea::splitFields(body);
        // ABM has the destination as an extra field before the payload, which moves the payload
        // from index 6 to 7. The number of fill bits is in the field after it.
        const size_t payloadField = id == 6 ? 7 : 6;
        ulvaric::nmea::Bits data;
        ASSERT_TRUE(ulvaric::nmea::Bits::fromArmoured(
            fields.at(payloadField), unsigned(std::stoi(std::string(fields.at(payloadField + 1)))), data));
        ulvaric::nmea::Bits message;
        // The header of the radio message: 6 bits for the type, 2 for the repeat indicator and 30
        // for the sender, 38 bits in all.
        message.append(uint32_t(id), 6);
        message.append(0, 2);
        message.append(211000001, 30);
        if (id == 6) {
            // The addressed form adds 2 bits of sequence number, 30 of destination and 2 for the
            // retransmit flag and a spare bit, so its data starts at bit 72. In the broadcast form
            // 2 spare bits follow the header and the data starts at bit 40.
            message.append(1, 2);
            message.append(257999000, 30);
            message.append(0, 2);
        } else {
            message.append(0, 2);
        }
        // Copied bit by bit, because 40 is no multiple of 6: the data sits differently in the
        // six-bit characters than it did in the BBM, so its payload text could not just be
        // appended.
        for (size_t bit = 0; bit < data.size(); ++bit)
            message.append(data.read(bit, 1), 1);
        unsigned fill = 0;
        // This call also sets fill, so it has to finish before the next statement writes fill into
        // the sentence.
        const std::string payload = message.armoured(fill);
        const auto result = decoder.decode(withChecksum("AIVDM,1,1,,A," + payload + "," + std::to_string(fill), '!'));
        const auto& text = recordOf<AisTextMessage>(result, SensorDatatype::AisTextMessage);
        EXPECT_EQ(text.text, "MEET AT BUOY 3");
        EXPECT_EQ(text.sourceMmsi, 211000001u);
        // A broadcast has no destination and reports 0.
        EXPECT_EQ(text.destinationMmsi, id == 6 ? 257999000u : 0u);
        EXPECT_EQ(text.messageNumber, id);
    }
}
