/*
 * Exercises the outgoing NMEA sentences for voyage, static, event and AIS text data, down to the
 * six-bit packing beneath them. The sentence tests set the fields of an object, call serialize()
 * and either compare the whole text or take it apart: linesOf() cuts it into sentences, fieldsOf()
 * cuts a sentence at its commas, and payloadOf() joins the payloads back into Bits.
 * expectDecodable() runs the same text through the demo host's decoder as a cross-check. The
 * six-bit code is also compared with a recorded receiver log.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "nmea/NmeaDecoder.h"
#include "ulvaric/nmea/Checksum.h"
#include "ulvaric/nmea/NmeaSentences.h"
#include "ulvaric/nmea/SixBit.h"

using namespace ulvaric::nmea;
using namespace ulvaric::nmea::data;

namespace {

// Returns the sentences without their CR LF. A tail that lacks the line end is reported as a
// failure and left out, and the loop stops there because npos + 2 would wrap to offset 1 and start
// over.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "sentence without CRLF: " << text.substr(start);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Field 0 is the address with its start character, so the data fields count from 1. The checksum
// is cut off first, and the sentence must have its '*'.
std::vector<std::string> fieldsOf(const std::string& sentence)
{
    std::vector<std::string> fields;
    std::stringstream in(sentence.substr(0, sentence.find('*')));
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // std::getline reports no field after a final comma. Without this, "$EIVSD,70,,,,,00,00,,*66"
    // would come out one field short.
    if (!sentence.empty() && sentence[sentence.find('*') - 1] == ',')
        fields.push_back({});
    return fields;
}

// The demo host's decoder reads every sentence built here: well formed, checksum right,
// within the standard's length.
void expectDecodable(const std::string& text)
{
    sim::NmeaDecoder decoder;
    for (const auto& line : linesOf(text)) {
        EXPECT_LE(line.size() + 2, 82u) << line;
        const auto result = decoder.decode(line);
        EXPECT_NE(result.outcome, sim::NmeaDecoder::Outcome::Malformed) << line << ": " << result.reason;
        EXPECT_FALSE(result.badChecksum) << line;
    }
}

// Payload bits of a multi-sentence ABM/BBM, in order; the fill bits of the last one.
Bits payloadOf(const std::string& text, size_t payloadField)
{
    std::string payload;
    unsigned fill = 0;
    for (const auto& line : linesOf(text)) {
        const auto fields = fieldsOf(line);
        // payloadField is 7 for ABM, which has the MMSI before the channel, and 6 for BBM, which
        // has none. The fill count sits in the field after it.
        payload += fields.at(payloadField);
        fill = static_cast<unsigned>(std::stoi(fields.at(payloadField + 1)));
    }
    Bits bits;
    EXPECT_TRUE(Bits::fromArmoured(payload, fill, bits));
    return bits;
}

}  // namespace

TEST(NmeaChecksumTest, MatchesSentencesOfRealEquipment)
{
    // From an AIS receiver and a GNSS receiver.
    EXPECT_EQ(withChecksum("AIVDM,2,2,7,B,Q1C`8888880,2", '!'), "!AIVDM,2,2,7,B,Q1C`8888880,2*63");
    EXPECT_EQ(withChecksum("GPZDA,160012.71,11,03,2004,-1,00"), "$GPZDA,160012.71,11,03,2004,-1,00*7D");
    EXPECT_EQ(nmeaChecksum(""), 0);
}

TEST(NmeaSentencesTest, HandCheckedSentences)
{
    NmeaVSD vsd;
    vsd.setAddress("$EI");
    vsd.setShipType(70);
    vsd.setMaxDraught(4.1);
    vsd.setPersonsOnBoard(12);
    vsd.setDestination("ROTTERDAM");
    vsd.setEtaTime("221320.00");
    vsd.setEtaDay(14);
    vsd.setEtaMonth(11);
    vsd.setNavigationalStatus(0);
    vsd.setRegionalFlags(0);
    EXPECT_EQ(vsd.serialize(), "$EIVSD,70,4.1,12,ROTTERDAM,221320.00,14,11,0,0*27\r\n");

    // With no voyage the day and month are sent as 00 while the time is left empty; the untouched
    // draught, persons and destination are empty too.
    NmeaVSD noVoyage;
    noVoyage.setAddress("$EI");
    noVoyage.setShipType(70);
    noVoyage.setEtaTime("");
    noVoyage.setEtaDay(0);
    noVoyage.setEtaMonth(0);
    EXPECT_EQ(noVoyage.serialize(), "$EIVSD,70,,,,,00,00,,*66\r\n");

    NmeaSSD ssd;
    ssd.setAddress("$EI");
    ssd.setCallSign("PB4664");
    ssd.setShipName("LAHRINGEN");
    ssd.setRefA(13);
    ssd.setRefB(0);
    ssd.setRefC(6);
    ssd.setRefD(5);
    ssd.setDte('1');
    ssd.setSourceId("EI");
    EXPECT_EQ(ssd.serialize(), "$EISSD,PB4664,LAHRINGEN,13,0,6,5,1,EI*0A\r\n");

    NmeaEVE eve;
    eve.setAddress("$EI");
    // 14 Nov 2023 22:13:20.507 UTC.
    eve.setTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000507)));
    eve.setSourceTag("ECDIS");
    eve.setDescription("OPERATOR ACTION");
    EXPECT_EQ(eve.serialize(), "$EIEVE,221320.50,ECDIS,OPERATOR ACTION*3B\r\n");

    for (const NmeaSentence* sentence : std::initializer_list<const NmeaSentence*>{&vsd, &noVoyage, &ssd, &eve})
        expectDecodable(sentence->serialize());
}

// Texts from users and route names cannot break the sentence; values beyond the AIS's fields
// are held at their limits.
TEST(NmeaSentencesTest, FieldsStayInsideTheSentence)
{
    NmeaVSD vsd;
    vsd.setAddress("$EI");
    vsd.setDestination("R,DAM*");
    EXPECT_EQ(vsd.serialize(), "$EIVSD,,,,R^2CDAM^2A,,,,,*79\r\n");

    vsd.setDestination("A VERY LONG DESTINATION NAME");
    vsd.setMaxDraught(31.0);
    vsd.setShipType(300);
    vsd.setPersonsOnBoard(-4);
    vsd.setEtaMonth(13);
    // Draught 31.0 is held at 25.5, ship type 300 at 255 and -4 persons at 0, and the destination
    // ends after 20 characters. The month behaves differently: 13 is sent as an empty field, not
    // held at 12.
    auto fields = fieldsOf(linesOf(vsd.serialize()).at(0));
    EXPECT_EQ(fields.at(1), "255");
    EXPECT_EQ(fields.at(2), "25.5");
    EXPECT_EQ(fields.at(3), "0");
    EXPECT_EQ(fields.at(4), "A VERY LONG DESTINAT");
    EXPECT_EQ(fields.at(7), "");

    // NaN compares false with every limit, so clamping by comparison would let it through; it must
    // give an empty field.
    vsd.setMaxDraught(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(fieldsOf(linesOf(vsd.serialize()).at(0)).at(2), "");

    NmeaSSD ssd;
    ssd.setAddress("$EI");
    // The CR LF and '$' would otherwise end this sentence and begin a second one. Escaped, they
    // stay inside the name, and the text still splits into one line.
    ssd.setShipName("NAME\r\n$GPGGA");
    ssd.setRefA(600);
    ssd.setRefC(99);
    const auto text = ssd.serialize();
    ASSERT_EQ(linesOf(text).size(), 1u);
    fields = fieldsOf(linesOf(text).at(0));
    EXPECT_EQ(fields.at(2), "NAME^0D^0A^24GPGGA");
    EXPECT_EQ(fields.at(3), "511");
    EXPECT_EQ(fields.at(5), "63");
    expectDecodable(text);
}

TEST(NmeaSentencesTest, UnusableAddressGivesNothing)
{
    // These sentences want exactly two capital letters after the start character, so "$E" is
    // refused here although NmeaRRT takes it.
    for (const char* address : {"", "EI", "$E", "#EI", "$ei", "$EI,", "$EII"}) {
        NmeaEVE eve;
        eve.setAddress(address);
        eve.setSourceTag("ECDIS");
        EXPECT_EQ(eve.serialize(), "") << address;
        NmeaBBM bbm;
        bbm.setAddress(address);
        bbm.setText("TEST");
        EXPECT_EQ(bbm.serialize(), "") << address;
    }
}

// The six-bit alphabet and the armouring agree with what real AIS stations sent: the names in
// static-data messages of a receiver's log, decoded by another program.
TEST(SixBitTest, ArmouringMatchesARealReceiversLog)
{
    REQUIRE_SHARED_DATA("nmea/ais_unpack_sixbit.log.chk");
    QFile file(testsupport::sharedDataDir() + "/nmea/ais_unpack_sixbit.log.chk");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // The log gives the sentences of a message first and then its decoded form as JSON, so payload
    // and fill hold the latest message when a JSON line arrives.
    std::string payload;
    unsigned fill = 0;
    int checked = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith("!AIVDM")) {
            const auto fields = fieldsOf(line.toStdString());
            // Sentence number 1 starts a new message; later numbers add to the payload already
            // held.
            if (fields.at(2) == "1")
                payload.clear();
            payload += fields.at(5);
            fill = static_cast<unsigned>(std::stoi(fields.at(6)));
            continue;
        }
        const QJsonObject decoded = QJsonDocument::fromJson(line.toUtf8()).object();
        if (decoded.value("type").toInt() != 5)
            continue;
        Bits bits;
        ASSERT_TRUE(Bits::fromArmoured(payload, fill, bits)) << payload;
        struct Field
        {
            const char* key;
            size_t offset;
            size_t characters;
        };
        // Offsets are in bits and lengths in six-bit characters: the call sign takes 7 * 6 = 42
        // bits from 70, which ends at 112, where the ship name begins.
        for (const Field& field :
             {Field{"callsign", 70, 7}, Field{"shipname", 112, 20}, Field{"destination", 302, 20}}) {
            const std::string expected = decoded.value(field.key).toString().toStdString();
            std::string text = bits.readText(field.offset, field.characters);
            // Unused places are filled with '@' or blanks, which the expected text lacks. A field
            // of nothing but padding gives npos and is compared as empty.
            const size_t end = text.find_last_not_of("@ ");
            EXPECT_EQ(text.substr(0, end == std::string::npos ? 0 : end + 1), expected) << field.key;

            // And back: the same text, padded as the station did, gives the same bits.
            Bits encoded;
            EXPECT_EQ(encoded.appendText(text), 0u);
            EXPECT_EQ(encoded.read(0, 30), bits.read(field.offset, 30)) << field.key;
        }
        // Armoured again: the same characters (stations leave anything in the fill bits; we send
        // zeros, so the last character may differ).
        unsigned refill = 0;
        const std::string armoured = bits.armoured(refill);
        ASSERT_EQ(armoured.size(), payload.size());
        EXPECT_EQ(armoured.substr(0, armoured.size() - 1), payload.substr(0, payload.size() - 1));
        EXPECT_EQ(refill, fill);
        ++checked;
    }
    // Without this, a log in which no type 5 message was found would pass with nothing compared.
    EXPECT_GE(checked, 5);
}

TEST(SixBitTest, AlphabetFoldsCaseAndRefusesTheRest)
{
    EXPECT_EQ(textToSixBit('@'), 0);
    EXPECT_EQ(textToSixBit('A'), 1);
    EXPECT_EQ(textToSixBit('a'), 1);
    EXPECT_EQ(textToSixBit('_'), 31);
    EXPECT_EQ(textToSixBit(' '), 32);
    EXPECT_EQ(textToSixBit('?'), 63);
    for (char c : {'`', '{', '~', '\n', '\x80'})
        EXPECT_EQ(textToSixBit(c), -1) << int(c);
    for (uint8_t v = 0; v < 64; ++v) {
        EXPECT_EQ(dearmour(armour(v)), v);
        EXPECT_EQ(textToSixBit(sixBitToText(v)), v);
    }
    // The armour runs from '0' to 'W' and from '`' to 'w'. 'X' and '_' lie in the gap between, '/'
    // just below and 'x' just above.
    for (char c : {'X', '_', '/', 'x'})
        EXPECT_EQ(dearmour(c), -1) << c;
}

TEST(AisTextSentenceTest, ShortMessagesFitOneSentence)
{
    NmeaABM abm;
    abm.setAddress("!EI");
    abm.setDestinationMmsi(2111234);
    abm.setChannel(3);
    abm.setMessageId(12);
    abm.setText("Hello");
    // The identifier is fixed before serialising, so the number read here is the one that is sent.
    // The MMSI is padded to nine digits, and 5 * 6 = 30 bits need no fill.
    const std::string id = std::to_string(abm.sequentialId());
    // H E L L O in six bits: 8 5 12 12 15.
    EXPECT_EQ(abm.serialize(), withChecksum("EIABM,1,1," + id + ",002111234,3,12,85<<?,0", '!') + "\r\n");

    NmeaBBM bbm;
    bbm.setAddress("!EI");
    bbm.setChannel(0);
    bbm.setMessageId(14);
    bbm.setText("MOB");
    EXPECT_EQ(bbm.serialize(),
              withChecksum("EIBBM,1,1," + std::to_string(bbm.sequentialId()) + ",0,14,=?2,0", '!') + "\r\n");
    expectDecodable(abm.serialize());
    expectDecodable(bbm.serialize());
}

// Messages 6 and 8 carry a text telegram: DAC 1, FI 0, the acknowledgement flag and a sequence
// number before the text.
TEST(AisTextSentenceTest, BinaryMessagesCarryATextTelegram)
{
    struct Case
    {
        bool broadcast;
        bool ack;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, false}}) {
        std::string text;
        if (c.broadcast) {
            NmeaBBM bbm;
            bbm.setAddress("!EI");
            bbm.setMessageId(8);
            bbm.setText("Hi");
            text = bbm.serialize();
        } else {
            NmeaABM abm;
            abm.setAddress("!EI");
            abm.setMessageId(6);
            abm.setAckRequired(c.ack);
            abm.setText("Hi");
            text = abm.serialize();
        }
        const Bits bits = payloadOf(text, c.broadcast ? 6 : 7);
        // 10 bits of DAC, 6 of FI, 1 flag and 11 of sequence number make 28, and two characters
        // add 12. Forty bits need seven six-bit characters, or 42 bits, which leaves the 2 fill
        // bits checked at the end.
        ASSERT_EQ(bits.size(), 40u);
        EXPECT_EQ(bits.read(0, 10), 1u);
        EXPECT_EQ(bits.read(10, 6), 0u);
        EXPECT_EQ(bits.read(16, 1), c.ack ? 1u : 0u);
        EXPECT_EQ(bits.readText(28, 2), "HI");
        EXPECT_EQ(fieldsOf(linesOf(text).at(0)).back(), "2");  // fill bits
    }
}

TEST(AisTextSentenceTest, LongTextIsSplitNotTruncated)
{
    std::string text;
    // Each round adds 32 characters, so the loop stops after five at 160, which is 960 bits and
    // more than one sentence can hold.
    for (int i = 0; text.size() < 150; ++i)
        text += "SECURITE NAVIGATIONAL WARNING " + std::to_string(i) + " ";
    NmeaBBM bbm;
    bbm.setAddress("!EI");
    bbm.setChannel(3);
    bbm.setMessageId(14);
    bbm.setText(text);
    const std::string built = bbm.serialize();
    const auto lines = linesOf(built);
    ASSERT_GT(lines.size(), 1u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto fields = fieldsOf(lines[i]);
        EXPECT_EQ(fields.at(1), std::to_string(lines.size()));
        EXPECT_EQ(fields.at(2), std::to_string(i + 1));
        EXPECT_EQ(fields.at(3), std::to_string(bbm.sequentialId()));
        if (i + 1 < lines.size()) {
            EXPECT_EQ(fields.back(), "0") << "fill bits only in the last sentence";
        }
    }
    expectDecodable(built);
    const Bits bits = payloadOf(built, 6);
    ASSERT_EQ(bits.size(), text.size() * 6);
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(bits.readText(0, text.size()), upper);

    // Beyond nine sentences nothing is built, rather than a cut message.
    bbm.setText(std::string(600, 'A'));
    EXPECT_EQ(bbm.serialize(), "");
    bbm.setText("");
    EXPECT_EQ(bbm.serialize(), "");
}

// One '?' for each character, however many bytes its UTF-8 takes; a byte that starts no
// character is one character.
TEST(AisTextSentenceTest, CharactersOutsideTheSetAreSentAsQuestionMarks)
{
    const struct
    {
        const char* text;
        const char* sent;
        size_t replaced;
    } cases[] = {
        {"a{b}~\xc3\xa9", "A?B???", 4},  // é: two bytes
        {"\xe2\x82\xac 5", "? 5", 1},  // €: three
        {"\xf0\x9f\x9a\xa2!", "?!", 1},  // a ship: four
        {"A\x80\xbf", "A??", 2},  // continuation bytes alone
        {"B\xc3", "B?", 1},  // cut short at the end
        {"\xc3\x43", "?C", 1},  // cut short by an ASCII "C"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NmeaABM abm;
        abm.setAddress("!EI");
        abm.setMessageId(12);
        abm.setText(c.text);
        // The count is in characters, not bytes: the first row replaces '{', '}', '~' and the
        // two-byte letter, which makes 4.
        EXPECT_EQ(abm.replacedCharacters(), c.replaced);
        const std::string sent = c.sent;
        // Message 12 carries the text without a header, so the payload is exactly six bits for
        // each character sent.
        const Bits bits = payloadOf(abm.serialize(), 7);
        EXPECT_EQ(bits.size(), sent.size() * 6);
        EXPECT_EQ(bits.readText(0, sent.size()), sent);
    }
}

TEST(AisTextSentenceTest, SequentialIdentifiersTakeTurns)
{
    // Both types draw from one counter that runs from 0 to 3. Earlier tests may have moved it, so
    // the first value is not assumed and each identifier is compared with the one before.
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) {
        if (i % 2) {
            NmeaABM abm;
            ids.push_back(abm.sequentialId());
        } else {
            NmeaBBM bbm;
            ids.push_back(bbm.sequentialId());
        }
    }
    for (size_t i = 1; i < ids.size(); ++i) {
        EXPECT_LT(ids[i], 4);
        EXPECT_EQ(ids[i], (ids[i - 1] + 1) % 4);
    }
}
