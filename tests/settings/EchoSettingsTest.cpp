// Echo-sounder settings towards the sensor list and the host logbook (event 58).
#include <chrono>

#include <QSignalSpy>

#include "ChartSettingsFixture.h"
#include "FakeEventDispatcher.h"
#include "FakeSensorManager.h"
#include "sensors/SensorsListModel.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::SensorsListModel;
using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::VesselSettings;
using korvel::sensors::SensorConfig;

namespace {

// Type 3 is the one the echo settings accept as an echo sounder. The GPS entry is given type 0 and
// must be ignored.
SensorConfig sensor(const std::string& id, const std::string& name, bool active, int type = 3)
{
    SensorConfig c;
    c.id = id;
    c.name = name;
    c.active = active;
    c.type = type;
    return c;
}

// A full parameter map. The 0.5 for "ze" keeps it different from kDefaults even with sentence
// index 0, so a stored map cannot be mistaken for the defaults.
QVariantMap params(int sentIndex, double ze = 0.5)
{
    return {{"ze", ze}, {"zk", 1.0},        {"zt", 0},          {"zl", 0},
            {"zv", 0},  {"ztCheck", false}, {"zvCheck", false}, {"sentIndex", sentIndex}};
}

// What getParameters returns when nothing usable is stored. The integers here also equal stored
// doubles of the same value, since QVariant compares numbers across types.
const QVariantMap kDefaults{{"ze", 0}, {"zk", 0},          {"zt", 0},          {"zl", 0},
                            {"zv", 0}, {"ztCheck", false}, {"zvCheck", false}, {"sentIndex", 0}};

class Echo : public settingstest::CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // A failed ASSERT in the base leaves just the base's SetUp. Without this check the code
        // below would go on with an unfinished core.
        if (HasFatalFailure())
            return;
        m_app->setEventDispatcher(m_dispatcher);
        m_app->setSensorManager(m_sensors);
        korvel::ecs::gui::GuiBase* gui = m_app->GetGui();
        m_model = gui->findChild<SensorsListModel*>();
        if (!m_model)
            m_model = new SensorsListModel(gui);  // the GUI root's own, once it makes one
        m_echo = std::make_unique<EchoSettings>(dir());
        ASSERT_TRUE(m_echo->loadSettings());
        // Loading may have logged lines of its own; the tests count log lines from this point.
        m_logger->clear();
    }
    void TearDown() override
    {
        // As a member of this class, m_echo would otherwise outlive the base's TearDown, so it is
        // destroyed while the core is still there.
        m_echo.reset();
        CoreFixture::TearDown();
    }

    // Replaces the whole sensor list. Changing the fake manager is not enough: readSensors() makes
    // the model take over the new list, and the echo settings follow the model.
    void setSensors(std::vector<SensorConfig> configs)
    {
        m_sensors->setConfigs(std::move(configs));
        m_model->readSensors();
    }
    std::vector<int> events() const
    {
        std::vector<int> out;
        for (const auto& p : m_dispatcher->posted(EchoSettings::kSelectedSentenceEvent)) {
            // The pointer form of any_cast gives null for another type where the reference form
            // would throw. The type must match exactly: a long would count as wrong too.
            const int* value = std::any_cast<int>(&p.payload);
            out.push_back(value ? *value : -1000);  // a payload of another type shows up
        }
        return out;
    }
    void setDraught(double draught) const
    {
        // The draught belongs to the vessel settings of the application, not to m_echo. checkZeZk
        // compares against the value found there.
        m_app->GetSettings()->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, draught,
                                                           false);
    }

    std::shared_ptr<sim::FakeEventDispatcher> m_dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<sim::FakeSensorManager> m_sensors = std::make_shared<sim::FakeSensorManager>();
    SensorsListModel* m_model = nullptr;
    std::unique_ptr<EchoSettings> m_echo;
};

TEST_F(Echo, CurrentNameIsTheLastEnabledEchoSounderWithThatIdentifier)
{
    // Identifier e1 is there twice and enabled both times, so the later entry wins. The others
    // fail for one reason each: e2 is disabled and g1 is no echo sounder.
    setSensors({sensor("e1", "Bow", true), sensor("e2", "Stern", false), sensor("e1", "Bow spare", true),
                sensor("g1", "GPS", true, 0), sensor("эхо", "Эхолот", true)});
    struct Case
    {
        QVariant current;
        QString name;
    };
    // The identifier is matched with case, so "E1" finds nothing. The number -1 is the value of
    // the setting before a choice is made.
    const std::vector<Case> cases = {
        {"e1", "Bow spare"}, {"e2", ""}, {"g1", ""}, {"эхо", "Эхолот"}, {-1, ""}, {"", ""}, {"E1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toString().toStdString());
        m_echo->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, c.current);
        EXPECT_EQ(m_echo->getCurrentEchoName(), c.name);
    }
}

TEST_F(Echo, ParametersAreTheStoredMapOrTheDefaults)
{
    EXPECT_EQ(m_echo->getParameters("e1"), kDefaults);
    // Asking for parameters must not store the defaults: the setting is still invalid after the
    // read.
    EXPECT_FALSE(m_echo->getSetting(EchoSettings::ECHOSOUNDERS_PARAMS).isValid());

    QSignalSpy changed(m_echo.get(), &EchoSettings::settingChanged);
    m_echo->modifyParameters("e1", params(1));
    EXPECT_EQ(m_echo->getParameters("e1"), params(1));
    EXPECT_EQ(m_echo->getParameters("e2"), kDefaults);
    // The change is in the file at once, without a separate call to save.
    EXPECT_EQ(json("echo.json").value("ECHOSOUNDERS_PARAMS").toMap().value("e1").toMap(), params(1));

    // The whole entry is replaced; an equal map changes nothing.
    const QVariantMap three{{"ze", 1}, {"zk", 2}, {"sentIndex", 1}};
    // The new map has three keys and is returned with just those three; missing ones are not
    // filled in from the defaults.
    m_echo->modifyParameters("e1", three);
    EXPECT_EQ(m_echo->getParameters("e1"), three);
    m_echo->modifyParameters("e1", QVariantMap{{"ze", 1.0}, {"zk", 2.0}, {"sentIndex", 1.0}});
    // Three modifications but two changes: 1 and 1.0 compare equal as variants, so the last map is
    // neither announced nor saved.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(countLogged("Echo settings saved"), 2);

    // Entries or maps that are no maps give the defaults.
    m_echo->setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, QVariantMap{{"e1", "junk"}});
    EXPECT_EQ(m_echo->getParameters("e1"), kDefaults);
    m_echo->setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, "junk");
    EXPECT_EQ(m_echo->getParameters("e1"), kDefaults);
}

TEST_F(Echo, SensorListChangesPruneTheMapsOfRemovedEchoSounders)
{
    setSensors({sensor("e1", "Bow", true), sensor("e2", "Stern", false)});
    m_echo->modifyParameters("e1", params(1));
    m_echo->modifyParameters("e2", params(0));
    m_echo->modifyParameters("old", params(1));
    m_echo->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "e1");

    setSensors({sensor("e1", "Bow", true)});  // not yet followed
    // Before initialize() the sensor list is not followed, so even the map of the unknown "old"
    // stays.
    EXPECT_EQ(m_echo->getSetting(EchoSettings::ECHOSOUNDERS_PARAMS).toMap().size(), 3);

    m_echo->initialize();
    // initialize() posts the current sentence itself; that event is dropped here so that events()
    // shows what the sensor change causes.
    m_dispatcher->clear();
    QSignalSpy changed(m_echo.get(), &EchoSettings::settingChanged);
    // The disabled echo sounder keeps its map; adding one adds nothing.
    setSensors({sensor("e1", "Bow", true), sensor("e2", "Stern", false), sensor("e3", "New", true)});
    const QVariantMap kept = m_echo->getSetting(EchoSettings::ECHOSOUNDERS_PARAMS).toMap();
    // The map of "old" is gone since no such sensor is listed. Being listed is what counts, not
    // being enabled, so e2 keeps its map, and e3 gets none until its parameters are modified.
    EXPECT_EQ(kept.keys(), (QStringList{"e1", "e2"}));
    EXPECT_EQ(json("echo.json").value("ECHOSOUNDERS_PARAMS").toMap().keys(), (QStringList{"e1", "e2"}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(events(), std::vector<int>{1});  // the current echo sounder's sentence

    // Nothing removed: nothing stored, announced or posted.
    setSensors({sensor("e1", "Bow", true), sensor("e2", "Stern", false)});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(events(), std::vector<int>{1});
}

TEST_F(Echo, FirstPruneStoresAnEmptyObject)
{
    m_echo->initialize();
    m_dispatcher->clear();
    setSensors({sensor("e1", "Bow", true)});
    // There was nothing to prune, but the setting goes from invalid to an empty map. That counts
    // as a change, so it is written to the file and an event is posted.
    EXPECT_EQ(m_echo->getSetting(EchoSettings::ECHOSOUNDERS_PARAMS), QVariant(QVariantMap()));
    EXPECT_EQ(json("echo.json").value("ECHOSOUNDERS_PARAMS"), QVariant(QVariantMap()));
    EXPECT_EQ(events(), std::vector<int>{0});  // the default -1 has the default map
}

TEST_F(Echo, OffsetsAreCheckedAgainstTheConstructionDraught)
{
    struct Case
    {
        double ze, zk, draught;
        bool equal;
    };
    // The sum is compared with a relative tolerance. 0.1 + 0.2 gives 0.30000000000000004 and must
    // pass for 0.3, while 2.0 against 2.0001 is a real difference. Zero against zero has to count
    // as equal.
    const std::vector<Case> cases = {
        {0, 0, 0, true},        {1.5, 0.5, 2.0, true}, {1.5, 0.5, 2.0001, false},
        {0, 0, 2.0, false},     {0.1, 0.2, 0.3, true},  // within twelve digits
        {2.0, 0.0, 0.0, false},
    };
    QSignalSpy info(m_echo.get(), &EchoSettings::showInfo);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ze << " + " << c.zk << " vs " << c.draught);
        setDraught(c.draught);
        info.clear();
        m_echo->checkZeZk(c.ze, c.zk);
        // One message for each check, whether the sum fits or not.
        ASSERT_EQ(info.count(), 1);
        EXPECT_EQ(info[0][0].toString(),
                  c.equal ? QString("ΔZ<sub>t-wl</sub> + ΔZ<sub>K</sub> = Construction waterline draft")
                          : QString("ΔZ<sub>t-wl</sub> + ΔZ<sub>K</sub> ≠ Construction waterline draft"));
    }
}

TEST_F(Echo, SelectedSentenceReachesTheHostLogbook)
{
    m_echo->modifyParameters("e1", params(1));
    m_echo->modifyParameters("e2", QVariantMap{{"ze", 1}});  // no sentence
    EXPECT_TRUE(events().empty());  // nothing before initialize

    // Taken before initialize() in the unit of the event's timestamp, so the event cannot be older
    // than this.
    const auto before =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    m_echo->initialize();
    // With the default -1 the default map's sentence goes out.
    ASSERT_EQ(events(), std::vector<int>{0});
    // The number is written out here, not taken from the constant, so a change of the event number
    // towards the host would be noticed.
    const auto first = m_dispatcher->posted(58).front();
    EXPECT_EQ(first.identity.number, 0);
    EXPECT_TRUE(first.identity.sender.empty());
    EXPECT_GE(first.identity.timestampUs, before);

    struct Step
    {
        const char* what;
        EchoSettings::E_EchoSettings key;
        QVariant value;
        std::vector<int> posted;
    };
    // The steps build on each other and must keep their order. Choosing "" posts -1, but a change
    // of the maps while nothing is chosen posts 0, the sentence of the default map. An entry
    // without "sentIndex" (e2) posts nothing, while an identifier without an entry (e9) again gets
    // the default 0.
    const std::vector<Step> steps = {
        {"select e1", EchoSettings::CURRENT_ECHOSOUNDER, "e1", {1}},
        {"unchanged", EchoSettings::CURRENT_ECHOSOUNDER, "e1", {}},
        {"maps changed",
         EchoSettings::ECHOSOUNDERS_PARAMS,
         QVariantMap{{"e1", params(0)}, {"e2", QVariantMap{{"ze", 1}}}},
         {0}},
        {"no echo sounder", EchoSettings::CURRENT_ECHOSOUNDER, "", {-1}},
        {"maps changed without one",
         EchoSettings::ECHOSOUNDERS_PARAMS,
         QVariantMap{{"e1", params(1)}, {"e2", QVariantMap{{"ze", 1}}}},
         {0}},
        {"one without a sentence", EchoSettings::CURRENT_ECHOSOUNDER, "e2", {}},
        {"one without a map", EchoSettings::CURRENT_ECHOSOUNDER, "e9", {0}},
        {"another key", EchoSettings::CURRENT_SCALE, 50, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step is judged by its own events, so those of the step before are dropped.
        m_dispatcher->clear();
        m_echo->setSetting(s.key, s.value);
        EXPECT_EQ(events(), s.posted);
    }

    // Without the dispatcher nothing is posted and nothing breaks.
    m_app->setEventDispatcher({});
    m_dispatcher->clear();
    m_echo->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "e1");
    m_echo->modifyParameters("e1", params(0));
    EXPECT_TRUE(events().empty());
}

// --- Without the GUI root or the aggregator

class EchoHeadless : public settingstest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The core is released first and the dispatcher set afterwards, so that the instance used
        // by the test has a dispatcher but neither GUI root nor aggregator.
        settingstest::releaseCore();
        korvel::ecs::App::GetInstance()->setEventDispatcher(m_dispatcher);
    }
    void TearDown() override
    {
        // The application would otherwise keep the fake dispatcher for the tests that follow.
        settingstest::releaseCore();
        SettingsFixture::TearDown();
    }
    std::shared_ptr<sim::FakeEventDispatcher> m_dispatcher = std::make_shared<sim::FakeEventDispatcher>();
};

TEST_F(EchoHeadless, SensorAndVesselFeaturesStandDownQuietly)
{
    EchoSettings echo(dir());
    ASSERT_TRUE(echo.loadSettings());
    echo.modifyParameters("e1", params(1));
    // Set before initialize(), so neither this nor the map above posts an event.
    echo.setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "e1");
    QSignalSpy info(&echo, &EchoSettings::showInfo);
    echo.initialize();  // only the logbook connection
    EXPECT_EQ(echo.getCurrentEchoName(), "");
    echo.checkZeZk(1.0, 1.0);
    // Without the aggregator there is no draught to compare with, so no message comes, not even
    // that the sum differs.
    EXPECT_EQ(info.count(), 0);
    // One event from initialize() itself, and the change to "" below adds the second. The logbook
    // needs the dispatcher alone.
    ASSERT_EQ(m_dispatcher->posted(58).size(), 1u);
    echo.setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "");
    EXPECT_EQ(m_dispatcher->posted(58).size(), 2u);
    // No sensor list means no pruning: the map of e1 stays although no sensor is known.
    EXPECT_EQ(echo.getSetting(EchoSettings::ECHOSOUNDERS_PARAMS).toMap().size(), 1);
}

}  // namespace
