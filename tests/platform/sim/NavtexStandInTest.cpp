// The NAVTEX store stand-in: the broadcast decoder, the position finder and the parser's latch.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <thread>

#include "FakeEventDispatcher.h"
#include "FakeServices.h"
#include "common/TestSupport.h"
#include "navtex/NavtexDecoder.h"
#include "navtex/NavtexStandIn.h"

ECS_STARTS_THREADS;

namespace {

using sim::navtex::decode;
using sim::navtex::DecodeOptions;
using sim::navtex::findPositions;

constexpr int64_t kLoaded = 1717236000;  // 2024-06-01 10:00 UTC

// A fixed load time makes the results repeatable: a message with no usable date-time group takes
// this time, so a test can tell the fallback from a time read out of the text.
DecodeOptions options()
{
    DecodeOptions o;
    o.loadTime = kLoaded;
    return o;
}

// The module's side of the bus: the ids it is given.
struct NavtexListener : korvel::event_dispatch::IEventHandler
{
    std::vector<int> ids;
    // Ids are kept in order of arrival, duplicates included, so comparing the whole list also
    // checks how many events came.
    void onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any&) override { ids.push_back(id); }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    // Accepts every id, so an event the test does not expect would show up in the list as well.
    bool isEventAcceptable(int) const override { return true; }
};

QByteArray sample()
{
    QFile file(testsupport::sourceDir() + "/data/navtex/sample.txt");
    // ASSERT_TRUE needs a function that returns void, so this only records the failure. The caller
    // must check for an empty result before using it.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

TEST(NavtexDecoderTest, SplitsABroadcastIntoMessages)
{
    // Mixes CRLF and LF line ends and puts noise before, between and after the messages. The noise
    // is dropped without being counted, blanks at line ends go, and the lines are joined by a
    // single LF.
    const auto r = decode(
        "noise before\r\nZCZC FA12\r\nLINE ONE   \r\nLINE TWO\r\nNNNN\r\nnoise\nZCZC GB03\nSHORT\nNNNN\n", options());
    ASSERT_EQ(r.messages.size(), 2u);
    const auto& first = r.messages[0];
    EXPECT_EQ(first.header.code, "FA12");
    EXPECT_EQ(first.text, "LINE ONE\nLINE TWO");
    EXPECT_EQ(first.header.number, 1);
    EXPECT_EQ(first.header.frequency, korvel::Frequency518);
    EXPECT_EQ(first.header.time, kLoaded);
    EXPECT_TRUE(first.header.valid);
    EXPECT_TRUE(first.header.unread);
    EXPECT_EQ(r.messages[1].header.code, "GB03");
    EXPECT_EQ(r.messages[1].header.number, 2);
    EXPECT_EQ(r.skippedHeaders, 0);
    EXPECT_EQ(r.cutMessages, 0);
}

TEST(NavtexDecoderTest, HostileInputHasADefinedResult)
{
    // 70 KiB in one line, above the 64 KiB that a message text may have. The message is kept with
    // its code, but shortened and marked not valid.
    const std::string bigLine(70 * 1024, 'A');
    const struct
    {
        const char* name;
        std::string input;
        std::vector<std::string> codes;
        // Runs parallel to codes: entry i belongs to message i, so both lists need the same length
        // in each row.
        std::vector<bool> valid;
        // Counts the ZCZC marks whose header cannot be read. Such a header yields no message of
        // its own.
        int skipped;
        // Counts messages that end without NNNN, at the next ZCZC or at the end of the input. They
        // stay in the result as not valid. The last row raises both counters: the unreadable
        // header ends FA12 and is itself skipped.
        int cut;
    } cases[] = {
        {"empty input", "", {}, {}, 0, 0},
        {"only ZCZC", "ZCZC", {}, {}, 1, 0},
        {"bad serial", "ZCZC F?12\nTEXT\nNNNN\n", {}, {}, 1, 0},
        {"lower-case header", "ZCZC fa12\nTEXT\nNNNN\n", {}, {}, 1, 0},
        {"code too long", "ZCZC FA123\nTEXT\nNNNN\n", {}, {}, 1, 0},
        {"no blank", "ZCZCFA12\nTEXT\nNNNN\n", {}, {}, 1, 0},
        {"two without NNNN", "ZCZC FA12\nONE\nZCZC FB13\nTWO\nNNNN\n", {"FA12", "FB13"}, {false, true}, 0, 1},
        {"ended by the input", "ZCZC FA12\nONE", {"FA12"}, {false}, 0, 1},
        {"empty text", "ZCZC FA12\nNNNN\n", {"FA12"}, {true}, 0, 0},
        {"blank-only text", "ZCZC FA12\n   \n\t\nNNNN\n", {"FA12"}, {true}, 0, 0},
        {"error marks above 4 %", "ZCZC FA12\nAB*DEFGHIJ*LMN\nNNNN\n", {"FA12"}, {false}, 0, 0},
        {"error marks at 4 %", "ZCZC FA12\n" + std::string(24, 'A') + "*\nNNNN\n", {"FA12"}, {true}, 0, 0},
        {"binary bytes", std::string("ZCZC FA12\nA\xff\xfe\x01Z\nNNNN\n"), {"FA12"}, {false}, 0, 0},
        {"longer than 64 KiB", "ZCZC FA12\n" + bigLine + "\nNNNN\n", {"FA12"}, {false}, 0, 0},
        {"bad header inside a message", "ZCZC FA12\nONE\nZCZC ??\nTWO\nNNNN\n", {"FA12"}, {false}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = decode(c.input, options());
        // Must stop the test on a mismatch, because the loop below indexes the messages by the
        // expected count.
        ASSERT_EQ(r.messages.size(), c.codes.size());
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(r.messages[i].header.code, c.codes[i]);
            EXPECT_EQ(r.messages[i].header.valid, c.valid[i]);
            EXPECT_LE(r.messages[i].text.size(), sim::navtex::kMaxTextBytes);
            // QString replaces bytes that are not UTF-8, so the text survives the way there and
            // back unchanged only if it was well formed.
            EXPECT_TRUE(QString::fromStdString(r.messages[i].text).toUtf8().toStdString() == r.messages[i].text)
                << "the text is valid UTF-8";
        }
        EXPECT_EQ(r.skippedHeaders, c.skipped);
        EXPECT_EQ(r.cutMessages, c.cut);
    }
}

TEST(NavtexDecoderTest, InvalidBytesBecomeErrorMarksAndUtf8Stays)
{
    // The pair C3 B8 is one letter in UTF-8 and stays. The second C3 is followed by a bracket
    // instead of a continuation byte, so it alone becomes an asterisk and the bracket is kept.
    const auto r = decode("ZCZC FA12\nK\xc3\xb8ge \xc3(x)\nNNNN\n", options());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "K\xc3\xb8ge *(x)");
}

TEST(NavtexDecoderTest, TimeComesFromTheFirstDateTimeGroup)
{
    const struct
    {
        const char* text;
        // A group reads as day, hour, minute, then month and year: 011005 UTC JUN 24 is 1 June
        // 10:05, five minutes or 300 seconds after kLoaded, hence 1717236300. A group that is no
        // real time is passed over and the search goes on, as the last row shows.
        int64_t time;
    } cases[] = {
        {"011005 UTC JUN 24 THEN 021200 UTC JUN 24", 1717236300},
        {"NO GROUP HERE", kLoaded},
        {"321005 UTC JUN 24", kLoaded},  // no such day
        {"012505 UTC JUN 24", kLoaded},  // no such hour
        {"011005 UTC XYZ 24", kLoaded},
        {"321005 UTC JUN 24 011005 UTC JUN 24", 1717236300},  // the first that is a time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = decode(std::string("ZCZC FA12\n") + c.text + "\nNNNN\n", options());
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].header.time, c.time);
    }
}

TEST(NavtexDecoderTest, FilesLargerThan8MiBAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit. Resizing gives the file its length without the test having to build
    // 8 MiB of text.
    ASSERT_TRUE(file.resize(qint64(sim::navtex::kMaxInputBytes) + 1));
    file.close();
    sim::navtex::DecodeResult r;
    QString error;
    EXPECT_FALSE(sim::navtex::decodeFile(path, options(), r, &error));
    EXPECT_FALSE(error.isEmpty());
    // Only the return value is checked here, since error may still hold the text of the call
    // before.
    EXPECT_FALSE(sim::navtex::decodeFile(dir.filePath("missing.txt"), options(), r, &error));
}

TEST(NavtexDecoderTest, TheSampleDecodesWhole)
{
    sim::navtex::DecodeResult r;
    ASSERT_TRUE(sim::navtex::decodeFile(testsupport::sourceDir() + "/data/navtex/sample.txt", options(), r));
    ASSERT_EQ(r.messages.size(), 10u);
    EXPECT_EQ(r.skippedHeaders, 0);
    EXPECT_EQ(r.cutMessages, 0);
    int invalid = 0;
    for (const auto& m : r.messages)
        invalid += m.header.valid ? 0 : 1;
    EXPECT_EQ(invalid, 1) << "the one with error marks";
}

// Mutated copies of the sample: no crash, and every message has a well-formed code.
TEST(NavtexDecoderTest, SurvivesRandomMutationsOfTheSample)
{
    const std::string base = sample().toStdString();
    ASSERT_FALSE(base.empty());
    // The fixed seed gives the same generator sequence in each run, so a failing round can be
    // repeated.
    std::mt19937 random(4812);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 10000; ++round) {
        std::string copy = base;
        const int edits = 1 + int(random() % 40);
        // An erase can empty the copy, and the remainder by its size in the next line would then
        // divide by zero.
        for (int e = 0; e < edits && !copy.empty(); ++e) {
            const std::size_t at = random() % copy.size();
            switch (random() % 4) {
            case 0: copy[at] = char(byte(random)); break;
            // The position lies inside the string, and erase stops at the end when the count
            // reaches beyond it.
            case 1: copy.erase(at, 1 + random() % 16); break;
            case 2: copy.insert(at, 1 + random() % 8, char(byte(random))); break;
            // Plants header starts in the middle of messages, which random bytes would hardly ever
            // produce.
            default: copy.insert(at, "\nZCZC "); break;
            }
        }
        const auto r = decode(copy, options());
        for (const auto& m : r.messages) {
            // The length comes first because the checks below index all four characters.
            ASSERT_EQ(m.header.code.size(), 4u);
            ASSERT_TRUE(m.header.code[0] >= 'A' && m.header.code[0] <= 'Z');
            ASSERT_TRUE(m.header.code[1] >= 'A' && m.header.code[1] <= 'Z');
            // A char may be negative, and isdigit is undefined for negative values other than EOF,
            // hence the cast.
            ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(m.header.code[2])));
            ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(m.header.code[3])));
        }
        // The result does not matter here. The finder only has to come through the raw mutated
        // bytes.
        findPositions(copy);
    }
}

TEST(NavtexPositionsTest, FindsBothFormsAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        // Latitude first, then longitude, with south and west negative. Minutes are divided by 60:
        // 54-10.5N is 54 + 10.5/60 = 54.175. The bounds 90 and 180 themselves are accepted, 60
        // minutes are not, and a latitude without a longitude gives nothing.
        std::vector<std::pair<double, double>> positions;
    } cases[] = {
        {"54-10.5N 010-20.3E", {{54.175, 10.338333}}},
        {"5410N 01020E", {{54.166667, 10.333333}}},
        {"AT 54-10N, 010-20W AND 12-30.125S 123-45.5E.", {{54.166667, -10.333333}, {-12.502083, 123.758333}}},
        {"5410.25N 01020.75E", {{54.170833, 10.345833}}},
        {"90-00N 180-00E", {{90, 180}}},
        {"91-00N 010-00E", {}},
        {"54-61.0N 010-00E", {}},
        {"54-10.0N 181-00E", {}},
        {"54-10.0N 010-60E", {}},
        {"54-10.5N", {}},
        {"54-10.5X 010-20.3E", {}},
        {"54-10.5N 010-20.3EAST", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = findPositions(c.text);
        ASSERT_EQ(found.size(), c.positions.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // The expected values are written with six decimals at most, so they cannot be
            // compared more tightly.
            EXPECT_NEAR(found[i].latitude(), c.positions[i].first, 1e-6);
            EXPECT_NEAR(found[i].longitude(), c.positions[i].second, 1e-6);
        }
    }
}

TEST(NavtexStoreTest, ParserAnswersThroughItsSwitches)
{
    sim::FakeNavtex store;
    std::vector<QGeoCoordinate> found;
    EXPECT_TRUE(store.parseCoordinates("NOTHING", found));
    EXPECT_TRUE(found.empty()) << "true with no positions";
    EXPECT_TRUE(store.parseCoordinates("5410N 01020E", found));
    EXPECT_EQ(found.size(), 1u);
    store.setParseFailing(true);
    // Removes the position of the call before, otherwise the check for an empty list after the
    // failure would say nothing.
    found.clear();
    EXPECT_FALSE(store.parseCoordinates("5410N 01020E", found));
    EXPECT_TRUE(found.empty());
    // The refused text is recorded too: three calls, three texts.
    EXPECT_EQ(store.parsedTexts().size(), 3u);
}

// A fresh receiver lets every station and subject through on each of its frequencies; what the
// filter page stores replaces that, and a frequency it does not have has no filter.
TEST(NavtexStoreTest, EveryFrequencyStartsWithAFilterThatLetsAllThrough)
{
    sim::FakeNavtex store;
    const auto text = [](const std::vector<char>& letters) { return std::string(letters.begin(), letters.end()); };
    // The receiver has the frequencies 0 to 3. The store refuses 4 at the end of the test.
    for (const int frequency : {0, 1, 2, 3}) {
        korvel::NavtexFilter filter;
        ASSERT_TRUE(store.getFilter(frequency, filter)) << frequency;
        EXPECT_EQ(text(filter.transmitters), "ABCDEFGHIJKLMNOPQRSTUVWX");
        EXPECT_EQ(text(filter.subjects), "ABCDEFGHIJKL");
    }
    store.setFilter(2, {{'B', 'K'}, {'A', 'D'}});
    korvel::NavtexFilter stored;
    ASSERT_TRUE(store.getFilter(2, stored));
    EXPECT_EQ(text(stored.transmitters), "BK");
    EXPECT_EQ(text(stored.subjects), "AD");
    EXPECT_FALSE(store.getFilter(4, stored));
}

TEST(NavtexStoreTest, TheLatchHoldsAParserOnAWorkerThread)
{
    sim::FakeNavtex store;
    // The latch must be closed before the thread starts, or the parser could run through before
    // anyone holds it.
    store.holdParsing();
    std::vector<QGeoCoordinate> found;
    bool answer = false;
    std::thread worker([&] { answer = store.parseCoordinates("5410N 01020E", found); });
    // Returns once the worker is held inside the parser, which proves that it really waits there.
    ASSERT_TRUE(store.waitParsingHeld());
    // Has to come before join, which would otherwise wait for a parser that is still held.
    store.releaseParsing();
    worker.join();
    // The worker writes answer and found without a lock. Reading them is sound only after join.
    EXPECT_TRUE(answer);
    EXPECT_EQ(found.size(), 1u);
}

TEST(NavtexStoreTest, ReceivedMessagesAreNumberedAndAnnounced)
{
    sim::FakeNavtex store;
    korvel::NavtexMessage kept;
    // The highest number in the store. Decoding numbers its two messages 1 and 2, but the store
    // continues from here, giving 8 and 9.
    kept.header.number = 7;
    store.addMessage(kept);
    sim::FakeEventDispatcher dispatcher;
    // With synchronous delivery the listener has its ids by the time receiveNavtex returns, so the
    // test needs no waiting.
    dispatcher.setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    auto listener = std::make_shared<NavtexListener>();
    dispatcher.subscribe(listener, 1);
    sim::receiveNavtex(store, dispatcher, decode("ZCZC FA12\nA\nNNNN\nZCZC FA13\nB\nNNNN\n", options()).messages);
    const auto all = store.messages();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].header.number, 8);
    EXPECT_EQ(all[2].header.number, 9);
    EXPECT_EQ(listener->ids, std::vector<int>{70}) << "one announcement for both";
    store.setMessageRead(8);
    const auto section = sim::navtexSection(&store).toObject();
    EXPECT_EQ(section.value("messages").toInt(), 3);
    // Message 8 has just been set read and the stored message 7 does not count as unread, which
    // leaves 9.
    EXPECT_EQ(section.value("unread").toInt(), 1);
}

}  // namespace
