/*
 * Drives the fake radar component over the bus as the module would. Tests post numbered requests,
 * the component answers with events of its own, and RadarListener collects those for comparison.
 * Requests are not finished when the post returns, so a test first waits for a number of answers
 * and then lets pending events run before it checks that nothing more came. A fixed clock, a short
 * record tick and a long status interval keep the outcome predictable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <tuple>

#include "FakeEventDispatcher.h"
#include "FakeRadarComponent.h"
#include "RadarParameters.h"
#include "common/TestSupport.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/radar/RadarValues.h"

ECS_STARTS_THREADS;

using namespace std::chrono_literals;

namespace {

using RadarMap = QMap<int, QVariantMap>;

// The module's side of the bus: what the radar component tells it.
struct RadarListener : korvel::event_dispatch::IEventHandler
{
    std::vector<std::pair<int, std::any>> received;
    void onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override
    {
        // Can be demanded of each event, not just filtered for, because loop back stays off here
        // and the tests' own posts do not come back.
        EXPECT_EQ(identity.sender, sim::FakeRadarComponent::kSenderName);
        received.emplace_back(id, payload);
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    // The start map is 47, status values 55, a changed set of radars 56 and an answered setting
    // 57; from 73 on come the events about recordings.
    bool isEventAcceptable(int id) const override { return id == 47 || id == 55 || id == 56 || id == 57 || id >= 73; }

    // Picks the payloads of one event number in order of arrival. A payload that is not exactly a
    // T throws, so the call checks the type as well.
    template<class T> std::vector<T> of(int id) const
    {
        std::vector<T> out;
        for (const auto& [number, payload] : received)
            if (number == id)
                out.push_back(std::any_cast<T>(payload));
        return out;
    }
};

class FakeRadarComponentTest : public ::testing::Test
{
protected:
    // The listener subscribes before start, which sends the map of radars. The hour keeps status
    // values out of the tests that do not ask for them, and the standing clock gives recordings a
    // name known beforehand.
    void SetUp() override
    {
        dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        dispatcher->subscribe(listener, 0);
        radar.setStatusInterval(3600s);
        radar.setRecordTick(10ms);
        radar.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5)); });
        radar.setEventLog([this](const QString& line) { log << line; });
        radar.start();
    }
    void post(int id, const std::any& payload)
    {
        dispatcher->postEvent(id, payload, korvel::event_dispatch::EventIdentity::empty());
    }
    // Waits until the component has taken up what was posted.
    bool answered(int id, size_t count)
    {
        return testsupport::waitFor(
            [&] {
                size_t n = 0;
                for (const auto& received : listener->received)
                    n += received.first == id ? 1 : 0;
                return n >= count;
            },
            10000);
    }

    QTemporaryDir data;
    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<RadarListener> listener = std::make_shared<RadarListener>();
    // Built from the dispatcher and the data folder, so it has to be declared after both.
    sim::FakeRadarComponent radar{dispatcher, data.path()};
    QStringList log;
};

TEST_F(FakeRadarComponentTest, StartsWithTwoRadarsAndTheGlobalLists)
{
    const auto maps = listener->of<RadarMap>(47);
    ASSERT_EQ(maps.size(), 1u);
    const RadarMap map = maps.front();
    // Radars are numbered from 0; key -1 holds the values that belong to no single radar.
    EXPECT_EQ(map.keys(), (QList<int>{-1, 0, 1}));
    EXPECT_EQ(map[0].value("DisplayedName"), QVariant("Radar 1"));
    EXPECT_EQ(map[0].value("RadarHandlerType"), QVariant(0));
    EXPECT_EQ(map[1].value("DisplayedName"), QVariant("Radar 2"));
    EXPECT_EQ(map[1].value("RadarHandlerType"), QVariant(5));
    EXPECT_EQ(map[-1].value("RadarCurrentId"), QVariant(-1));
    // A radar's handler type is an index into this list: the second radar has type 5, so entry 5
    // is its name.
    EXPECT_EQ(map[-1].value("RadarHandlerType_list").toStringList().value(5), "ONWA KRA-1007");
    EXPECT_TRUE(map[1].value("RadarAdjust_DistancePresentation").canConvert<NumericParamPresentation>());
    EXPECT_EQ(radar.radars(), 2);
    EXPECT_EQ(sim::radarParameterName(1134), "RPU_REG_FIRST");
    EXPECT_EQ(sim::radarParameterNumber("FilterGain"), 1032);
}

TEST_F(FakeRadarComponentTest, ValuesAreTakenAndAnswered)
{
    post(48, RadarSettingMsg{1, 1032, 70});
    // The same request in its other form, nested pairs of radar, parameter and value; both forms
    // must be understood.
    post(48, std::pair<int, std::pair<int, QVariant>>{0, {1035, QVariant(5)}});
    post(48, RadarSettingMsg{7, 1032, 1});  // no such radar
    post(48, RadarSettingMsg{0, 4, 1});  // no such parameter
    ASSERT_TRUE(answered(57, 2));
    // Four posts may give only two answers. A wrong third one gets its chance to arrive before the
    // count is taken.
    QCoreApplication::processEvents();
    const auto answers = listener->of<RadarSettingMsg>(57);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].radarId, 1);
    EXPECT_EQ(answers[0].key, 1032);
    EXPECT_EQ(answers[0].value, QVariant(70));
    EXPECT_EQ(radar.settings()[1].value("FilterGain"), QVariant(70));
    EXPECT_EQ(radar.settings()[0].value("FilterSea"), QVariant(5));
    EXPECT_EQ(log.value(0), "radar: 48 {1, FilterGain, 70}");
    EXPECT_EQ(log.value(1), "radar: 48 {0, {FilterSea, 5}}");
}

TEST_F(FakeRadarComponentTest, RadarsAreAddedAndDeletedWithoutGaps)
{
    // Makes radar 1 the one in use, so that deleting radar 0 has to change that number as well.
    post(48, RadarSettingMsg{-1, 1006, 1});
    post(50, 3);
    ASSERT_TRUE(answered(56, 1));
    EXPECT_EQ(radar.radars(), 3);
    EXPECT_EQ(listener->of<RadarMap>(56).back()[2].value("RadarHandlerType"), QVariant(3));
    // Of radars 0, 1 and 2 the first goes and the others move down by one: "Radar 2" is now 0, the
    // added one is 1, and the radar in use goes from 1 to 0.
    post(51, 0);
    post(51, 9);  // no such radar: nothing
    ASSERT_TRUE(answered(56, 2));
    QCoreApplication::processEvents();
    const RadarMap after = listener->of<RadarMap>(56).back();
    EXPECT_EQ(listener->of<RadarMap>(56).size(), 2u);
    EXPECT_EQ(after.keys(), (QList<int>{-1, 0, 1}));
    EXPECT_EQ(after[0].value("DisplayedName"), QVariant("Radar 2"));
    EXPECT_EQ(after[-1].value("RadarCurrentId"), QVariant(0));  // the radar in use moved up
    EXPECT_EQ(sim::radarSection(&radar).toObject(), (QJsonObject{{"radars", 2}, {"recordings", 0}}));
}

TEST_F(FakeRadarComponentTest, ARecordingGrowsUntilStopped)
{
    post(71, std::tuple<int, bool>{0, false});
    ASSERT_TRUE(answered(73, 1));
    const auto started = listener->of<std::filesystem::path>(73);
    const QString path = QString::fromStdString(started.front().string());
    EXPECT_EQ(path, QDir(data.path()).filePath("RadarRecords/20261213-093005.db"));
    EXPECT_TRUE(testsupport::waitFor([&] { return QFileInfo(path).size() > 0; }, 10000));
    post(72, 0);
    ASSERT_TRUE(answered(75, 1));
    const qint64 size = QFileInfo(path).size();
    // A tick still pending after the stop would run here and show as a changed size.
    QCoreApplication::processEvents();
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(radar.recordingsStarted(), 1);
    // The text matches the lines for 71 and for 72, so start and stop are each logged once.
    EXPECT_EQ(log.filter("radar: 7").size(), 2);
}

// The radar writes a recording only into the file it made: a link put at the recording's name,
// while it records or before the next one starts, is never written through.
TEST_F(FakeRadarComponentTest, ARecordingIsNeverWrittenThroughALinkAtItsName)
{
    const QString path = QDir(data.path()).filePath("RadarRecords/20261213-093005.db");
    const QString victim = QDir(data.path()).filePath("elsewhere");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
    file.close();

    post(71, std::tuple<int, bool>{0, false});
    ASSERT_TRUE(answered(73, 1));
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(path).size() > 0; }, 10000));
    ASSERT_TRUE(QFile::remove(path) && QFile::link(victim, path));
    // Read once the link is in place, so both ticks awaited next fall after the swap.
    const int ticks = radar.recordTicks();
    ASSERT_TRUE(testsupport::waitFor([&] { return radar.recordTicks() >= ticks + 2; }, 10000));
    EXPECT_EQ(QFileInfo(victim).size(), 4) << "grown through the link";
    post(72, 0);
    ASSERT_TRUE(answered(75, 1));

    // The clock stands: the next recording has the same name, where the link still is.
    post(71, std::tuple<int, bool>{0, false});
    // A start that is turned down sends no event to wait for. This setting is posted behind it,
    // and its answer shows that the component has got past the start.
    post(48, RadarSettingMsg{1, 1032, 70});
    ASSERT_TRUE(answered(57, 1));
    EXPECT_EQ(radar.recordingsStarted(), 1) << "started through the link";
    EXPECT_EQ(QFileInfo(victim).size(), 4) << "emptied through the link";
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(FakeRadarComponentTest, StatusValuesAndReportsArePerRadar)
{
    radar.setStatusInterval(10ms);
    ASSERT_TRUE(answered(55, 8));
    bool report = false;
    // With the interval cut to 10 ms, eight values are awaited. Each must name a real radar, not
    // -1, and those with key 1046 carry a nested map whose sensor entry has to convert to a table.
    for (const RadarSettingMsg& msg : listener->of<RadarSettingMsg>(55)) {
        EXPECT_GE(msg.radarId, 0);
        if (msg.key == 1046) {
            const auto antenna = msg.value.toMap().value("Antenna").toMap();
            report = antenna.value("Bearings sensor").canConvert<MonitoringTable>();
        }
    }
    EXPECT_TRUE(report);
}

}  // namespace
