// Stored values that no page would take: the loader refuses them, puts the last sound value or
// the default in force, keeps the file as it was beside it and says so once; sound files load
// as they are. And a save the disk refuses: kept in memory, tried again until it is written.
#include <csignal>
#include <sys/resource.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "StoreFixture.h"
#include "settings/SettingRules.h"

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EchoSettings;
ECS_STARTS_THREADS;

using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;
using korvel::ecs::settings::SettingRule;
using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::settings::VesselSettings;
using storetest::Settings;

namespace {

// A key of one file, and how to reach its store.
struct StoredKey
{
    const char* file;
    const char* defaults;
    const char* key;
    korvel::ecs::settings::SettingsStore& (*store)(Settings&);
};

korvel::ecs::settings::SettingsStore& vesselOf(Settings& s)
{
    return s.vesselSettings()->store();
}
korvel::ecs::settings::SettingsStore& chartOf(Settings& s)
{
    return s.chartSettings()->store();
}
korvel::ecs::settings::SettingsStore& ecsOf(Settings& s)
{
    return s.ecsSettings()->store();
}
korvel::ecs::settings::SettingsStore& groundingOf(Settings& s)
{
    return s.groundingCheckSettings()->store();
}
korvel::ecs::settings::SettingsStore& targetsOf(Settings& s)
{
    return s.targetsSettings()->store();
}
korvel::ecs::settings::SettingsStore& echoOf(Settings& s)
{
    return s.echoSettings()->store();
}
korvel::ecs::settings::SettingsStore& sensorsOf(Settings& s)
{
    return s.sensorSettings()->store();
}
korvel::ecs::settings::SettingsStore& commonOf(Settings& s)
{
    return s.commonData()->store();
}

const char* const kVesselDefaults = ":/Varuvo/defaults_settings/vessel.json";
const char* const kChartDefaults = ":/common/defaults_settings/chart.json";
const char* const kEcsDefaults = ":/Varuvo/defaults_settings/ecs.json";
const char* const kEchoDefaults = ":/common/defaults_settings/echo.json";
const char* const kSensorDefaults = ":/common/defaults_settings/sensors.json";
const char* const kCommonDefaults = ":/common/defaults_settings/common_data.json";

// The inputs of the safety depth and contour, alarm limits, units and display choices, the
// station's VDR feed and name, the working state: numbers, choices and texts of every file.
const StoredKey kStoredKeys[] = {
    {"vessel.json", kVesselDefaults, "VESSEL_DRAUGHT_CURRENT", vesselOf},
    {"vessel.json", kVesselDefaults, "VESSEL_CLEARENCE", vesselOf},
    {"vessel.json", kVesselDefaults, "BARGE_DRAUGHT_CURRENT", vesselOf},
    {"chart.json", kChartDefaults, "SAFETY_CONTOUR", chartOf},
    {"chart.json", kChartDefaults, "SAFETY_DEPTH", chartOf},
    {"chart.json", kChartDefaults, "SYMBOL_SIZE", chartOf},
    {"chart.json", kChartDefaults, "AIS_VELOCITY_VECTOR_LENGTH", chartOf},
    {"ecs.json", kEcsDefaults, "EXCEEDING_WATER_LEVEL", ecsOf},
    {"ecs.json", kEcsDefaults, "UNITS_DEPTH", ecsOf},
    {"ecs.json", kEcsDefaults, "SYSTEM_DISPLAY_PALETTE", ecsOf},
    {"ecs.json", kEcsDefaults, "ROUTE_ALERT_TIME_TO_TURN", ecsOf},
    {"ecs.json", kEcsDefaults, "RADAR_MODE_RANGE", ecsOf},
    {"groundingCheck.json", ":/Varuvo/defaults_settings/groundingCheck.json", "DISTANCE_TIME_VALUE", groundingOf},
    {"groundingCheck.json", ":/Varuvo/defaults_settings/groundingCheck.json", "FILTER_BEGIN", groundingOf},
    {"targets.json", ":/Varuvo/defaults_settings/targets.json", "AIS_CPA", targetsOf},
    {"echo.json", kEchoDefaults, "ALARMS_DEPTH_CONTROL_DEPTH", echoOf},
    {"echo.json", kEchoDefaults, "CURRENT_SCALE", echoOf},
    {"sensors.json", kSensorDefaults, "VDR_ACTIVE_INTERVAL", sensorsOf},
    {"sensors.json", kSensorDefaults, "DEVICE_NAME", sensorsOf},
    {"common_data.json", kCommonDefaults, "OPENED_OVERVIEW_WIDGET_INDEX", commonOf},
    {"common_data.json", kCommonDefaults, "CURRENT_USER", commonOf},
};

using korvel::ecs::settings::SettingRules;
const SettingRules& (*const kRuleTables[])() = {
    korvel::ecs::settings::vesselRules,         korvel::ecs::settings::chartRules,     korvel::ecs::settings::ecsRules,
    korvel::ecs::settings::groundingCheckRules, korvel::ecs::settings::targetsRules,   korvel::ecs::settings::echoRules,
    korvel::ecs::settings::sensorRules,         korvel::ecs::settings::commonDataRules};

struct Hostile
{
    const char* kind;
    QJsonValue value;  // Undefined: the key is left out
};

const Hostile kHostile[] = {
    {"decimal comma", QStringLiteral("7,5")},
    {"negative", -30},
    {"huge", 1e9},
    {"null", QJsonValue::Null},
    {"true", true},
    {"empty text", QString()},
    {"list", QJsonArray{7.5}},
    {"object", QJsonObject{{"m", 7.5}}},
    {"long text", QString(70000, QLatin1Char('A'))},
    {"missing", QJsonValue::Undefined},
};

QJsonObject defaultsOf(const char* resource)
{
    QFile file(QString::fromLatin1(resource));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

class StoredValues : public storetest::StoreFixture
{
protected:
    // The file as the defaults lay it down, with the key holding `value` (or left out).
    void prepare(const StoredKey& k, const QJsonValue& value)
    {
        QJsonObject object = defaultsOf(k.defaults);
        ASSERT_TRUE(object.contains(k.key)) << k.key;
        if (value.isUndefined())
            object.remove(k.key);
        else
            object.insert(k.key, value);
        ASSERT_TRUE(QDir().mkpath(current()));
        write(current() + k.file, QJsonDocument(object).toJson());
    }
    // The aggregator loaded over the prepared configuration, the chart settings as the chart
    // window loads them.
    korvel::ecs::settings::SettingsStore& load(const StoredKey& k)
    {
        Settings& s = open();
        EXPECT_TRUE(s.chartSettings()->loadSettings());
        return k.store(s);
    }
    // The warning and error lines about stored values, one a line (a core-less start warns of
    // the missing chart engine and presets).
    std::string refusalLines() const
    {
        std::string out;
        for (const auto& line : m_logger->lines())
            if (line.severity >= korvel::logger::Warning && line.text.find("refused") != std::string::npos)
                out += line.text + "\n";
        return out;
    }
    QStringList asideCopies(const char* file) const
    {
        return QDir(current()).entryList({QString::fromLatin1(file) + ".refused-*"}, QDir::Files);
    }
};

TEST_F(StoredValues, AValueNoPageWouldTakeIsRefusedAndTheDefaultIsInForce)
{
    for (const StoredKey& k : kStoredKeys) {
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(k.key) + " " + h.kind);
            QDir(m_tmp.path() + "/config").removeRecursively();
            m_settings.reset();
            m_logger->clear();
            prepare(k, h.value);
            if (HasFatalFailure())
                return;
            korvel::ecs::settings::SettingsStore& store = load(k);
            const QVariant used = store.value(k.key);
            EXPECT_EQ(used, defaultsOf(k.defaults).value(k.key).toVariant());
            // The file now holds what is in force.
            EXPECT_EQ(json(current() + k.file).value(k.key), used);
            const auto refusals = store.refusals();
            if (h.value.isUndefined()) {
                // A missing key takes its default, and the officer's value is lost: told until
                // set, with nothing of the file to keep aside.
                EXPECT_TRUE(store.restored().contains(k.key));
                EXPECT_TRUE(asideCopies(k.file).isEmpty());
                // Told by the key's rule: window state and what nothing reads are no loss.
                const auto table = std::find_if(std::begin(kRuleTables), std::end(kRuleTables),
                                                [&k](auto* rules) { return rules().names().contains(k.key); });
                ASSERT_NE(table, std::end(kRuleTables));
                const bool told = (*table)().loss(QString::fromLatin1(k.key)) != korvel::ecs::settings::Loss::Harmless;
                ASSERT_EQ(refusals.size(), told ? 1 : 0);
                if (!told)
                    continue;
                EXPECT_EQ(refusals[0].key, k.key);
                EXPECT_TRUE(refusals[0].stored.isEmpty());
                EXPECT_FALSE(refusals[0].used.isEmpty());
                continue;
            }
            ASSERT_EQ(refusals.size(), 1);
            EXPECT_EQ(refusals[0].key, k.key);
            EXPECT_FALSE(refusals[0].used.isEmpty());
            // What the file held is kept beside it, byte for byte the file as it was.
            const QStringList copies = asideCopies(k.file);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(store.refusedCopy(), current() + copies[0]);
            const QJsonObject kept = QJsonDocument::fromJson(bytes(current() + copies[0])).object();
            EXPECT_EQ(kept.value(k.key), h.value);
            // Said once.
            EXPECT_EQ(countLogged(std::string(k.key) + " "), 1);
            EXPECT_TRUE(logged(std::string(k.file) + ": " + k.key, 3));
            EXPECT_TRUE(logged(std::string(k.file) + " with the refused values kept as ", 3));
            EXPECT_FALSE(store.restored().contains(k.key));
        }
    }
}

// At a reload (another user configuration, the standard display switched off) the value in
// force stays rather than falling back to the default.
TEST_F(StoredValues, AtAReloadTheLastSoundValueStays)
{
    Settings& s = open();
    VesselSettings* vessel = s.vesselSettings();
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 5.5);
    QSignalSpy changed(vessel, &VesselSettings::settingChanged);
    QJsonObject object = QJsonDocument::fromJson(bytes(current() + "vessel.json")).object();
    object.insert("VESSEL_DRAUGHT_CURRENT", -30);
    write(current() + "vessel.json", QJsonDocument(object).toJson());

    ASSERT_TRUE(s.loadSettings());
    EXPECT_EQ(vessel->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 5.5);
    EXPECT_EQ(json(current() + "vessel.json").value("VESSEL_DRAUGHT_CURRENT").toDouble(), 5.5);
    ASSERT_EQ(vessel->store().refusals().size(), 1);
    EXPECT_EQ(vessel->store().refusals()[0].used, "5.5 m");
    // Nothing changed in force, so nothing is announced for the key.
    for (const QList<QVariant>& signal : changed)
        EXPECT_NE(signal[0].toInt(), VesselSettings::VESSEL_DRAUGHT_CURRENT);
}

// A first start and the starts after it: files that hold sound values are read as they are,
// never rewritten, and nothing is refused or warned of.
TEST_F(StoredValues, SoundFilesLoadAsTheyAre)
{
    open();
    m_settings->chartSettings()->loadSettings();
    EXPECT_EQ(refusalLines(), "");
    m_settings->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 7.5);
    m_settings->ecsSettings()->setSetting(EcsSettings::UNITS_DEPTH, 1);
    m_settings->vesselSettings()->setSetting(VesselSettings::MMSI, "257000000");
    const auto before = snapshot(appDir());
    m_logger->clear();
    open();
    m_settings->chartSettings()->loadSettings();
    EXPECT_EQ(snapshot(appDir()), before);
    EXPECT_EQ(refusalLines(), "");
    for (auto* store : {vesselOf, chartOf, ecsOf, groundingOf, targetsOf, echoOf, sensorsOf, commonOf})
        EXPECT_TRUE(store(*m_settings).refusals().isEmpty()) << store(*m_settings).fileName().toStdString();
}

// What each kind of rule takes and refuses, beyond the numbers above.
TEST(SettingRuleKinds, EachKindTakesItsOwnValuesOnly)
{
    using korvel::ecs::settings::ecsRules;
    using korvel::ecs::settings::groundingCheckRules;
    using korvel::ecs::settings::vesselRules;
    struct Case
    {
        const SettingRule* rule;
        QVariantList sound;
        QVariantList refused;
    };
    const Case cases[] = {
        {vesselRules().rule(VesselSettings::VESSEL_DRAUGHT_CURRENT),
         {0, 999.9, 7, 2.4384, qint64(3)},
         {999.95, -0.01, qQNaN(), qInf(), "7.5", QVariant()}},
        {vesselRules().rule(VesselSettings::MMSI), {"", "257000000"}, {"057000000", "25700000", 257000000, true}},
        {groundingCheckRules().rule(GroundingCheckSettings::DRAW_SECTOR), {true, false, 0, 1}, {2, "true", -1}},
        {ecsRules().rule(EcsSettings::CHART_ORIENTATION), {0, 3, 2.0}, {4, 1.5, -1, "0"}},
        {ecsRules().rule(EcsSettings::SYSTEM_LANGUAGE), {"en-EN", "ru-RU"}, {"english", "../x", 1}},
        {ecsRules().rule(EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE), {QVariantList{}}, {"[]", 0}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.rule, nullptr);
        for (const QVariant& v : c.sound)
            EXPECT_EQ(c.rule->refusal(v), "") << v.toString().toStdString();
        for (const QVariant& v : c.refused)
            EXPECT_NE(c.rule->refusal(v), "") << v.toString().toStdString();
    }
}

// The disk refuses the save: the change stays in memory, the write is tried again on the timer
// and at the next change, and once it goes through the log says so.
TEST_F(StoredValues, AFailedSaveIsTriedAgainUntilItIsWritten)
{
    Settings& s = open();
    EcsSettings* ecs = s.ecsSettings();
    ecs->store().retryTimer().setInterval(3600000);
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        std::function<void()> lift;
        bool byTimer;  // else by the next change
    };
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    const Case cases[] = {
        {"disk full",
         [&limit] {
             rlimit small = limit;
             small.rlim_cur = 64;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&limit] { setrlimit(RLIMIT_FSIZE, &limit); }, true},
        {"read-only", [ecs] { ecs->writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Open)); },
         [ecs] { ecs->writer().setFault({}); }, false},
    };
    int palette = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_logger->clear();
        const QByteArray before = bytes(current() + "ecs.json");
        c.fail();
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, ++palette);
        ecs->setSetting(EcsSettings::UNITS_DEPTH, palette % 2);
        EXPECT_TRUE(ecs->store().saveFailing());
        EXPECT_TRUE(ecs->store().retryTimer().isActive());
        EXPECT_EQ(ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt(), palette);
        EXPECT_EQ(bytes(current() + "ecs.json"), before) << "the old file stands";
        EXPECT_EQ(countLogged("ecs.json not written"), 1) << "said once, not at every try";
        QMetaObject::invokeMethod(&ecs->store().retryTimer(), "timeout");
        EXPECT_TRUE(ecs->store().saveFailing());
        c.lift();
        if (c.byTimer)
            QMetaObject::invokeMethod(&ecs->store().retryTimer(), "timeout");
        else
            ecs->setSetting(EcsSettings::SYSTEM_SOUND, false);
        EXPECT_FALSE(ecs->store().saveFailing());
        EXPECT_FALSE(ecs->store().retryTimer().isActive());
        EXPECT_EQ(json(current() + "ecs.json").value("SYSTEM_DISPLAY_PALETTE").toInt(), palette);
        EXPECT_EQ(json(current() + "ecs.json").value("UNITS_DEPTH").toInt(), palette % 2);
        EXPECT_TRUE(logged("ecs.json written after", 2));
    }
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

// An echo sounder's offsets as its page and the sensor intake leave them, with one member no page
// would take: that member is refused and told by its place, the value its page starts from (0 m)
// is in force, and every other member and echo sounder stays as it was.
TEST_F(StoredValues, AMemberNoPageWouldTakeIsRefusedAndTheRestStays)
{
    const QVariantMap sound = EchoSettings::defaultParameters();
    const auto sounder = [&sound](const char* member, const QJsonValue& value) {
        QJsonObject p = QJsonObject::fromVariantMap(sound);
        p.insert("ze", 1.5);
        p.insert(member, value);
        return p;
    };
    struct Case
    {
        const char* what;
        QJsonValue parameters;  // of "nmea-echo"
        const char* refused;  // the member named, empty: none
        QVariant inForce;  // of that member; the member map when it is the whole echo sounder
    };
    const Case cases[] = {
        {"decimal comma", sounder("zk", QStringLiteral("7,5")), "zk", 0},
        {"negative", sounder("zk", -30), "zk", 0},
        {"huge", sounder("zk", 1e9), "zk", 0},
        {"null", sounder("zk", QJsonValue::Null), "zk", 0},
        {"a sentence of no kind", sounder("sentIndex", 2), "sentIndex", 0},
        {"no set of values", 5, "", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_tmp.path() + "/config").removeRecursively();
        m_settings.reset();
        m_logger->clear();
        QJsonObject params{{"nmea-echo", c.parameters}, {"other-echo", sounder("zk", 2.0)}};
        QJsonObject echo = defaultsOf(kEchoDefaults);
        echo.insert("CURRENT_ECHOSOUNDER", "nmea-echo");
        echo.insert("ECHOSOUNDERS_PARAMS", params);
        ASSERT_TRUE(QDir().mkpath(current()));
        write(current() + "echo.json", QJsonDocument(echo).toJson());

        EchoSettings* settings = open().echoSettings();
        const QVariantMap inForce = settings->getParameters("nmea-echo");
        const auto refusals = settings->store().refusals();
        ASSERT_EQ(refusals.size(), 1);
        const QStringList path =
            QStringList{"ECHOSOUNDERS_PARAMS", "nmea-echo"} + (*c.refused ? QStringList{c.refused} : QStringList{});
        EXPECT_EQ(refusals[0].path, path);
        EXPECT_TRUE(refusals[0].title.contains("nmea-echo")) << refusals[0].title.toStdString();
        if (*c.refused) {
            EXPECT_EQ(inForce.value(c.refused), c.inForce);
            EXPECT_EQ(inForce.value("ze").toDouble(), 1.5) << "the sound members stay";
        } else {
            EXPECT_EQ(inForce, EchoSettings::defaultParameters());
        }
        EXPECT_EQ(settings->getParameters("other-echo").value("zk").toDouble(), 2.0);
        EXPECT_EQ(settings->getSetting(EchoSettings::CURRENT_ECHOSOUNDER).toString(), "nmea-echo");
        EXPECT_TRUE(logged("echo.json: " + path.join('/').toStdString(), 3));
        // The file holds what is in force, the file as it was lies beside it.
        EXPECT_EQ(json(current() + "echo.json").value("ECHOSOUNDERS_PARAMS").toMap().value("nmea-echo").toMap(),
                  inForce);
        EXPECT_EQ(asideCopies("echo.json").size(), 1);
    }
}

// A refused value's replacement, or a missing one's default, is told at every start, not once: the
// file remembers the refusal beside the value in force until the setting is set on its page,
// confirmed as it is there, or set in the file since. Another echo sounder's offsets set leave this one's refusal standing.
TEST_F(StoredValues, ARefusalIsToldAtEveryStartUntilTheSettingIsSet)
{
    struct Case
    {
        const char* what;
        const char* file;
        QJsonObject changes;
        QStringList path;
        std::function<void(Settings&)> keep;  // leaves the refusal standing
        std::function<void(Settings&)> settle;
        const char* leftOut = nullptr;  // a key the file lacks
    };
    const QJsonObject zk = QJsonObject::fromVariantMap(EchoSettings::defaultParameters());
    const auto withZk = [&zk](const QJsonValue& value) {
        QJsonObject p = zk;
        p.insert("zk", value);
        return p;
    };
    QJsonObject withoutZk = zk;
    withoutZk.remove("zk");
    const auto echoParams = [](Settings& s, const char* id, double value) {
        QVariantMap p = EchoSettings::defaultParameters();
        p.insert("zk", value);
        s.echoSettings()->modifyParameters(id, p);
    };
    const Case cases[] = {
        {"set on its page",
         "vessel.json",
         {{"VESSEL_DRAUGHT_CURRENT", "7,5"}},
         {"VESSEL_DRAUGHT_CURRENT"},
         [](Settings& s) { s.vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_MAX, 8.0); },
         [](Settings& s) { s.vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 7.5); }},
        {"confirmed as it is",
         "vessel.json",
         {{"VESSEL_DRAUGHT_CURRENT", -30}},
         {"VESSEL_DRAUGHT_CURRENT"},
         [](Settings& s) { s.vesselSettings()->confirm(VesselSettings::VESSEL_DRAUGHT_MAX); },
         [](Settings& s) { s.vesselSettings()->confirm(VesselSettings::VESSEL_DRAUGHT_CURRENT); }},
        {"set in the file since",
         "vessel.json",
         {{"VESSEL_DRAUGHT_CURRENT", "7,5"}},
         {"VESSEL_DRAUGHT_CURRENT"},
         [](Settings&) {},
         [this](Settings&) {
             QJsonObject vessel = QJsonDocument::fromJson(bytes(current() + "vessel.json")).object();
             vessel.insert("VESSEL_DRAUGHT_CURRENT", 6.5);
             write(current() + "vessel.json", QJsonDocument(vessel).toJson());
         }},
        {"missing from the file, set on its page",
         "vessel.json",
         {},
         {"VESSEL_DRAUGHT_CURRENT"},
         [](Settings& s) { s.vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_MAX, 8.0); },
         [](Settings& s) { s.vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 7.5); },
         "VESSEL_DRAUGHT_CURRENT"},
        {"missing from the file, confirmed",
         "vessel.json",
         {},
         {"VESSEL_DRAUGHT_CURRENT"},
         [](Settings& s) { s.vesselSettings()->confirm(VesselSettings::VESSEL_DRAUGHT_MAX); },
         [](Settings& s) { s.vesselSettings()->confirm(VesselSettings::VESSEL_DRAUGHT_CURRENT); },
         "VESSEL_DRAUGHT_CURRENT"},
        {"a member set on its page",
         "echo.json",
         {{"ECHOSOUNDERS_PARAMS", QJsonObject{{"nmea-echo", withZk("7,5")}, {"other-echo", withZk(2)}}}},
         {"ECHOSOUNDERS_PARAMS", "nmea-echo", "zk"},
         [echoParams](Settings& s) { echoParams(s, "other-echo", 3.0); },
         [echoParams](Settings& s) { echoParams(s, "nmea-echo", 7.5); }},
        {"a member missing, confirmed",
         "echo.json",
         {{"ECHOSOUNDERS_PARAMS", QJsonObject{{"nmea-echo", withoutZk}}}},
         {"ECHOSOUNDERS_PARAMS", "nmea-echo", "zk"},
         [](Settings& s) {
             s.echoSettings()->confirm(EchoSettings::ECHOSOUNDERS_PARAMS, {"nmea-echo", "ze"});
         },
         [](Settings& s) {
             s.echoSettings()->confirm(EchoSettings::ECHOSOUNDERS_PARAMS, {"nmea-echo", "zk"});
         }},
        {"a member confirmed as it is",
         "echo.json",
         {{"ECHOSOUNDERS_PARAMS", QJsonObject{{"nmea-echo", withZk("7,5")}}}},
         {"ECHOSOUNDERS_PARAMS", "nmea-echo", "zk"},
         [](Settings& s) {
             s.echoSettings()->confirm(EchoSettings::ECHOSOUNDERS_PARAMS, {"nmea-echo", "ze"});
         },
         [](Settings& s) {
             s.echoSettings()->confirm(EchoSettings::ECHOSOUNDERS_PARAMS, {"nmea-echo", "zk"});
         }},
    };
    const auto record = [this](const char* file) {
        return json(current() + file).value(korvel::ecs::settings::kRefusedMember).toList();
    };
    const auto standing = [](Settings& s, const char* file) {
        for (auto* store : {vesselOf, echoOf})
            if (store(s).fileName() == file)
                return store(s).refusals();
        return QList<korvel::ecs::settings::SettingsStore::Refusal>();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_tmp.path() + "/config").removeRecursively();
        m_settings.reset();
        QJsonObject object = defaultsOf(std::string(c.file) == "echo.json" ? kEchoDefaults : kVesselDefaults);
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            object.insert(it.key(), it.value());
        if (c.leftOut)
            object.remove(c.leftOut);
        ASSERT_TRUE(QDir().mkpath(current()));
        write(current() + c.file, QJsonDocument(object).toJson());

        ASSERT_EQ(standing(open(), c.file).size(), 1);
        ASSERT_EQ(record(c.file).size(), 1);
        // Every start after: told again from the file, which it leaves as it is.
        for (int start = 0; start < 2; ++start) {
            const auto before = snapshot(appDir());
            const auto again = standing(open(), c.file);
            ASSERT_EQ(again.size(), 1);
            EXPECT_EQ(again[0].path, c.path);
            EXPECT_TRUE(again[0].earlier);
            EXPECT_FALSE(again[0].used.isEmpty());
            EXPECT_EQ(snapshot(appDir()), before) << "nothing more refused, copied or written";
        }
        c.keep(*m_settings);
        EXPECT_EQ(standing(open(), c.file).size(), 1);
        c.settle(*m_settings);
        EXPECT_TRUE(standing(open(), c.file).isEmpty());
        EXPECT_TRUE(record(c.file).isEmpty());
        EXPECT_TRUE(standing(open(), c.file).isEmpty());
    }
}

}  // namespace
