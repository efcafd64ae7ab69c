/*
 * Drives a DataServer through a test environment whose clocks move only when a test moves them,
 * and reads what it hands to a fake sensor manager. A VDR slot becomes due on a timer tick, the
 * screenshot and the charts-used text are written as files, their names go out as sensor writes,
 * and a write status coming back settles the pending transfer, its file and the lost-VDR alert.
 * AIS, BAM and BNWAS sentences take the same way out without files. Sensor configurations,
 * settings and faults have to be in place before the tick that is to use them, and the counts
 * expected depend on how many seconds have been run since the start.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <any>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "DataServerFixture.h"
#include "Gate.h"
#include "common/ComponentFixture.h"
#include "common/TestSupport.h"
#include "core/utils/AtomicWriter.h"
#include "nmea/NmeaDecoder.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"

ECS_STARTS_THREADS;

using components_test::HostEnv;
using dataserver_test::cell;
using dataserver_test::FakeCell;
using dataserver_test::ServerEnv;
using korvel::ecs::AtomicWriter;
using korvel::ecs::DataServer;
using korvel::ecs::settings::SensorSettings;
using korvel::ecs::settings::VesselSettings;
using korvel::sensors::SensorType;
using korvel::sensors::WriteOption;
using testsupport::sensor;
using namespace std::chrono_literals;

namespace {

// Puts a one-byte file on disk to stand for a VDR file awaiting its report. The QFile closes as
// the function returns, so the server later deletes a file nobody holds open. The path is good
// only while the given directory lives.
QString touchFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

// Builds what the host sends back about one write. The number must be the one the write was given,
// since the server finds the pending transfer by it.
korvel::sensors::SensorWriteStatus report(uint64_t number, bool success)
{
    korvel::sensors::SensorWriteStatus status;
    status.messageNumber = number;
    status.success = success;
    return status;
}

// A missing option comes back as T's default (false, an empty string, an empty list), so an
// expectation on it fails by value. An option stored under another type makes any_cast throw,
// which fails the test too.
template<class T> T option(const sim::FakeSensorManager::Write& write, WriteOption key)
{
    const auto it = write.options.find(key);
    return it == write.options.end() ? T{} : std::any_cast<T>(it->second);
}

// Anything but exactly one header turns into a text that no expected header equals, so the
// comparison fails and no index runs past an empty list.
std::string header(const sim::FakeSensorManager::Write& write)
{
    const auto headers = option<std::vector<std::string>>(write, WriteOption::Headers);
    return headers.size() == 1 ? headers[0] : std::string("(not one header)");
}

// Fields of one sentence, without the checksum.
std::vector<std::string> fields(const std::string& sentence)
{
    // Starts with one empty field because there is always one more field than commas:
    // "$EIVSD,70,,*5C" gives "$EIVSD", "70", "" and "". Empty fields are kept, so positions match
    // the sentence's own.
    std::vector<std::string> out(1);
    // With no '*' in the sentence, find gives npos and substr takes the whole text.
    for (char c : sentence.substr(0, sentence.find('*'))) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

}  // namespace

// A server made without any sensor configured already runs its timer, and holds no transfer and no
// charts text that a first cycle could mistake for one already sent.
TEST(DataServerTest, StartsWithTheStationsDefaults)
{
    HostEnv env;
    DataServer server;
    EXPECT_EQ(server.talker, "EC");
    EXPECT_NE(server.timerId(), 0);
    EXPECT_TRUE(server.pendingVdrTransfers().empty());
    EXPECT_TRUE(server.lastChartsInfo().empty());
    // No system bus in the tests: no GPIO service.
    EXPECT_FALSE(server.gpioAvailable());
}

// --- The VDR schedule

// Slots fall where (time - shift) is a multiple of the interval; the first one after the last
// screenshot is due.
TEST(DataServerTest, VdrSlotsFollowIntervalAndShift)
{
    struct Case
    {
        int interval;
        int shift;
        int lastMs;  // of the last screenshot (the server's construction), after 14:03:00
        int nowMs;
        bool due;
    };
    // 14:03:00 is a whole minute, so with interval 15 and shift 8 the slots are :08, :23, :38 and
    // :53. A last screenshot exactly at :08 makes :23 the next one: 22999 ms is early, 23000 ms is
    // due, and 38500 ms stays due although a slot was missed. A last one at :52 is followed by a
    // slot only 1 s later.
    const Case cases[] = {
        {15, 8, 8000, 20500, false}, {15, 8, 8000, 22999, false}, {15, 8, 8000, 23000, true},
        {15, 8, 8000, 38500, true},  {15, 8, 52000, 53000, true}, {15, 8, 53000, 67999, false},
        {15, 8, 53000, 68000, true}, {1, 0, 8200, 8900, false},   {1, 0, 8200, 9000, true},
        {10, 0, 0, 9999, false},     {10, 0, 0, 10000, true},
    };
    for (const Case& c : cases) {
        ServerEnv env;
        env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, c.interval);
        env.setSensorSetting(SensorSettings::VDR_START_SHIFT, c.shift);
        // The wall clock is set before makeServer because the construction time counts as the last
        // screenshot. Set afterwards, it would leave the server starting from the environment's
        // own time.
        env.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709647380000 + c.lastMs));
        env.makeServer();
        env.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709647380000 + c.nowMs));
        EXPECT_EQ(env.server->sheduleVDR(), c.due)
            << c.interval << "/" << c.shift << " last " << c.lastMs << " now " << c.nowMs;
    }
}

// A shift of any size set since the load falls on the interval's grid as its remainder does, and
// an interval past its row is refused like one below 1: the slot's arithmetic never overflows.
TEST(DataServerTest, ExtremeSettingsFallOnTheGridOrAreRefused)
{
    struct Case
    {
        qint64 interval;
        qint64 shift;
        qint64 sameAsInterval;
        qint64 sameAsShift;
    };
    // The remainder decides the slot: 8 + 15000 and 8 - 15000 both leave 8. 2^63 leaves 8 when
    // divided by 15, so the smallest qint64 leaves -8, which is 7 on the grid, and the largest,
    // 2^63 - 1, leaves 7 as well. Intervals 16 and 24 * 3600 + 1 are refused and act as 15.
    const Case cases[] = {
        {15, 8 + 15 * 1000, 15, 8},
        {15, 8 - 15 * 1000, 15, 8},
        {15, std::numeric_limits<qint64>::min(), 15, 7},
        {15, std::numeric_limits<qint64>::max(), 15, 7},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 15, 7},
        {16, 8, 15, 8},
        {24 * 3600 + 1, 8, 15, 8},
    };
    // The slots due over half a minute, one server at a time (the settings are the process's).
    const auto dueOver = [](qint64 interval, qint64 shift) {
        // A fresh environment for each call, gone when the call returns, so the settings of one
        // pair do not reach the other.
        ServerEnv env;
        env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, interval);
        env.setSensorSetting(SensorSettings::VDR_START_SHIFT, shift);
        env.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709647380000 + 8000));
        env.makeServer();
        std::vector<bool> due;
        // sheduleVDR only answers and takes no screenshot, so once a slot is due the rest of the
        // answers are true. With interval 15 and shift 8 the first true is at 23000 ms, the 31st
        // sample; with shift 7 it is at 22000 ms, the 29th. A grid off by one second therefore
        // gives another vector.
        for (int nowMs = 8000; nowMs < 40000; nowMs += 500) {
            env.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709647380000 + nowMs));
            due.push_back(env.server->sheduleVDR());
        }
        return due;
    };
    // Whole vectors are compared, so both the moment the slot falls due and its staying due must
    // match the plain setting.
    for (const Case& c : cases)
        EXPECT_EQ(dueOver(c.interval, c.shift), dueOver(c.sameAsInterval, c.sameAsShift))
            << c.interval << "/" << c.shift;
}

// A cycle is due only where the settings are there.
TEST(DataServerTest, NoSettingsNoCycle)
{
    ServerEnv env(ServerEnv::Bare);
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    // Forty ticks from 14:03:07.250 pass :08, :23 and :38, three slots that would each bring a
    // screenshot if the settings were there.
    env.run(40);
    EXPECT_FALSE(env.server->sheduleVDR());
    EXPECT_TRUE(env.sensorManager->writes().empty());
    EXPECT_TRUE(env.grabbed().empty());
}

// An interval below 1 from an edited file never reaches the division: one warning, then the
// built-in 15 s slots until the setting is usable again.
TEST(DataServerTest, IntervalBelowOneFallsBackToFifteenSeconds)
{
    // Zero would divide by zero and a negative interval would give a grid without meaning, so both
    // must take the same way to the default.
    for (int interval : {0, -5}) {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
        env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, interval);
        // The refused interval is read at tick after tick for a minute, yet the warning may appear
        // only once, or the log would fill with it.
        env.run(60);
        EXPECT_EQ(env.logger->countContaining("refused; VDR images every"), 1u) << interval;
        EXPECT_TRUE(env.logged("VDR_ACTIVE_INTERVAL " + std::to_string(interval) + " refused", 3));
        // 14:03:07 + 60 s: the slots :08, :23, :38, :53 of the default shift.
        ASSERT_EQ(env.grabbed().size(), 4u) << interval;
        EXPECT_TRUE(env.grabbed()[0].contains("240305,140308,250.png")) << env.grabbed()[0].toStdString();
        EXPECT_TRUE(env.grabbed()[3].contains("240305,140353,250.png")) << env.grabbed()[3].toStdString();

        // Usable again, then unusable again: named again.
        env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, 5);
        // Five ticks at a usable interval let the server see that the setting has recovered. That
        // is what arms the warning again, so the next refusal brings the count to 2.
        env.run(5);
        env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, interval);
        env.run(1);
        EXPECT_EQ(env.logger->countContaining("refused; VDR images every"), 2u);
    }
}

// A step of the wall clock (the time set from GNSS) neither stops nor bunches the screenshots:
// they keep coming within one interval of the steady clock, on the wall clock's slots, and the
// step is logged once.
TEST(DataServerTest, VdrFeedKeepsItsCadenceAcrossAWallClockStep)
{
    // Steps of whole hours leave the 15 s grid where it was against the ticks, while 7 s and 3 s
    // move it. The extra 500 ms moves the ticks within their second, from .250 to .750.
    const std::chrono::milliseconds steps[] = {-1h, 1h, -7s, 7s, -24h - 500ms, 3s};
    for (const auto step : steps) {
        SCOPED_TRACE(step.count());
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
        // Sixty ticks give the images at :08, :23, :38 and :53 and end at 14:04:07.250, one second
        // before the next slot. The step thus falls just ahead of a due image.
        env.run(60);
        ASSERT_EQ(env.grabbed().size(), 4u);
        // Only the wall clock is moved. The steady time goes on from where it was, which is how
        // the server can tell a step from time that passed.
        env.wall += step;
        env.run(120);
        EXPECT_EQ(env.logger->countContaining("wall clock stepped"), 1u);

        // 180 s at one image in 15 s are 12. One more or one fewer is allowed for the place where
        // the old slots meet the new ones.
        ASSERT_GE(env.grabbed().size(), 11u);
        EXPECT_LE(env.grabbed().size(), 13u);
        int shortened = 0;
        for (size_t i = 1; i < env.grabbedAt.size(); ++i) {
            // The gaps are taken on the time the step did not touch; on the wall clock the step of
            // one hour forward would itself show as a gap of an hour.
            const auto gap = env.grabbedAt[i] - env.grabbedAt[i - 1];
            EXPECT_LE(gap, 15s) << "before " << env.grabbed()[i].toStdString();
            shortened += gap < 15s ? 1 : 0;
        }
        // With +3 s the wall clock jumps from 14:04:07.250 to 14:04:10.250, over the slot at :08.
        // The image taken at once is followed by the one at :23 after less than 15 s, and from
        // there on the gaps are whole again.
        EXPECT_LE(shortened, 1) << "one gap at most meets the new slots";
        // 14:03:07.250 plus the ticks: every image on a slot (:08, :23, :38, :53) of its clock,
        // but the one due when the step passed over its slot, which comes at once.
        for (size_t i = 0; i < env.grabbed().size(); ++i) {
            // In a name such as "240305,140308,250.png" the date and comma take positions 0 to 6
            // and the time starts at 7, so the two characters from 11 are the seconds, here "08".
            const QString seconds = QFileInfo(env.grabbed()[i]).fileName().mid(11, 2);
            // Index 4 is the first image after the step, since four were taken before it. Its
            // second may be no slot at all.
            if (i != 4) {
                EXPECT_TRUE(QStringList({"08", "23", "38", "53"}).contains(seconds)) << env.grabbed()[i].toStdString();
            }
        }
    }
}

// A late tick, or a wall clock slewed by less than the step limit, is no step: nothing logged,
// the slots as they were.
TEST(DataServerTest, LateTicksAreNoClockStep)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    // Five seconds go by in one piece and a single tick follows, so the slot at :08 is met 4.25 s
    // late, and the image is taken then.
    env.advance(5s);
    env.tick();  // 14:03:12.250, late for :08
    // The wall clock gets 1.5 s ahead of the steady one, from 14:03:12.250 to 14:03:13.750. The
    // ticks that follow fall on .750, which is why the next image is named 140323,750 and still
    // belongs to the slot at :23.
    env.wall += 1500ms;
    env.run(40);
    EXPECT_EQ(env.logger->countContaining("wall clock stepped"), 0u);
    // One image at :12 and three at :23, :38 and :53. The late one does not move the grid, or the
    // second would have come at :27.
    ASSERT_EQ(env.grabbed().size(), 4u);
    EXPECT_TRUE(env.grabbed()[1].contains("240305,140323,750.png")) << env.grabbed()[1].toStdString();
}

// --- The VDR cycle

TEST(DataServerTest, CycleHandsScreenshotAndChartsUsedToTheFirstEnabledVdr)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr-off", SensorType::Vdr, false), sensor("gnss", SensorType::Position),
                                   sensor("vdr-1", SensorType::Vdr), sensor("vdr-2", SensorType::Vdr)});
    // Edition and update are the second and third arguments, and the cells appear in the document
    // in this order.
    env.cells->cells = {cell(L"ZZ3SKV01", 2, 4), cell(L"ZZ5SKV01", 1, 0)};
    env.run(1);  // 14:03:08.250, the first slot: a screenshot; no document in the first 2 s
    ASSERT_EQ(env.sensorManager->writes().size(), 1u);
    env.run(15);  // 14:03:23.250, the second slot
    auto writes = env.sensorManager->writes();
    ASSERT_EQ(writes.size(), 3u);
    // Drops the image of the first slot, so that index 0 is the second slot's screenshot and index
    // 1 its charts-used text.
    writes.erase(writes.begin());
    for (const auto& write : writes) {
        EXPECT_EQ(write.sensorId, "vdr-1");
        EXPECT_TRUE(write.withOptions);
        EXPECT_TRUE(option<bool>(write, WriteOption::IsFile));
        EXPECT_EQ(option<std::vector<std::string>>(write, WriteOption::Destinations),
                  std::vector<std::string>{"VR0001"});
    }
    // Both files of a slot carry the same base name and differ in the extension only, so the
    // picture and the charts it was drawn from can be matched.
    const std::string base = (env.screenshots + "/240305,140323,250").toStdString();
    EXPECT_EQ(writes[0].data, base + ".png");
    EXPECT_EQ(option<std::string>(writes[0], WriteOption::MimeType), "image/png");
    EXPECT_EQ(header(writes[0]), "VDRI/1.0\r\nTime: Tue, 5 Mar 2024 14:03:23\r\nTime-ms: 250\r\n"
                                 "Source: ECDIS.1\r\nLocation: BRIDGE\r\nActive: yes\r\n");
    EXPECT_EQ(writes[1].data, base + ".txt");
    EXPECT_EQ(option<std::string>(writes[1], WriteOption::MimeType), "text/plain");
    // The charts document carries no "Active" line; only the header of the image says whether the
    // station is master.
    EXPECT_EQ(header(writes[1]), "VDRI/1.0\r\nTime: Tue, 5 Mar 2024 14:03:23\r\nTime-ms: 250\r\n"
                                 "Source: ECDIS.1\r\nLocation: BRIDGE\r\n");
    const std::string document = "identifier=VDRI\r\nidentifier.version=1.0\r\n"
                                 "chart.chart1=ZZ3SKV01\r\nchart.chart1.edition=2\r\nchart.chart1.update=4\r\n"
                                 "chart.chart2=ZZ5SKV01\r\nchart.chart2.edition=1\r\nchart.chart2.update=0\r\n";
    QFile file(QString::fromStdString(writes[1].data));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), document);
    EXPECT_EQ(env.server->lastChartsInfo(), document);
    EXPECT_TRUE(env.logged("VDR sent", 0));

    // Two transfers, two entries; each report settles its own.
    const auto pending = env.server->pendingVdrTransfers();
    // Three and not two, because the image of the first slot at :08 has not been reported on yet.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.at(writes[0].messageNumber).toStdString(), writes[0].data);
    // A failed report deletes its own file just as a good one does, since the file is not offered
    // again, and raises the alert. The text file of the same slot must survive it.
    env.server->setSensorsWriteStatus(report(writes[0].messageNumber, false));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(writes[0].data)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(writes[1].data)));
    ASSERT_TRUE(env.alerts->alert("lostVDR", 3002));
    EXPECT_TRUE(env.alerts->alert("lostVDR", 3002)->isActive());
    // The good report clears the alert raised above. Only the image of :08 is left on disk,
    // because nothing was reported for it.
    env.server->setSensorsWriteStatus(report(writes[1].messageNumber, true));
    EXPECT_EQ(env.filesLeft(), QStringList{"240305,140308,250.png"});
    EXPECT_EQ(env.alerts->count("rectify", 3002), 1u);

    // The next slot: a new screenshot; the unchanged document waits.
    env.run(15);
    // One write more, not two: the charts have not changed since the document of 14:03:23, so the
    // slot at :38 brings a picture alone.
    ASSERT_EQ(env.sensorManager->writes().size(), 4u);
    EXPECT_EQ(env.sensorManager->writes()[3].data, (env.screenshots + "/240305,140338,250.png").toStdString());
}

// The header and image follow the settings; a station that is not master says so.
TEST(DataServerTest, HeaderAndImageFollowTheSettings)
{
    struct Case
    {
        int format;
        const char* device;
        const char* location;
        bool master;
        const char* extension;
        const char* contentType;
        const char* headerTail;
    };
    // An empty device name or location leaves its whole line out of the header, so no "Source: "
    // without a value goes to the VDR. The format decides the extension and the MIME type
    // together, and the two must stay a pair.
    const Case cases[] = {
        {1, "ECDIS.2", "", true, ".png", "image/png", "Source: ECDIS.2\r\nActive: yes\r\n"},
        {2, "", "WING", false, ".bmp", "image/x-ms-bmp", "Location: WING\r\nActive: no\r\n"},
        {3, "", "", true, ".jpeg", "image/jpeg", "Active: yes\r\n"},
        {7, "A", "B", true, ".jpg", "image/jpg", "Source: A\r\nLocation: B\r\nActive: yes\r\n"},
    };
    for (const Case& c : cases) {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
        // First: a new name brings its station's defaults.
        env.setSensorSetting(SensorSettings::DEVICE_NAME, c.device);
        // The single tick below reaches 14:03:08.250, so the shift has to be 8 for a slot to be
        // due at all, whatever the new device name brought with it.
        env.setSensorSetting(SensorSettings::VDR_START_SHIFT, 8);
        env.setSensorSetting(SensorSettings::VDR_IMAGE_FORMAT, c.format);
        env.setSensorSetting(SensorSettings::LOCATION, c.location);
        env.setSensorSetting(SensorSettings::VDR_SFI, "VR0042");
        if (!c.master) {
            // Before this call the station counts as master. The assertion after it guards the
            // case: were the station still master, the header would say "yes" and the test would
            // blame the wrong code.
            env.app->GetMasterSlaveHandler()->initialize();
            ASSERT_FALSE(env.app->GetMasterSlaveHandler()->isMaster());
        }
        env.run(1);
        ASSERT_FALSE(env.sensorManager->writes().empty()) << c.format;
        const auto image = env.sensorManager->writes()[0];
        EXPECT_TRUE(QString::fromStdString(image.data).endsWith(c.extension)) << image.data;
        EXPECT_EQ(option<std::string>(image, WriteOption::MimeType), c.contentType);
        EXPECT_EQ(option<std::vector<std::string>>(image, WriteOption::Destinations),
                  std::vector<std::string>{"VR0042"});
        EXPECT_EQ(header(image),
                  std::string("VDRI/1.0\r\nTime: Tue, 5 Mar 2024 14:03:08\r\nTime-ms: 250\r\n") + c.headerTail);
    }
}

// Calls makeChartsUsedInfo directly, so neither slots nor files matter here. A missing or
// non-numeric value becomes 0 and numeric text counts as its number. A chart name cannot start a
// line of its own: each control character of "\r\n" becomes one '?', otherwise the name in the
// last case would add an entry for a chart9.
TEST(DataServerTest, ChartsUsedDocumentLists)
{
    struct Case
    {
        const char* what;
        std::vector<IChartCellSP> cells;
        std::string document;
    };
    const std::string head = "identifier=VDRI\r\nidentifier.version=1.0\r\n";
    const Case cases[] = {
        {"no cells", {}, head},
        {"edition missing, update as text",
         {std::make_shared<FakeCell>(L"ZZ3SKV01", std::map<int, QVariant>{{CA_UpdateNumber, QString("12")}})},
         head + "chart.chart1=ZZ3SKV01\r\nchart.chart1.edition=0\r\nchart.chart1.update=12\r\n"},
        {"not a number",
         {std::make_shared<FakeCell>(L"ZZ3SKV01",
                                     std::map<int, QVariant>{{CA_Edition, QString("new")}, {CA_UpdateNumber, 3}})},
         head + "chart.chart1=ZZ3SKV01\r\nchart.chart1.edition=0\r\nchart.chart1.update=3\r\n"},
        {"name in UTF-8, kept on its line",
         {cell(L"\u00C5LAND\r\nchart.chart9=X", 1, 1)},
         head + "chart.chart1=\xC3\x85LAND??chart.chart9=X\r\nchart.chart1.edition=1\r\nchart.chart1.update=1\r\n"},
    };
    // One bare server serves all the cases. The document is made anew from the cells at each call,
    // so nothing carries over from one case to the next.
    ServerEnv env(ServerEnv::Bare);
    for (const Case& c : cases) {
        env.cells->cells = c.cells;
        EXPECT_EQ(env.server->makeChartsUsedInfo(), c.document) << c.what;
    }
}

// Without the main scene's cells the document is empty, and the missing step is named.
TEST(DataServerTest, ChartsUsedDocumentWithoutTheMainScene)
{
    {
        // There is no GUI root at all here, while the block below has one without a scene. The two
        // logs differ so that a maintainer can tell at which step the way to the cells ended.
        HostEnv env(false);
        DataServer server;
        EXPECT_EQ(server.makeChartsUsedInfo(), "");
        EXPECT_TRUE(env.logged("gui is nullptr", 4));
    }
    {
        road_test::RoadEnv env;  // a GUI root whose main window did not load
        DataServer server;
        EXPECT_EQ(server.makeChartsUsedInfo(), "");
        EXPECT_TRUE(env.logged("main scene is nullptr", 4));
    }
}

// At most one charts-used transfer in 2 s, even with a screenshot every second; an unchanged
// document goes again only after 600 s.
TEST(DataServerTest, ChartsUsedTransfersAreSpacedAndRepeated)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, 1);
    env.setSensorSetting(SensorSettings::VDR_START_SHIFT, 0);
    env.cells->cells = {cell(L"ZZ3SKV01", 1, 0)};
    // Picks the charts-used transfers by their MIME type, since images and texts share one list of
    // writes.
    const auto documents = [&] {
        std::vector<std::string> files;
        for (const auto& write : env.sensorManager->writes())
            if (option<std::string>(write, WriteOption::MimeType) == "text/plain")
                files.push_back(write.data);
        return files;
    };
    // Ticks at 1 s and 2 s after the start: two screenshots and still no document, since 2 s must
    // be exceeded and not merely reached.
    env.run(2);
    EXPECT_TRUE(documents().empty()) << "not before 2 s after start";
    env.run(1);
    EXPECT_EQ(documents().size(), 1u);
    // The chart changes every second: still one every 2 s at most.
    for (unsigned i = 0; i < 6; ++i) {
        // The cells change before every tick, so each document would differ from the last one
        // sent. Only the spacing holds them back.
        env.cells->cells = {cell(L"ZZ3SKV01", 1, i + 1)};
        env.run(1);
    }
    // With ticks at whole seconds, more than 2 s means every third one: the documents go at 3, 6
    // and 9 s. If exactly 2 s were enough, they would go at 3, 5, 7 and 9 s and there would be
    // four.
    EXPECT_EQ(documents().size(), 3u);
    EXPECT_EQ(env.sensorManager->writes().size(), 9u + 3u) << "a screenshot every second";

    // The last document went at the same tick as the last change. Had a change still been waiting,
    // it would go within the next ticks and spoil the count for the unchanged document.
    const size_t sent = documents().size();
    env.run(590);
    EXPECT_EQ(documents().size(), sent);
    // The ticks now reach 610 s after the last document. It goes once past 600 s, and the count
    // starts again from there.
    env.run(20);
    EXPECT_EQ(documents().size(), sent + 1) << "unchanged, again after 600 s";
}

// A charts-used file that cannot be written is not sent and not taken as sent: the next cycle
// tries again.
TEST(DataServerTest, UnwrittenChartsUsedFileIsNotSent)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    env.cells->cells = {cell(L"ZZ3SKV01", 1, 0)};
    // The fault touches only the writing of names ending in .txt, so the screenshots of the same
    // slots are written and sent as usual.
    env.server->writer().setFault([](AtomicWriter::Step step, const QString& path) {
        return step == AtomicWriter::Step::Write && path.endsWith(".txt") ? QStringLiteral("disk full") : QString();
    });
    env.run(16);  // slots :08 and :23; the document is due at :23
    ASSERT_EQ(env.sensorManager->writes().size(), 2u);
    EXPECT_EQ(option<std::string>(env.sensorManager->writes()[1], WriteOption::MimeType), "image/png");
    EXPECT_TRUE(env.logger->contains("charts-used file", 4));
    // The text stays empty because it is remembered only once the document was accepted.
    // Remembered too early, it would count as unchanged and be held back for 600 s.
    EXPECT_EQ(env.server->lastChartsInfo(), "");
    EXPECT_EQ(env.filesLeft().size(), 2) << "only the pending screenshots";

    env.server->writer().setFault({});
    env.run(15);
    // The slot at :38 brings an image and then the document, which makes four writes with the text
    // last.
    ASSERT_EQ(env.sensorManager->writes().size(), 4u);
    EXPECT_EQ(option<std::string>(env.sensorManager->writes()[3], WriteOption::MimeType), "text/plain");
    EXPECT_NE(env.server->lastChartsInfo(), "");
}

TEST(DataServerTest, WithoutAnEnabledVdrTheAlertIsTerminated)
{
    struct Case
    {
        const char* what;
        std::vector<korvel::sensors::SensorConfig> configs;
    };
    // The last case shows that the choice stops at the first enabled VDR: it has no id, so there
    // is nowhere to send, and vdr-2 is not used in its place.
    const Case cases[] = {
        {"none", {sensor("gnss", SensorType::Position)}},
        {"disabled", {sensor("vdr", SensorType::Vdr, false)}},
        {"first has no id", {sensor("", SensorType::Vdr), sensor("vdr-2", SensorType::Vdr)}},
    };
    for (const Case& c : cases) {
        ServerEnv env;
        env.sensorManager->setConfigs(c.configs);
        // No screenshot is taken, so the time of the last one does not move on and the slot of :08
        // stays due at :09 and :10 as well.
        env.run(3);
        EXPECT_TRUE(env.sensorManager->writes().empty()) << c.what;
        EXPECT_TRUE(env.grabbed().empty()) << c.what;
        // Still due: every tick after the slot terminates the alert again.
        EXPECT_EQ(env.alerts->count("terminate", 3002), 3u) << c.what;
    }
}

// A screenshot that fails is not sent and the slot is taken again at the next tick.
TEST(DataServerTest, FailedScreenshotIsRetriedNextTick)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    // An empty grab is still recorded in grabbedAt, which therefore counts attempts and not
    // pictures.
    env.grabWorks = false;
    const auto before = env.server->lastImageTime();
    env.run(1);
    // The time of the last image is what the next slot is counted from. Had the failure moved it,
    // the next attempt would come only at :23.
    EXPECT_EQ(env.server->lastImageTime(), before);
    env.grabWorks = true;
    env.run(1);
    EXPECT_EQ(env.grabbedAt.size(), 2u);
    EXPECT_NE(env.server->lastImageTime(), before);
    EXPECT_TRUE(QString::fromStdString(env.sensorManager->writes()[0].data).endsWith("140309,250.png"));
}

// Only the grab holds the GUI thread: the picture is encoded and written on the server's own
// thread while the GUI thread goes on taking its events, and goes to the VDR once it is whole.
// A slot that comes meanwhile waits.
TEST(DataServerTest, AScreenshotIsWrittenOffTheGuiThreadWhileItAnswers)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    env.setSensorSetting(SensorSettings::VDR_ACTIVE_INTERVAL, 1);
    const auto gate = std::make_shared<sim::Gate>();
    // Starts as true, so the expectation below can hold only if the hook has run and found itself
    // on another thread. It is atomic because that thread writes it and the test reads it.
    std::atomic<bool> writtenOnGuiThread{true};
    env.server->writer().setFault([&, gate](AtomicWriter::Step step, const QString& path) {
        if (step == AtomicWriter::Step::Write && path.endsWith(".png")) {
            writtenOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Holds the writing thread inside the Write step until the gate is opened, which keeps
            // the picture half done for as long as the test needs.
            gate->pass();
        }
        return QString();
    });
    // The timer event is made by hand with the server's own timer id, and timerEvent returns while
    // the picture is still held at the gate.
    QTimerEvent tick(env.server->timerId());
    env.advance(1s);
    env.server->timerEvent(&tick);
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_FALSE(writtenOnGuiThread);
    EXPECT_TRUE(env.server->screenshotUnderWay());
    bool answered = false;
    // A zero timer fires only if the event loop is served, so its flag shows that the GUI thread
    // is not waiting for the write.
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(testsupport::waitFor([&] { return answered; })) << "the GUI thread takes its events meanwhile";
    EXPECT_TRUE(env.sensorManager->writes().empty()) << "nothing sent before the picture is whole";
    env.advance(1s);
    env.server->timerEvent(&tick);
    // The interval is 1 s, so a slot is due at this tick. A second grab now would put two pictures
    // under way at once.
    EXPECT_EQ(env.grabbedAt.size(), 1u) << "the next slot waits for the picture under way";

    gate->open();
    // The write to the VDR follows once the picture is done, and the wait serves the events by
    // which the server learns of that.
    ASSERT_TRUE(testsupport::waitFor([&] { return !env.server->screenshotUnderWay(); }));
    ASSERT_EQ(env.sensorManager->writes().size(), 1u);
    EXPECT_EQ(QImage(QString::fromStdString(env.sensorManager->writes()[0].data)).size(), QSize(8, 6));
    env.tick();
    EXPECT_EQ(env.grabbedAt.size(), 2u);
}

// A picture that cannot be written whole (a full disk) leaves nothing at its name, goes nowhere,
// and its slot is taken again at the next tick.
TEST(DataServerTest, AScreenshotNotWrittenWholeLeavesNothingAndIsTakenAgain)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    // The first picture's commit fails, whatever else the writer commits before it (the
    // charts-used text of a tick whose grab came back empty).
    const auto pictureCommits = std::make_shared<std::atomic<int>>(0);
    // The conditions are checked from left to right, so the counter moves only for the commit of a
    // .png. It gives 0 the first time, which injects the failure, and 1 the next time, which lets
    // the second picture through. It is atomic because the hook runs on the writing thread.
    env.server->writer().setFault([pictureCommits](AtomicWriter::Step step, const QString& path) {
        if (step == AtomicWriter::Step::Commit && path.endsWith(".png") && pictureCommits->fetch_add(1) == 0)
            return QStringLiteral("injected failure");
        return QString();
    });
    const auto before = env.server->lastImageTime();
    // The tick at :08 writes the picture but fails to commit it, so there is no name to send and
    // no file left. The tick at :09 is then still due and names its file 140309.
    env.run(1);
    EXPECT_TRUE(env.sensorManager->writes().empty());
    EXPECT_EQ(env.filesLeft(), QStringList());
    EXPECT_EQ(env.server->lastImageTime(), before);
    EXPECT_TRUE(env.logger->contains("VDR screenshot", 4));
    env.run(1);
    ASSERT_EQ(env.sensorManager->writes().size(), 1u);
    EXPECT_TRUE(QString::fromStdString(env.sensorManager->writes()[0].data).endsWith("140309,250.png"));
    EXPECT_EQ(env.filesLeft(), QStringList{"240305,140309,250.png"});
}

// A refused write leaves nothing queued, its file goes at once, and the officer learns that the
// VDR gets nothing; the first write that goes through and is reported clears the alert.
TEST(DataServerTest, RefusedTransferDeletesItsFileAndRaisesLostVdr)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    env.cells->cells = {cell(L"ZZ3SKV01", 1, 0)};
    env.sensorManager->setWritesRefused(true);
    env.run(16);
    // Images at :08 and :23, the charts-used document with the second: refused, it is not sent.
    EXPECT_EQ(env.sensorManager->writes().size(), 3u);
    // The fake records refused writes too, so three attempts stand in its list although the server
    // keeps none of them pending.
    EXPECT_TRUE(env.server->pendingVdrTransfers().empty());
    EXPECT_TRUE(env.filesLeft().isEmpty());
    EXPECT_EQ(env.server->lastChartsInfo(), "");
    const auto alert = env.alerts->alert("lostVDR", 3002);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isActive());
    EXPECT_EQ(env.logger->countContaining("VDR output refused"), 1u) << "named once while it lasts";

    env.sensorManager->setWritesRefused(false);
    env.run(15);
    // A copy of the pending map. Each report below takes an entry out of the server's own map,
    // which must not happen under the loop that walks it.
    const auto pending = env.server->pendingVdrTransfers();
    ASSERT_EQ(pending.size(), 2u) << "the image and the document offered again";
    EXPECT_NE(env.server->lastChartsInfo(), "");
    EXPECT_TRUE(alert->isActive()) << "accepted is not yet delivered";
    for (const auto& entry : pending)
        env.server->setSensorsWriteStatus(report(entry.first, true));
    // Accepting a write only queues it; the report of success is what clears the alert.
    EXPECT_FALSE(alert->isActive());

    // Refused again: raised and named again.
    env.sensorManager->setWritesRefused(true);
    // Only the image of this slot is offered, as the document was sent and is unchanged. The
    // success in between ended the first spell of refusals, so the log names the new one and the
    // count becomes 2.
    env.run(15);
    ASSERT_TRUE(env.alerts->alert("lostVDR", 3002));
    EXPECT_TRUE(env.alerts->alert("lostVDR", 3002)->isActive());
    EXPECT_EQ(env.logger->countContaining("VDR output refused"), 2u);
}

// A write that throws is a write that failed.
TEST(DataServerTest, WriteThatThrowsRaisesLostVdr)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    // The exception leaves the write call itself, so the server gets neither a number nor a
    // result. It must drop the file and raise the alert as for a refusal, and not let the
    // exception out of the timer event.
    env.sensorManager->setWriteHook([](const sim::FakeSensorManager::Write&) { throw std::runtime_error("gone"); });
    env.run(1);
    EXPECT_TRUE(env.filesLeft().isEmpty());
    EXPECT_TRUE(env.logged("VDR screenshot not sent: gone", 4));
    const auto alert = env.alerts->alert("lostVDR", 3002);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isActive());
}

// A host that reports the write from inside the write call, on the same thread, neither
// deadlocks nor loses the report.
TEST(DataServerTest, ReportFromInsideTheWriteSettlesTheTransfer)
{
    for (bool success : {false, true}) {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
        // Passes the fake's event straight on to the server, on the thread that raised it. The
        // payload must be a SensorWriteStatus, otherwise any_cast throws.
        env.sensorManager->setEventSink([&](int id, const std::any& payload, const auto&) {
            ASSERT_EQ(id, 18);
            env.server->setSensorsWriteStatus(std::any_cast<korvel::sensors::SensorWriteStatus>(payload));
        });
        // From here on the report arrives before the write call has returned. A transfer entered
        // as pending only after the return would miss its report and stay until the ten-minute
        // limit.
        env.sensorManager->setReportInsideWrite(true, success);
        env.run(16);
        EXPECT_EQ(env.sensorManager->writes().size(), 3u);
        EXPECT_TRUE(env.server->pendingVdrTransfers().empty());
        EXPECT_TRUE(env.filesLeft().isEmpty());
        const auto alert = env.alerts->alert("lostVDR", 3002);
        // On success no alert need exist at all, so the pointer is checked first. On failure it
        // must exist and be active.
        EXPECT_EQ(alert && alert->isActive(), !success);
    }
}

// The same from a host thread while the write call is still under way.
TEST(DataServerTest, ConcurrentReportDuringTheWriteSettlesTheTransfer)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("vdr", SensorType::Vdr)});
    env.sensorManager->setWriteHook([&](const sim::FakeSensorManager::Write& write) {
        // The hook waits for the reporting thread before the write goes on. If the server held a
        // lock across the write that the report also needs, join would never return and the test
        // would hang.
        std::thread host(
            [&env, number = write.messageNumber] { env.server->setSensorsWriteStatus(report(number, true)); });
        host.join();
    });
    env.run(16);
    EXPECT_EQ(env.sensorManager->writes().size(), 3u);
    EXPECT_TRUE(env.server->pendingVdrTransfers().empty());
    EXPECT_TRUE(env.filesLeft().isEmpty());
    // One for each good report: two images and one charts-used document.
    EXPECT_EQ(env.alerts->count("rectify", 3002), 3u);
}

// A transfer the host never reports on goes after 10 minutes, with its file, and the VDR
// counts as lost.
TEST(DataServerTest, UnreportedTransferIsDroppedAfterTenMinutes)
{
    ServerEnv env(ServerEnv::Bare);
    const QString file = touchFile(env.dir, "screen.png");
    env.server->addPendingVdrTransfer(4, file);
    // At 9 min 59 s the transfer is still kept; two seconds more make 10 min 1 s and it is
    // dropped.
    env.advance(10min - 1s);
    env.tick();
    EXPECT_EQ(env.server->pendingVdrTransfers().size(), 1u);
    env.advance(2s);
    env.tick();
    EXPECT_TRUE(env.server->pendingVdrTransfers().empty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(env.logged("VDR transfer msg# 4 not reported", 3));
    ASSERT_TRUE(env.alerts->alert("lostVDR", 3002));
    EXPECT_TRUE(env.alerts->alert("lostVDR", 3002)->isActive());
    // A late report changes nothing.
    env.server->setSensorsWriteStatus(report(4, true));
    EXPECT_EQ(env.alerts->count("rectify", 3002), 0u);
}

// Reports arrive for every write the host makes, AIS and BNWAS among them. Number 9 was never
// entered as a pending transfer, so its failure may neither delete the file of number 5 nor touch
// an alert.
TEST(DataServerTest, WriteStatusOfAnotherWriteChangesNothing)
{
    HostEnv env;
    QTemporaryDir dir;
    DataServer server;
    const QString file = touchFile(dir, "screen1.png");
    server.addPendingVdrTransfer(5, file);
    server.setSensorsWriteStatus(report(9, false));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(server.pendingVdrTransfers().size(), 1u);
    EXPECT_TRUE(env.alerts->journal().empty());
}

TEST(DataServerTest, CleanupAndDestructionDeleteEveryPendingFile)
{
    HostEnv env(false);
    QTemporaryDir dir;
    const QString a = touchFile(dir, "a.png");
    const QString b = touchFile(dir, "b.txt");
    {
        DataServer server;
        server.addPendingVdrTransfer(1, a);
        // cleanup empties the list but leaves the server usable: it takes a new transfer
        // afterwards, and the destructor deletes that one's file at the end of the block.
        server.cleanup();
        EXPECT_FALSE(QFile::exists(a));
        EXPECT_TRUE(server.pendingVdrTransfers().empty());
        server.addPendingVdrTransfer(2, b);
    }
    EXPECT_FALSE(QFile::exists(b));
}

// --- AIS

// Every enabled AIS gets the same VSD, then the same SSD.
TEST(DataServerTest, AisDataGoesToEveryEnabledAis)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("ais-1", SensorType::Ais), sensor("ais-off", SensorType::Ais, false),
                                   sensor("bnwas", SensorType::Bnwas), sensor("ais-2", SensorType::Ais)});
    // The barge is there and lies deeper than the vessel, so the draught sent is 4.1 and not 3.2.
    env.setVesselSetting(VesselSettings::SHIP_TYPE, 70);
    env.setVesselSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3.2);
    env.setVesselSetting(VesselSettings::BARGE_DRAUGHT_CURRENT, 4.1);
    env.setVesselSetting(VesselSettings::BARGE_IS_EXIST, true);
    env.setVesselSetting(VesselSettings::PEOPLE_ON_BOARD, 12);
    env.setVesselSetting(VesselSettings::NAVIGATION_STATUS, 5);
    env.setVesselSetting(VesselSettings::CALL_SIGN, "PB4664");
    env.setVesselSetting(VesselSettings::SHIP_NAME, "LAHRINGEN");
    env.ownShip()->initialize();
    env.engineShip()->setAttribute(52030, 12.2);
    env.engineShip()->setAttribute(52031, 30.0);
    env.engineShip()->setAttribute(52032, std::nan(""));
    env.engineShip()->setAttribute(52033, 4.0);

    EXPECT_TRUE(env.server->sendDataToAis());
    const auto writes = env.sensorManager->writes();
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].sensorId, "ais-1");
    EXPECT_EQ(writes[2].sensorId, "ais-2");
    EXPECT_EQ(writes[0].data, writes[2].data);
    EXPECT_EQ(writes[1].data, writes[3].data);
    // Destination and arrival time stay empty and day and month are "00", since no voyage is set.
    // The empty fields must remain, or the navigation status would move to another place.
    EXPECT_EQ(fields(writes[0].data),
              (std::vector<std::string>{"$EIVSD", "70", "4.1", "12", "", "", "00", "00", "5", "0"}));
    // The four distances are rounded up to whole numbers, 12.2 to 13, where ordinary rounding
    // would give 12. A value that is not a number goes out as 0.
    EXPECT_EQ(fields(writes[1].data),
              (std::vector<std::string>{"$EISSD", "PB4664", "LAHRINGEN", "13", "30", "0", "4", "1", "EI"}));
    // The numbers run on across the sensors: VSD then SSD to ais-1 take 1 and 2, and the same pair
    // to ais-2 takes 3 and 4.
    EXPECT_TRUE(env.logged("written to ais-1 msg# 1, 2", 0));
    EXPECT_TRUE(env.logged("written to ais-2 msg# 3, 4", 0));
    sim::NmeaDecoder decoder;
    for (const auto& write : writes)
        EXPECT_FALSE(decoder.decode(write.data).badChecksum) << write.data;
}

// The barge's draught counts only while a barge is there; the voyage gives destination and
// arrival.
TEST(DataServerTest, VoyageDataFollowBargeAndVoyage)
{
    struct Case
    {
        bool barge;
        double bargeDraught;
        korvel::ecs::IVoyageState::Arrival arrival;
        std::vector<std::string> expected;
    };
    // The greater draught counts, but the barge's only while it is there: 4.1 without a barge
    // leaves 3.2, and a barge at 2.0 does not lower it. An arrival time of 0 means none, so it is
    // sent as an empty time with day and month "00" and not as 1 January 1970.
    const Case cases[] = {
        {false, 4.1, {}, {"$EIVSD", "0", "3.2", "0", "", "", "00", "00", "0", "0"}},
        {true, 2.0, {}, {"$EIVSD", "0", "3.2", "0", "", "", "00", "00", "0", "0"}},
        // 14 Nov 2023 22:13:20 UTC.
        {false,
         0.0,
         {"ROTTERDAM", 1700000000},
         {"$EIVSD", "0", "3.2", "0", "ROTTERDAM", "221320.00", "14", "11", "0", "0"}},
        {false, 0.0, {"", 0}, {"$EIVSD", "0", "3.2", "0", "", "", "00", "00", "0", "0"}},
    };
    for (const Case& c : cases) {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("ais", SensorType::Ais)});
        env.setVesselSetting(VesselSettings::SHIP_TYPE, 0);
        env.setVesselSetting(VesselSettings::PEOPLE_ON_BOARD, 0);
        env.setVesselSetting(VesselSettings::NAVIGATION_STATUS, 0);
        env.setVesselSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3.2);
        env.setVesselSetting(VesselSettings::BARGE_DRAUGHT_CURRENT, c.bargeDraught);
        env.setVesselSetting(VesselSettings::BARGE_IS_EXIST, c.barge);
        env.arrival = c.arrival;
        EXPECT_TRUE(env.server->sendDataToAis());
        ASSERT_FALSE(env.sensorManager->writes().empty());
        EXPECT_EQ(fields(env.sensorManager->writes()[0].data), c.expected) << c.arrival.destination;
    }
}

// A refused write makes the send fail; the other sentences and sensors are still served.
TEST(DataServerTest, RefusedAisWriteFailsTheSend)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("ais-1", SensorType::Ais), sensor("ais-2", SensorType::Ais)});
    // Refuses for ais-1 alone, so the test sees that its failure ends neither its own second
    // sentence nor the sentences to ais-2.
    env.sensorManager->refuse("writeSentence", "ais-1");
    EXPECT_FALSE(env.server->sendDataToAis());
    EXPECT_EQ(env.sensorManager->writes().size(), 4u);
    EXPECT_TRUE(env.logged("VSD written error to ais-1", 4));
    EXPECT_TRUE(env.logged("SSD written error to ais-1", 4));
    // A refused write has the number 0 and uses none up, so ais-2 starts at 1.
    EXPECT_TRUE(env.logged("written to ais-1 msg# 0, 0", 0));
    EXPECT_TRUE(env.logged("written to ais-2 msg# 1, 2", 0));
}

// Having no AIS is a success with nothing to do, while a missing settings object or sensor manager
// is a failure. The caller must be able to tell them apart by the result.
TEST(DataServerTest, AisDataWithoutWhatItNeeds)
{
    {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("gnss", SensorType::Position)});
        EXPECT_TRUE(env.server->sendDataToAis()) << "no AIS: nothing to send";
        EXPECT_TRUE(env.sensorManager->writes().empty());
    }
    {
        ServerEnv env(ServerEnv::Bare);
        env.sensorManager->setConfigs({sensor("ais", SensorType::Ais)});
        EXPECT_FALSE(env.server->sendDataToAis());
        EXPECT_TRUE(env.logged("settings is nullptr", 0));
    }
    {
        HostEnv env(false);
        DataServer server;
        EXPECT_FALSE(server.sendDataToAis());
        EXPECT_TRUE(env.logged("sensorManager is nullptr", 0));
    }
    {
        ServerEnv env;
        env.sensorManager->setConfigs({sensor("ais", SensorType::Ais)});
        // A comma in the talker would split the first field and shift all that follow, so the
        // sentence is refused before anything is written.
        env.server->talker = "E,";
        EXPECT_FALSE(env.server->sendDataToAis());
        EXPECT_TRUE(env.sensorManager->writes().empty()) << "no broken sentence goes out";
    }
}

// The timer sends the AIS data when more than 300 s have passed.
TEST(DataServerTest, AisDataEveryFiveMinutes)
{
    ServerEnv env;
    env.sensorManager->setConfigs({sensor("ais", SensorType::Ais)});
    // Exactly 300 s is not yet enough; the extra millisecond below makes it due, and the two
    // writes are the VSD and the SSD.
    env.advance(300s);
    env.tick();
    EXPECT_TRUE(env.sensorManager->writes().empty());
    env.advance(1ms);
    env.tick();
    EXPECT_EQ(env.sensorManager->writes().size(), 2u);
    EXPECT_TRUE(env.logged("Ais data sent successful", 0));
    env.sensorManager->setWritesRefused(true);
    // Ticks of one second need 301 to get past 300 s after the last send. The failed attempt has
    // to be logged as such, not as a success.
    env.run(301);
    EXPECT_TRUE(env.logged("Ais data sent failed", 0));
}

TEST(DataServerTest, AisTextMessages)
{
    struct Case
    {
        bool broadcast;
        bool safety;
        const char* messageId;
    };
    // The message type follows from two flags: 14 and 8 are broadcasts, 12 and 6 are addressed,
    // and the first of each pair is the safety-related one.
    for (const Case c :
         {Case{true, true, "14"}, Case{true, false, "8"}, Case{false, true, "12"}, Case{false, false, "6"}}) {
        ServerEnv env(ServerEnv::Bare);
        // Both outputs start at 99, a value the call cannot give here, so the checks below show
        // that they were really set.
        uint64_t number = 99;
        uint8_t id = 99;
        ASSERT_TRUE(env.server->sendAisTextMessage("ais", korvel::ecs::ChannelAB, c.broadcast, c.safety, true,
                                                   244660390, "Hello", number, id));
        ASSERT_EQ(env.sensorManager->writes().size(), 1u);
        const auto f = fields(env.sensorManager->writes()[0].data);
        EXPECT_EQ(env.sensorManager->writes()[0].sensorId, "ais");
        EXPECT_EQ(number, 1u);
        // The sequence number that joins the parts of one message goes from 0 to 3.
        EXPECT_LT(id, 4);
        EXPECT_EQ(f.at(0), c.broadcast ? "!EIBBM" : "!EIABM");
        EXPECT_EQ(f.at(3), std::to_string(id));
        // A broadcast has no addressee, so channel and message type stand one place earlier than
        // in an addressed message, where the MMSI takes field 4. Channel value 3 stands for both A
        // and B.
        if (c.broadcast) {
            EXPECT_EQ(f.at(4), "3");
            EXPECT_EQ(f.at(5), c.messageId);
        } else {
            EXPECT_EQ(f.at(4), "244660390");
            EXPECT_EQ(f.at(5), "3");
            EXPECT_EQ(f.at(6), c.messageId);
        }
    }
}

TEST(DataServerTest, AisTextMessageThatCannotGo)
{
    ServerEnv env(ServerEnv::Bare);
    uint64_t number = 99;
    uint8_t id = 0;
    EXPECT_FALSE(env.server->sendAisTextMessage("ais", korvel::ecs::ChannelA, true, false, false, 0, "", number, id));
    EXPECT_EQ(number, 99u) << "empty text: the number stays";
    // The text is refused as a whole and not cut, so no shortened message reaches another ship.
    EXPECT_FALSE(env.server->sendAisTextMessage("ais", korvel::ecs::ChannelA, true, false, false, 0,
                                                std::string(600, 'A'), number, id));
    EXPECT_TRUE(env.logged("not sent: too long", 3));
    EXPECT_TRUE(env.sensorManager->writes().empty());

    env.sensorManager->setWritesRefused(true);
    EXPECT_FALSE(env.server->sendAisTextMessage("ais", korvel::ecs::ChannelA, true, false, false, 0, "HI", number, id));
    // Here the write was tried, and the number becomes 0, unlike the empty text above, which
    // returned before any write and left 99 in place.
    EXPECT_EQ(number, 0u);

    env.sensorManager->setWritesRefused(false);
    // The accented letter takes two bytes but counts as one character, and '~' is the other, which
    // makes two. Lower-case letters are not counted. The message still goes, and the log tells
    // what could not be carried.
    EXPECT_TRUE(env.server->sendAisTextMessage("ais", korvel::ecs::ChannelA, true, false, false, 0, "caf\xc3\xa9~",
                                               number, id));
    EXPECT_TRUE(env.logged("2 characters outside the AIS character set", 3));
}

// The call ends before it sets either output, so the caller's values stay and no sequence number
// is reported for a message that was never made.
TEST(DataServerTest, AisTextMessageWithoutSensorManager)
{
    HostEnv bare(false);
    DataServer server;
    uint64_t number = 99;
    uint8_t id = 99;
    EXPECT_FALSE(server.sendAisTextMessage("ais", korvel::ecs::ChannelA, true, false, false, 0, "HI", number, id));
    EXPECT_EQ(number, 99u);
    EXPECT_EQ(id, 99u);
}

// --- BAM

TEST(DataServerTest, BamTextGoesToEveryActiveAlertManagementSensor)
{
    HostEnv env;
    // Only two of the four fit: bam-off is disabled, and echo is enabled but of another type.
    env.sensorManager->setConfigs({sensor("bam-1", SensorType::Bam, true), sensor("bam-off", SensorType::Bam, false),
                                   sensor("echo", SensorType::Echo, true), sensor("bam-2", SensorType::Bam, true)});
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");

    const auto writes = env.sensorManager->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].sensorId, "bam-1");
    EXPECT_EQ(writes[1].sensorId, "bam-2");
    EXPECT_EQ(writes[0].data, "$EIHBT,60,A,1*2C");
    EXPECT_TRUE(env.logged("written to bam-1 msg# 1", 0));
    EXPECT_FALSE(env.logger->contains("Error written to"));
}

TEST(DataServerTest, RefusedBamWriteIsLogged)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("bam-1", SensorType::Bam, true)});
    env.sensorManager->setWritesRefused(true);
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");
    EXPECT_TRUE(env.logged("Error written to bam-1", 4));
    // The number line is logged for a refused write as well, with 0, so a 0 there has to be read
    // together with the error.
    EXPECT_TRUE(env.logged("written to bam-1 msg# 0", 0));
}

TEST(DataServerTest, BamTextWithoutSensorManagerDoesNothing)
{
    HostEnv env(false);
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");
    // Unlike the AIS data, a missing sensor manager is passed over without a word in the log.
    EXPECT_EQ(env.logger->count(), 0u);
}

// --- BNWAS

// An EVE at most once in 15 s, the first no earlier than 15 s after start; an action within
// the 15 s does not restart the count, one without a sensor manager does.
TEST(DataServerTest, OperatorActionsAreSpacedByFifteenSeconds)
{
    ServerEnv env(ServerEnv::Bare);
    env.sensorManager->setConfigs(
        {sensor("bnwas-1", SensorType::Bnwas), sensor("ais", SensorType::Ais), sensor("bnwas-2", SensorType::Bnwas)});
    // Counts writes of any kind. The bare environment and the absence of ticks leave the operator
    // actions as their only source, and each accepted one adds two, one per BNWAS.
    const auto eves = [&] { return env.sensorManager->writes().size(); };
    env.advance(5s);
    env.server->registerOperatorAction();
    EXPECT_EQ(eves(), 0u) << "5 s after start";
    env.advance(10s);
    env.server->registerOperatorAction();
    EXPECT_EQ(eves(), 0u) << "exactly 15 s is not more than 15 s";
    // 16 s after the start. The action at 5 s did not restart the count; if it had, only 11 s
    // would have passed and nothing would be sent.
    env.advance(1s);
    env.server->registerOperatorAction();
    ASSERT_EQ(eves(), 2u);
    EXPECT_EQ(env.sensorManager->writes()[0].sensorId, "bnwas-1");
    EXPECT_EQ(env.sensorManager->writes()[1].sensorId, "bnwas-2");
    // 14:03:23.250 on the wall clock.
    const std::string eve = env.sensorManager->writes()[0].data;
    EXPECT_EQ(fields(eve), (std::vector<std::string>{"$EIEVE", "140323.25", "ECDIS", "OPERATOR ACTION"}));
    EXPECT_TRUE(env.logged("BNWAS: " + eve, 0));
    EXPECT_TRUE(env.logged("written to bnwas-2 msg# 2", 0));

    // This one is ignored and must not restart the count either, or the action at T + 16 s would
    // come 6 s after it and be ignored too.
    env.advance(10s);  // T + 10 s
    env.server->registerOperatorAction();
    EXPECT_EQ(eves(), 2u);
    env.advance(6s);  // T + 16 s
    env.server->registerOperatorAction();
    EXPECT_EQ(eves(), 4u);

    // Without the sensor manager nothing goes, but the count restarts.
    env.app->setSensorManager({});
    // More than 15 s have passed, so this action is accepted and restarts the count although there
    // is nobody to send to. The next one, 10 s later, is therefore ignored; without the restart it
    // would be 26 s after the last EVE and would be sent.
    env.advance(16s);
    env.server->registerOperatorAction();
    env.app->setSensorManager(env.sensorManager);
    env.advance(10s);
    env.server->registerOperatorAction();
    EXPECT_EQ(eves(), 4u);
    env.sensorManager->setWritesRefused(true);
    // Now 16 s after the action without a manager, so the write is tried again, is refused and
    // leaves its error in the log.
    env.advance(6s);
    env.server->registerOperatorAction();
    EXPECT_TRUE(env.logged("Error written BNWAS", 4));
}

// Touches, mouse moves and key presses count; button presses, wheel and key releases do not;
// no event is ever consumed.
TEST(DataServerTest, EventFilterCountsOperatorEventsOnly)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent keyRelease(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QEvent touchBegin(QEvent::TouchBegin), touchUpdate(QEvent::TouchUpdate), touchEnd(QEvent::TouchEnd),
        touchCancel(QEvent::TouchCancel), hover(QEvent::HoverMove);
    struct Case
    {
        QEvent* event;
        bool counts;
    };
    // A click is left out although the hand is on the mouse: the moves around it count already.
    // The touch events all count, the cancelled one included.
    const Case cases[] = {{&move, true},        {&key, true},         {&touchBegin, true}, {&touchUpdate, true},
                          {&touchEnd, true},    {&touchCancel, true}, {&press, false},     {&release, false},
                          {&keyRelease, false}, {&wheel, false},      {&hover, false}};
    for (const Case& c : cases) {
        ServerEnv env(ServerEnv::Bare);
        env.sensorManager->setConfigs({sensor("bnwas", SensorType::Bnwas)});
        // Gets past the first 15 s after the start, in which no action is sent. Without it every
        // case would give 0 writes and the ones that count would fail.
        env.advance(16s);
        QObject watched;
        // The result must be false for counted events too, since true would keep the event from
        // the object it was meant for and the operator's input would be lost.
        EXPECT_FALSE(env.server->eventFilter(&watched, c.event)) << c.event->type();
        EXPECT_EQ(env.sensorManager->writes().size(), c.counts ? 1u : 0u) << c.event->type();
    }
}
