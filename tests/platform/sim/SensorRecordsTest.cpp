// The host's sensor records: the defaults the module relies on, validity, and the JSON text.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>

#include "FakeLogger.h"
#include "korvel/sensors/ISensorManager.h"

using namespace korvel::sensors;

namespace {
// Wall clock in milliseconds since the epoch, the same scale as SensorDataEvent::time, so the two
// can be compared directly.
int64_t nowMsForTest()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

TEST(SensorRecords, DefaultsCarryTheNoValueMarkers)
{
    // The event stamps itself on construction. Reading the clock on both sides gives bounds that
    // hold however slowly the test runs, where an exact comparison would be flaky.
    const int64_t before = nowMsForTest();
    const SensorDataEvent event;
    const int64_t after = nowMsForTest();
    EXPECT_EQ(event.dataType, SensorDatatype::None);
    // The number is pinned next to the enumerator, so inserting a value earlier in the enum fails
    // here even though the symbolic check above would still pass.
    EXPECT_EQ(static_cast<int>(event.dataType), 33);
    EXPECT_FALSE(event.data);
    EXPECT_TRUE(event.source.empty());
    EXPECT_FALSE(event.fromMaster);
    EXPECT_TRUE(event.flag2);
    EXPECT_GE(event.time, before);
    EXPECT_LE(event.time, after);

    const SwitchSensor switched;
    EXPECT_EQ(static_cast<int>(switched.sensorType), 18);
    EXPECT_EQ(static_cast<int>(switched.dataType), 33);
    EXPECT_TRUE(switched.previousSource.empty());
    EXPECT_TRUE(switched.source.empty());

    const CompassHeading heading;
    // 361 lies outside the 0 to 360 degrees of a circle, so an unset heading or course can't be
    // mistaken for a real one; 0.0 would read as due north.
    EXPECT_EQ(heading.heading, 361.0);
    EXPECT_FALSE(heading.hasCrc);
    EXPECT_EQ(heading.groupId, INT32_MAX);
    EXPECT_EQ(heading.partCount, INT32_MAX);
    EXPECT_EQ(heading.partNumber, INT32_MAX);
    EXPECT_EQ(SpeedTroughWater().course, 361.0);
    EXPECT_EQ(GnssDatumData().localDatum, INT32_MAX);
    EXPECT_EQ(GnssDatumData().referenceDatum, INT32_MAX);
    EXPECT_EQ(SensorDataDifferenceEvent().dataType, 33);
}

// The kind and the data type are separate numberings: the three Gnss records share kind 0 but
// carry data types 0, 2 and 3. The checks go through base class pointers, so they also cover the
// virtual dispatch.
TEST(SensorRecords, KindAndDataTypeOfTheRecordsTheModuleReads)
{
    struct Case
    {
        std::shared_ptr<SensorData> record;
        int type;
        int dataType;
    };
    const Case cases[] = {
        {std::make_shared<GnssLatLon>(), 0, 0},        {std::make_shared<GnssDatumData>(), 0, 2},
        {std::make_shared<GnssCogSog>(), 0, 3},        {std::make_shared<CompassHeading>(), 1, 7},
        {std::make_shared<RateOfTurn>(), 1, 21},       {std::make_shared<SpeedTroughWater>(), 6, 20},
        {std::make_shared<AisTargetSentence>(), 2, 9}, {std::make_shared<AisOwnShipSentence>(), 2, 8},
    };
    for (const auto& c : cases) {
        // The data type is unique in the table, so printing it names the failing row.
        EXPECT_EQ(static_cast<int>(c.record->type()), c.type) << c.dataType;
        EXPECT_EQ(static_cast<int>(c.record->dataType()), c.dataType);
    }
}

TEST(SensorRecords, Validity)
{
    // The enumerators have the mode letters as their values, which is why a plain cast from char
    // works. Of these ten letters only V makes a heading invalid; even N passes.
    for (char mode : {'A', 'D', 'E', 'F', 'M', 'N', 'P', 'R', 'S', 'V'}) {
        CompassHeading heading;
        heading.modeIndicator = static_cast<GnssModeIndicator>(mode);
        EXPECT_EQ(heading.isValid(), mode != 'V') << mode;
    }
    EXPECT_TRUE(CompassHeading().isValid());  // no mode indicator at all

    SpeedTroughWater stw;
    // Unlike a heading, this record is judged by its own valid flag, which starts out false, so a
    // reader that fills in the speed must set the flag too.
    EXPECT_FALSE(stw.isValid());
    stw.valid = true;
    EXPECT_TRUE(stw.isValid());

    GnssDatumData datum;
    // A datum counts as valid both with its INT32_MAX markers still in place and with a negative
    // number, so isValid() says nothing about whether the datum was ever filled in.
    EXPECT_TRUE(datum.isValid());
    datum.localDatum = -1;
    EXPECT_TRUE(datum.isValid());
}

TEST(SensorRecords, JsonTextIsCompactAndSorted)
{
    CompassHeading heading;
    heading.heading = 12.5;
    heading.modeIndicator = GnssModeIndicator::Manual;
    // The mode indicator is written as a number, 77 being the character code of M. The fields
    // hasCrc, groupId, partCount and partNumber don't appear in the text.
    EXPECT_EQ(heading.serialize(),
              R"({"deltaHeading":0.0,"heading":12.5,"isMagnetic":false,"modeIndicator":77,"sentence":""})");

    GnssDatumData datum;
    datum.subdivision = -3;
    datum.altitudeOffset = 0.1f;  // widened, not rounded to 0.1
    // Unset datums are written out as 2147483647, the INT32_MAX marker, so whoever parses this
    // text has to know the marker.
    EXPECT_EQ(datum.serialize(),
              R"({"altitudeOffset":0.10000000149011612,"latitudeOffset":0.0,"localDatum":2147483647,)"
              R"("longitudeOffset":0.0,"referenceDatum":2147483647,"sentence":"","subdivision":-3})");

    SpeedTroughWater stw;
    stw.speed = 6.6;
    stw.valid = true;
    stw.deltaSpeed = -0.25;
    stw.sentence = "Größe";
    EXPECT_EQ(stw.serialize(), R"({"course":361.0,"deltaSpeed":-0.25,"sentence":"Größe",)"
                               R"("speed":6.6,"valid":true})");
}

TEST(SensorRecords, InvalidUtf8GivesEmptyTextAndAnErrorLine)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    // The record logger is shared by all records and outlives this test's scope, so it is set back
    // to empty below; otherwise later tests would go on logging into this fake.
    setRecordLogger(logger);
    const std::function<std::string(const std::string&)> serializers[] = {
        [](const std::string& s) {
            CompassHeading r;
            r.sentence = s;
            return r.serialize();
        },
        [](const std::string& s) {
            GnssDatumData r;
            r.sentence = s;
            return r.serialize();
        },
        [](const std::string& s) {
            SpeedTroughWater r;
            r.sentence = s;
            return r.serialize();
        },
    };
    for (const auto& serialize : serializers) {
        // Cleared on each pass, so the count of 1 shows that every serializer logs exactly one
        // line of its own.
        logger->clear();
        // The bytes ff and fe can't occur anywhere in valid UTF-8. The whole record becomes an
        // empty text, not just the sentence field.
        EXPECT_EQ(serialize("$HEHDT,12.5,T\xff\xfe"), "");
        ASSERT_EQ(logger->count(), 1u);
        EXPECT_EQ(logger->lines()[0].severity, korvel::logger::Error);
        EXPECT_TRUE(logger->contains("invalid UTF-8")) << logger->texts()[0];
    }
    setRecordLogger({});
    // Without a logger the failure is still only an empty text.
    CompassHeading heading;
    // A lead byte with its continuation byte missing: invalid because it is cut short, where the
    // bytes above are invalid in themselves.
    heading.sentence = "\xc3";
    EXPECT_EQ(heading.serialize(), "");
}

TEST(SensorRecords, EmptyJsonValuesGiveEmptyText)
{
    // Null, {} and [] all give an empty text, so a caller can't tell them apart, nor from a failed
    // serialization. An array with one element is written normally.
    EXPECT_EQ(serializeJson(nlohmann::json()), "");
    EXPECT_EQ(serializeJson(nlohmann::json::object()), "");
    EXPECT_EQ(serializeJson(nlohmann::json::array()), "");
    EXPECT_EQ(serializeJson(nlohmann::json::array({1})), "[1]");
    // Records without a JSON form.
    EXPECT_EQ(GnssLatLon().serialize(), "");
    EXPECT_EQ(RateOfTurn().serialize(), "");
}

TEST(SensorRecords, TransferPropertyLookup)
{
    PropertyMap properties{{MEIProperty::SenderSfi, std::string("EI0002")}, {MEIProperty::BlockNumber, uint32_t(7)}};
    EXPECT_EQ(getMEIProperty<std::string>(properties, MEIProperty::SenderSfi, ""), "EI0002");
    EXPECT_EQ(getMEIProperty<uint32_t>(properties, MEIProperty::BlockNumber, 0u), 7u);
    // Missing key, or a value of another type: the default.
    EXPECT_EQ(getMEIProperty<std::string>(properties, MEIProperty::MimeType, "none"), "none");
    // The type has to match exactly: 7 was stored as uint32_t, so asking for int gives the default
    // -1 although the value would fit.
    EXPECT_EQ(getMEIProperty<int>(properties, MEIProperty::BlockNumber, -1), -1);
}

TEST(SensorRecords, DifferenceKinds)
{
    const std::shared_ptr<SensorDataDifference> differences[] = {std::make_shared<PositionDifference>(),
                                                                 std::make_shared<HeadingDifference>(),
                                                                 std::make_shared<SpeedTroughWaterDifference>()};
    // The kinds 0, 1 and 6 are the same numbers that the position, heading and speed through water
    // records give as their type().
    EXPECT_EQ(static_cast<int>(differences[0]->kind()), 0);
    EXPECT_EQ(static_cast<int>(differences[1]->kind()), 1);
    EXPECT_EQ(static_cast<int>(differences[2]->kind()), 6);
}
