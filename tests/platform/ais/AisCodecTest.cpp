/*
 * Checks the AIS decoder in two ways: whole logs against output another decoder wrote, and
 * sentences built here with known damage. For the logs, recordsOf turns the lines into records,
 * and checkAgainstOracle pairs them with the oracle's JSON lines and compares the fields that
 * fieldsOf names, read through fieldOf and judged by sameValue. The sentences built here test part
 * groups, kinds of skip and the decoder's counts. A decoder carries state from line to line
 * (waiting parts and statistics), so the order of the decode calls matters, and a test that needs
 * a clean start makes a new one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AisCodec.h"
#include "common/TestSupport.h"
#include "ulvaric/nmea/Checksum.h"

using namespace sim::ais;

namespace {

// ---- the decoded-output oracle ----

// A decoded message as the oracle prints it: type 24's two parts come as one line.
struct Record
{
    // For type 24 this is part A, so the type and MMSI used to find the oracle line are read from
    // here for every record.
    Message m;
    Message partB;  // type 24 only
};

// The fields compared, per type, by their names in the oracle.
QStringList fieldsOf(int type)
{
    const QStringList dims{"to_bow", "to_stern", "to_port", "to_starboard"};
    // A type missing here gives an empty list, so its records would be counted without a field
    // being compared. Keep it in step with the set of types in checkAgainstOracle.
    switch (type) {
    case 1:
    case 2:
    case 3: return {"status", "turn", "speed", "accuracy", "lon", "lat", "course", "heading", "raim"};
    case 4: return {"accuracy", "lon", "lat", "epfd", "raim"};
    case 5:
        return QStringList{"imo", "callsign", "shipname", "shiptype", "epfd", "eta", "draught", "destination", "dte"} +
               dims;
    case 9: return {"alt", "speed", "accuracy", "lon", "lat", "course", "dte", "raim"};
    case 18: return {"speed", "accuracy", "lon", "lat", "course", "heading", "raim"};
    case 19:
        return QStringList{"speed",    "accuracy", "lon",  "lat", "course", "heading",
                           "shipname", "shiptype", "epfd", "dte", "raim"} +
               dims;
    case 21:
        return QStringList{"aid_type", "name",         "accuracy",    "lon", "lat",
                           "epfd",     "off_position", "virtual_aid", "raim"} +
               dims;
    case 24: return QStringList{"shipname", "shiptype", "callsign"} + dims;
    default: return {};
    }
}

// How the oracle writes the rate of turn when it scales.
QVariant scaledTurn(int raw)
{
    if (raw == kTurnUnavailable)
        return QStringLiteral("nan");
    // The two end values carry a direction and no rate, so they must be caught before the formula,
    // which would turn them into an ordinary number.
    if (raw == -127)
        return QStringLiteral("fastleft");
    if (raw == 127)
        return QStringLiteral("fastright");
    // The raw value is 4.733 times the square root of the rate, with the sign kept apart, so
    // squaring loses the sign and it is put back here. For -126: 126 / 4.733 is 26.62, squared
    // 708.7, rounded and signed -709.
    const double root = raw / 4.733;
    return std::round(raw < 0 ? -root * root : root * root);
}

// One field of the record as the oracle prints it (scaled or raw).
QVariant fieldOf(const Record& r, const QString& field, bool scaled)
{
    // Type 24 carries the ship's name in part A; the other fields listed for it are read from part
    // B.
    const Message& m = r.m.type == 24 && field != "shipname" ? r.partB : r.m;
    auto tenths = [scaled](int raw) { return scaled ? QVariant(raw / 10.0) : QVariant(raw); };
    if (field == "status")
        return m.status;
    if (field == "turn")
        return scaled ? scaledTurn(m.turn) : QVariant(m.turn);
    // Type 9 gives its speed as it stands, in both modes, while the other types hold tenths: a raw
    // 123 becomes 12.3 when scaled.
    if (field == "speed")
        return m.type == 9 ? QVariant(m.speed) : tenths(m.speed);
    if (field == "accuracy")
        return m.accuracy;
    // Positions are held in 1/600000 of a degree, so a raw 7200000 is 12 degrees.
    if (field == "lon")
        return scaled ? QVariant(m.lon / 600000.0) : QVariant(m.lon);
    if (field == "lat")
        return scaled ? QVariant(m.lat / 600000.0) : QVariant(m.lat);
    if (field == "course")
        return tenths(m.course);
    if (field == "heading")
        return m.heading;
    if (field == "raim")
        return m.raim;
    if (field == "epfd")
        return m.epfd;
    if (field == "imo")
        return m.imo;
    if (field == "callsign")
        return QString::fromStdString(m.callsign);
    if (field == "shipname")
        return QString::fromStdString(m.shipname);
    if (field == "shiptype")
        return m.shiptype;
    if (field == "to_bow")
        return m.to_bow;
    if (field == "to_stern")
        return m.to_stern;
    if (field == "to_port")
        return m.to_port;
    if (field == "to_starboard")
        return m.to_starboard;
    if (field == "eta")
        return QString::asprintf("%02d-%02dT%02d:%02dZ", m.eta.month, m.eta.day, m.eta.hour, m.eta.minute);
    if (field == "draught")
        return tenths(m.draught);
    if (field == "destination")
        return QString::fromStdString(m.destination);
    if (field == "dte")
        return m.dte;
    if (field == "alt")
        return m.alt;
    if (field == "aid_type")
        return m.aid_type;
    if (field == "name")
        return QString::fromStdString(m.name);
    if (field == "off_position")
        return m.off_position;
    if (field == "virtual_aid")
        return m.virtual_aid;
    // Reached when fieldsOf lists a name that has no branch above; the test then fails instead of
    // comparing an empty value unnoticed.
    ADD_FAILURE() << "no field " << field.toStdString();
    return {};
}

// The kind of the oracle's JSON value decides how the two are compared, since one field may be
// text in one line and a number in another, as the rate of turn is with "nan" or "fastleft".
bool sameValue(const QVariant& mine, const QJsonValue& theirs)
{
    if (theirs.isString())
        return mine.toString() == theirs.toString();
    // A flag the message holds as a number must be exactly 1 for true or 0 for false; a 2 does not
    // pass for true.
    if (theirs.isBool())
        return mine.type() == QVariant::Bool ? mine.toBool() == theirs.toBool() : mine.toInt() == int(theirs.toBool());
    if (theirs.isDouble()) {
        // The tolerance is half of the sixth decimal, plus a little for floating point. A raw
        // longitude of 1 is 0.00000167 degrees, printed as 0.000002, and the difference of
        // 0.00000033 passes. Whole numbers differ by at least 1, so for them this is an exact
        // comparison.
        bool ok = false;
        const double value = mine.toDouble(&ok);
        // The oracle prints degrees with six decimals and knots, degrees and metres with one.
        return ok && std::abs(value - theirs.toDouble()) < 0.5e-6 + 1e-9;
    }
    // A null, a missing value, an array or an object counts as a mismatch.
    return false;
}

// The messages of a log as the oracle prints them: type 24 part B joins the part A of the same
// station that came before it on its channel; a part left alone is never printed.
std::vector<Record> recordsOf(const QString& path, Decoder& decoder)
{
    QFile file(path);
    // ASSERT_TRUE cannot be used in a function that returns a value. With a file that did not
    // open, the loop ends at once and the caller gets an empty list.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Record> records;
    // Keyed by channel, so that the parts of two stations sent on different channels at the same
    // time do not displace each other.
    std::map<char, Message> partA;
    while (!file.atEnd()) {
        const std::string line = file.readLine().trimmed().toStdString();
        // Comments and blank lines of the log are dropped before the decoder sees them, so they do
        // not show up in its statistics.
        if (line.empty() || line.front() != '!')
            continue;
        auto m = decoder.decode(line);
        // Nothing comes back for a skipped sentence, nor for a first part that still waits for the
        // rest of its group.
        if (!m)
            continue;
        if (m->type != 24) {
            records.push_back({*m, {}});
        } else if (m->partno == 0) {
            // A newer part A on the channel replaces one still waiting, which is then never
            // recorded.
            partA[m->channel] = *m;
        } else {
            const auto a = partA.find(m->channel);
            // A part B from another station is dropped and leaves the waiting part A in place.
            // Once joined, part A is erased, so a repeated part B cannot make a second record.
            if (a != partA.end() && a->second.mmsi == m->mmsi) {
                records.push_back({a->second, *m});
                partA.erase(a);
            }
        }
    }
    return records;
}

struct Tally
{
    int messages = 0;
    int fields = 0;
    int mismatches = 0;
};

// Compares each record with the oracle line of the same type and station, in order; every
// oracle line of the decoded types must be met. Prints the tally per type.
void checkAgainstOracle(const QString& log, const QString& oracle, bool scaled)
{
    Decoder decoder;
    const std::vector<Record> records = recordsOf(log, decoder);

    QFile file(oracle);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << oracle.toStdString();
    std::vector<QJsonObject> expected;
    const std::set<int> decoded{1, 2, 3, 4, 5, 9, 18, 19, 21, 24};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith('{'))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (decoded.count(o.value("type").toInt()))
            expected.push_back(o);
    }
    // With no expected lines the loops below would have nothing to fail on, and the test would
    // pass without comparing anything.
    ASSERT_FALSE(expected.empty());

    std::vector<bool> met(expected.size(), false);
    std::map<int, Tally> tally;
    for (const Record& r : records) {
        size_t i = 0;
        // Finds the first line not yet met with this type and station. Marking lines as met makes
        // repeated reports pair up in order: the second position report of a ship goes to its
        // second oracle line, not again to the first.
        while (i < expected.size() && (met[i] || expected[i].value("type").toInt() != r.m.type ||
                                       expected[i].value("mmsi").toVariant().toUInt() != r.m.mmsi))
            ++i;
        if (i == expected.size())
            continue;  // a message the oracle left out (as it does lone type 24 parts)
        met[i] = true;
        Tally& t = tally[r.m.type];
        ++t.messages;
        for (const QString& field : fieldsOf(r.m.type)) {
            // A field the oracle lacks ends the comparison here, before the tally is printed; a
            // differing value is only counted and reported, so that one run shows all mismatches.
            ASSERT_TRUE(expected[i].contains(field)) << field.toStdString();
            ++t.fields;
            const QVariant mine = fieldOf(r, field, scaled);
            if (!sameValue(mine, expected[i].value(field))) {
                ++t.mismatches;
                ADD_FAILURE() << "type " << r.m.type << " MMSI " << r.m.mmsi << " " << field.toStdString() << ": "
                              << mine.toString().toStdString() << " against "
                              << expected[i].value(field).toVariant().toString().toStdString();
            }
        }
    }
    // The other direction: a message the decoder missed leaves its oracle line unmet and fails
    // here, where the loop over the records could not notice it.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(met[i]) << "oracle line not met: " << QJsonDocument(expected[i]).toJson().toStdString();
    std::string summary;
    for (const auto& [type, t] : tally)
        summary += "type " + std::to_string(type) + ": " + std::to_string(t.messages) + " messages, " +
                   std::to_string(t.fields) + " fields, " + std::to_string(t.mismatches) + " mismatches\n";
    std::printf("%s", summary.c_str());
    ::testing::Test::RecordProperty("tally", summary);
}

// ---- sentences made here ----

// A sentence around a payload, with a correct checksum.
std::string sentence(const std::string& fields)
{
    return ulvaric::nmea::withChecksum("AIVDM," + fields, '!');
}

}  // namespace

TEST(AisCodecTest, SampleLogMatchesTheDecodedOracle)
{
    REQUIRE_SHARED_DATA("nmea/sample.aivdm.js.chk");
    const QString dir = testsupport::sharedDataDir() + "/nmea/";
    // This oracle prints scaled values, so a raw course of 3599 is compared as 359.9; the log in
    // the next test is compared raw, as 3599.
    checkAgainstOracle(dir + "sample.aivdm", dir + "sample.aivdm.js.chk", true);
}

TEST(AisCodecTest, MultiPartLogMatchesTheUnscaledOracle)
{
    REQUIRE_SHARED_DATA("nmea/ais_unpack_sixbit.log.chk");
    const QString dir = testsupport::sharedDataDir() + "/nmea/";
    checkAgainstOracle(dir + "ais_unpack_sixbit.log", dir + "ais_unpack_sixbit.log.chk", false);
}

TEST(AisCodecTest, ScaledReadersGiveNothingForUnavailableValues)
{
    // Only the type is set, so these checks also pin the defaults: a field no decoder has filled
    // must read as unavailable, not as zero.
    Message m;
    m.type = 1;
    EXPECT_TRUE(std::isnan(m.longitude()));
    EXPECT_TRUE(std::isnan(m.latitude()));
    EXPECT_TRUE(std::isnan(m.speedKnots()));
    EXPECT_TRUE(std::isnan(m.courseDegrees()));
    EXPECT_TRUE(std::isnan(m.headingDegrees()));
    EXPECT_TRUE(std::isnan(m.rateOfTurn()));
    EXPECT_TRUE(std::isnan(m.draughtMetres()));
    // A position beyond the globe is no position either.
    m.lat = 109 * 600000;
    // Both products (65400000 and 123000000) fit an int, so it is the range check of the readers
    // that turns them down, not an overflow.
    m.lon = 205 * 600000;
    EXPECT_TRUE(std::isnan(m.latitude()));
    EXPECT_TRUE(std::isnan(m.longitude()));
    m.lat = -30 * 600000;
    m.lon = 12 * 600000;
    m.speed = 123;
    m.course = 3599;
    m.heading = 359;
    m.turn = -127;
    EXPECT_DOUBLE_EQ(m.latitude(), -30.0);
    EXPECT_DOUBLE_EQ(m.longitude(), 12.0);
    EXPECT_DOUBLE_EQ(m.speedKnots(), 12.3);
    EXPECT_DOUBLE_EQ(m.courseDegrees(), 359.9);
    EXPECT_DOUBLE_EQ(m.headingDegrees(), 359.0);
    EXPECT_TRUE(std::isnan(m.rateOfTurn())) << "turning fast to port: no rate was measured";
    m.turn = 127;
    EXPECT_TRUE(std::isnan(m.rateOfTurn()));
    // The largest turn to port that still stands for a rate. The reader does not round, unlike
    // scaledTurn, which would give -709.
    m.turn = -126;
    EXPECT_NEAR(m.rateOfTurn(), -708.7, 0.1);
}

TEST(AisCodecTest, BadInputIsSkippedAndCountedByKind)
{
    const std::string good = "15RTgt0PAso;90TKcjM8h6g208CQ";  // type 1, 168 bits
    // A type 5 message in two parts: 60 characters of 6 bits give 360 bits, and the 11 of the
    // second part give 66 less 2 fill bits, 424 together. Alone, the first part is too short for
    // its type.
    const std::string part1 = "55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8";
    const std::string part2 = "88888888880";
    std::string checksumWrong = sentence("1,1,,A," + good + ",0");
    // The last character is a checksum digit; swapping it this way changes it whatever it was, and
    // nothing else in the sentence.
    checksumWrong.back() = checksumWrong.back() == '0' ? '1' : '0';
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        Skip skip;
    };
    // Sentences built with sentence() have a correct checksum, so the fault named is what stops
    // them and not the checksum. The short payload, for example, has 20 characters, 120 bits,
    // where type 1 takes 168.
    const Case cases[] = {
        {"bad checksum", {checksumWrong}, Skip::BadChecksum},
        {"a second part without its first", {sentence("2,2,1,A," + part2 + ",2")}, Skip::MissingPart},
        {"a third part after the first",
         {sentence("3,1,7,A," + part1 + ",0"), sentence("3,3,7,A," + part2 + ",2")},
         Skip::OutOfOrderPart},
        {"a part of another sequence",
         {sentence("2,1,1,A," + part1 + ",0"), sentence("2,2,2,A," + part2 + ",2")},
         Skip::ForeignPart},
        {"a part of another count",
         {sentence("2,1,1,A," + part1 + ",0"), sentence("3,2,1,A," + part2 + ",2")},
         Skip::ForeignPart},
        {"a payload shorter than its type", {sentence("1,1,,A,15RTgt0PAso;90TKcjM8,0")}, Skip::ShortPayload},
        {"type 5 cut before its destination", {sentence("1,1,,A," + part1 + ",0")}, Skip::ShortPayload},
        {"a character outside the set", {sentence("1,1,,A,15RTgt0PAXo;90TKcjM8h6g208CQ,0")}, Skip::BadCharacter},
        {"fill bits above 5", {sentence("1,1,,A," + good + ",6")}, Skip::BadFillBits},
        {"ten parts", {sentence("10,1,1,A," + good + ",0")}, Skip::TooManyParts},
        {"part zero", {sentence("1,0,,A," + good + ",0")}, Skip::TooManyParts},
        {"a line over 1 KB", {sentence("1,1,,A," + good + ",0") + std::string(1024, ' ')}, Skip::TooLong},
        {"not AIS", {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"}, Skip::NotAis},
        {"a type not decoded", {sentence("1,1,,B,6B?n;be:cbapalgc;i6?Ow4,2")}, Skip::UnknownType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new decoder for each case, so that a part left waiting or a count from one case cannot
        // reach the next.
        Decoder decoder;
        std::optional<Message> last;
        for (const std::string& line : c.lines)
            last = decoder.decode(line);
        // Just the outcome of the last line is examined; the lines before it set up the waiting
        // group. The count of 1 shows that none of them was skipped for the same reason.
        EXPECT_FALSE(last);
        EXPECT_EQ(decoder.lastSkip(), c.skip);
        EXPECT_EQ(decoder.stats().count(c.skip), 1u);
        EXPECT_EQ(decoder.stats().messages, 0u);
    }
}

TEST(AisCodecTest, GroupsArePutTogetherPerChannel)
{
    const std::string part1 = "55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8";
    const std::string part2 = "88888888880";
    Decoder decoder;
    // Two channels at once; receiver fields after the checksum are no part of the sentence.
    EXPECT_FALSE(decoder.decode(sentence("2,1,3,A," + part1 + ",0")));
    EXPECT_FALSE(decoder.decode(sentence("2,1,4,B," + part1 + ",0") + ",s28089,d-103\r\n"));
    // The group on B is completed first although A's was begun first, which works only if each
    // channel keeps its own waiting parts.
    const auto onB = decoder.decode(sentence("2,2,4,B," + part2 + ",2"));
    const auto onA = decoder.decode(sentence("2,2,3,A," + part2 + ",2"));
    ASSERT_TRUE(onA && onB);
    EXPECT_EQ(onA->shipname, "EVER DIADEM");
    EXPECT_EQ(onA->channel, 'A');
    EXPECT_EQ(onB->channel, 'B');
    EXPECT_DOUBLE_EQ(onA->draughtMetres(), 12.2);

    // A foreign part leaves the group waiting; a new first part gives it up.
    EXPECT_FALSE(decoder.decode(sentence("2,1,5,A," + part1 + ",0")));
    // Sequence 6 does not belong to the waiting sequence 5, so it is refused, yet the next line
    // can still complete 5.
    EXPECT_FALSE(decoder.decode(sentence("2,2,6,A," + part2 + ",2")));
    EXPECT_TRUE(decoder.decode(sentence("2,2,5,A," + part2 + ",2")));
    EXPECT_FALSE(decoder.decode(sentence("2,1,7,A," + part1 + ",0")));
    EXPECT_FALSE(decoder.decode(sentence("2,1,8,A," + part1 + ",0")));
    // The first part of sequence 8 pushed out the waiting 7, and that loss is counted as a missing
    // part. The second part of 7 then finds no group of its own, while 8 completes.
    EXPECT_EQ(decoder.stats().count(Skip::MissingPart), 1u);
    EXPECT_FALSE(decoder.decode(sentence("2,2,7,A," + part2 + ",2")));
    EXPECT_TRUE(decoder.decode(sentence("2,2,8,A," + part2 + ",2")));

    // Own ship's sentences do not mix with the others on the same channel.
    EXPECT_FALSE(decoder.decode(ulvaric::nmea::withChecksum("AIVDO,2,1,9,A," + part1 + ",0", '!')));
    // A whole AIVDM message passes on channel A while the AIVDO group waits there for its second
    // part, and must neither take it over nor end it.
    const auto other = decoder.decode(sentence("1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->own);
    const auto own = decoder.decode(ulvaric::nmea::withChecksum("AIVDO,2,2,9,A," + part2 + ",2", '!'));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->own);
    // The six are the groups on B and A, sequences 5 and 8, the single message and own ship's
    // group.
    EXPECT_EQ(decoder.stats().messages, 6u);
}

TEST(AisCodecTest, DamagedSentencesNeverBreakTheDecoder)
{
    // Both halves of a two-part message are among the seeds and one decoder takes all lines, so
    // damaged parts also meet groups left waiting by earlier lines.
    const std::vector<std::string> seeds{
        sentence("1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0"),
        sentence("2,1,1,A,55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8,0"),
        sentence("2,2,1,A,88888888880,2"),
        sentence("1,1,,A,E1mg=5J1T4W0h97aRh6ba84<h2d;W:Te=eLvH50```q:D44QDlp0C1DU00,2"),
    };
    // A fixed seed makes the same damaged lines on every run, so a failure can be repeated.
    std::mt19937 random(32);
    Decoder decoder;
    size_t decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % line.size();
            switch (random() % 3) {
            case 0: line[at] = char(random() % 128); break;
            // The position lies within the line, and erase stops at the end of the string when
            // fewer characters are left than asked for.
            case 1: line.erase(at, 1 + random() % 8); break;
            default: line.insert(at, 1, ",*!0w"[random() % 5]); break;
            }
            // The next edit takes a remainder by the line's length, which must not be zero.
            if (line.empty())
                line = "!";
        }
        decoded += decoder.decode(line) ? 1 : 0;
    }
    // Each call counts as one line whatever becomes of it, and the message count must agree with
    // the results handed back.
    EXPECT_EQ(decoder.stats().lines, 20000u);
    EXPECT_EQ(decoder.stats().messages, decoded);
}

// The text messages (12, 14) of the sample log against the oracle's output, field by field; the
// engine's decoder (no text messages asked for) counts them as not decoded.
TEST(AisCodecTest, TextMessagesOfTheSampleLogMatchTheOracle)
{
    REQUIRE_SHARED_DATA("nmea/sample.aivdm.js.chk");
    const QString dir = testsupport::sharedDataDir() + "/nmea/";
    Decoder texts(true);
    std::vector<Message> decoded;
    for (const Record& r : recordsOf(dir + "sample.aivdm", texts))
        if (r.m.type == 12 || r.m.type == 14)
            decoded.push_back(r.m);
    QFile file(dir + "sample.aivdm.js.chk");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QJsonObject> expected;
    while (!file.atEnd()) {
        // A line that is not JSON gives an empty object, whose type reads as 0, and is passed
        // over.
        const QJsonObject o = QJsonDocument::fromJson(file.readLine().trimmed()).object();
        if (o.value("type").toInt() == 12 || o.value("type").toInt() == 14)
            expected.push_back(o);
    }
    // The two lists are paired by index below, so their lengths must agree before either is read.
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject& o = expected[i];
        const Message& m = decoded[i];
        SCOPED_TRACE(o.value("text").toString().toStdString());
        EXPECT_EQ(m.type, o.value("type").toInt());
        EXPECT_EQ(m.mmsi, o.value("mmsi").toVariant().toUInt());
        EXPECT_EQ(m.text, o.value("text").toString().toStdString());
        // Type 12 is addressed to one station and so has a destination and a sequence number; type
        // 14 is a broadcast without them.
        if (m.type == 12) {
            EXPECT_EQ(m.dest_mmsi, o.value("dest_mmsi").toVariant().toUInt());
            EXPECT_EQ(m.seqno, o.value("seqno").toInt());
        }
    }
    std::printf("text messages against the oracle: %zu met\n", expected.size());

    Decoder plain;
    // Run for the decoder's statistics alone; the records are not needed.
    recordsOf(dir + "sample.aivdm", plain);
    // At least as many, not exactly: the log may hold other types the decoder does not handle, and
    // they are counted under the same kind.
    EXPECT_GE(plain.stats().count(Skip::UnknownType), expected.size());
}
