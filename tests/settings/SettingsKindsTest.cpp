// The eight settings kinds: their files, key tables and own rules.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "FakeSdkManager.h"
#include "FakeSensorManager.h"
#include "SettingsFixture.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/utils/FileReader.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/SensorSettings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

using namespace korvel::ecs::settings;
using korvel::ecs::App;

namespace {

class SettingsKinds : public settingstest::SettingsFixture
{
};

// First load into an empty directory, for every kind.
TEST_F(SettingsKinds, FirstLoadCopiesEachBuiltInDefault)
{
    struct Kind
    {
        const char* file;
        const char* resource;
        int keys;
        // Wrapped in a function because the kinds are not loaded alike: ChartSettings takes a
        // second path and CommonData loads through loadCommonData().
        std::function<bool(const QString& dir, QObject* parent)> load;
        QStringList notInDefaults;  // keys the defaults leave out on purpose
    };
    const Kind kinds[] = {
        {"ecs.json",
         ":/Varuvo/defaults_settings/ecs.json",
         EcsSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new EcsSettings(d, p))->loadSettings(); },
         {}},
        {"chart.json",
         ":/common/defaults_settings/chart.json",
         ChartSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new ChartSettings(d, "/x", p))->loadSettings(); },
         {}},
        {"vessel.json",
         ":/Varuvo/defaults_settings/vessel.json",
         VesselSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new VesselSettings(d, p))->loadSettings(); },
         {}},
        {"groundingCheck.json",
         ":/Varuvo/defaults_settings/groundingCheck.json",
         GroundingCheckSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new GroundingCheckSettings(d, p))->loadSettings(); },
         {}},
        {"targets.json",
         ":/Varuvo/defaults_settings/targets.json",
         TargetsSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new TargetsSettings(d, p))->loadSettings(); },
         {}},
        {"echo.json",
         ":/common/defaults_settings/echo.json",
         EchoSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new EchoSettings(d, p))->loadSettings(); },
         {}},
        {"common_data.json",
         ":/common/defaults_settings/common_data.json",
         CommonData::LENGTH,
         [](const QString& d, QObject* p) { return (new CommonData(d, p))->loadCommonData(); },
         {}},
        {"sensors.json",
         ":/common/defaults_settings/sensors.json",
         SensorSettings::LENGTH,
         [](const QString& d, QObject* p) { return (new SensorSettings(d, p))->loadSettings(); },
         {}},
    };
    // Written as plain numbers on purpose: a key added or removed fails here until its count is
    // changed as well.
    EXPECT_EQ(EcsSettings::LENGTH, 61);
    EXPECT_EQ(ChartSettings::LENGTH, 88);
    EXPECT_EQ(VesselSettings::LENGTH, 39);
    EXPECT_EQ(GroundingCheckSettings::LENGTH, 33);
    EXPECT_EQ(TargetsSettings::LENGTH, 20);
    EXPECT_EQ(EchoSettings::LENGTH, 9);
    EXPECT_EQ(CommonData::LENGTH, 15);
    EXPECT_EQ(SensorSettings::LENGTH, 6);

    // The Qt parent of each object the loaders make, so they live until the test ends and are then
    // deleted with it.
    QObject owner;
    std::mutex mutex;
    QStringList reads;
    // A scope guard: a shared_ptr made from nullptr with a deleter still runs that deleter. It is
    // declared after the mutex and the list, so it is destroyed first and the listener is gone
    // before the variables it captured by reference.
    const std::shared_ptr<void> listening(
        nullptr, [handle = korvel::ecs::listenToFileReads([&](const korvel::ecs::FileRead& read) {
                      std::lock_guard<std::mutex> lock(mutex);
                      reads << read.path + (read.ok() ? " read" : read.missing() ? " missing" : " refused");
                  })](void*) { korvel::ecs::stopListening(handle); });
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.file);
        {
            std::lock_guard<std::mutex> lock(mutex);
            reads.clear();
        }
        ASSERT_TRUE(k.load(dir(), &owner));
        {
            // The file is looked for once, and what was written from the defaults is not read back.
            std::lock_guard<std::mutex> lock(mutex);
            // Cleaned so that it compares equal to the path the reader reports, and searched with
            // a space behind it so that a longer file name starting the same way does not match.
            // One look gives "<dir>/ecs.json missing"; a later read back would make the joined
            // text "... missing, ... read" and fail.
            const QString file = QDir::cleanPath(dir() + k.file);
            EXPECT_EQ(reads.filter(file + " ").join(", ").toStdString(), (file + " missing").toStdString());
        }
        QFile resource(k.resource);
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        // Byte for byte, so even the same JSON written out again with other spacing or member
        // order would not pass.
        EXPECT_EQ(bytes(k.file), resource.readAll()) << "copied, not rewritten";
        if (k.notInDefaults.isEmpty()) {
            EXPECT_FALSE(logged("default setting error", 4));
        }
        for (const QString& key : k.notInDefaults)
            EXPECT_TRUE(logged("default setting error: " + key.toStdString(), 4));
        // logged() searches every line kept so far, so an error of one kind would otherwise be
        // charged to the next.
        m_logger->clear();
    }
}

// The enum names serve as member names in the files, so their odd spellings are part of the stored
// format: a corrected name would no longer find its value in a file already saved. indexOf() gives
// -1 for a renamed key. The positions catch an inserted one: ROUTE_ALERT_TIME_TO_TURN_IS_WARNING
// at 60 is the last of 61 keys, and a key added before it would move it to 61.
TEST_F(SettingsKinds, KeyNamesAreTheFileMembers)
{
    const auto names = [](const QMetaEnum& e) {
        QStringList out;
        for (int i = 0; i < e.keyCount(); ++i)
            out << e.key(i);
        return out;
    };
    const QStringList ecs = names(QMetaEnum::fromType<EcsSettings::E_EcsSettings>());
    EXPECT_EQ(ecs.indexOf("ODOMETER_TRASHHOLD"), 53);
    EXPECT_EQ(ecs.indexOf("ROUTE_ALERT_TIME_TO_TURN_IS_WARNING"), 60);
    const QStringList vessel = names(QMetaEnum::fromType<VesselSettings::E_VesselSettings>());
    EXPECT_EQ(vessel.indexOf("VESSEL_CLEARENCE"), 14);
    EXPECT_EQ(vessel.indexOf("VESSEL_IS_INITIALIZED"), 36);
    const QStringList common = names(QMetaEnum::fromType<CommonData::E_CommonData>());
    EXPECT_EQ(common.indexOf("STANDART_DISPLAY_ENABLED"), 12);
    const QStringList gc = names(QMetaEnum::fromType<GroundingCheckSettings::E_GroundingCheckSettings>());
    EXPECT_EQ(gc.indexOf("FILTER_MILLITARY_PRACTICE_AREA"), 16);
    EXPECT_EQ(gc.indexOf("FILTER_AREAS_TO_BE_AVIODED"), 22);
    const QStringList targets = names(QMetaEnum::fromType<TargetsSettings::E_TargetsSettings>());
    EXPECT_EQ(targets.indexOf("ARPA_Show"), 18);
    EXPECT_EQ(targets.indexOf("ARPA_TargetsAssociationEnabled"), 19);
    const QStringList chart = names(QMetaEnum::fromType<ChartSettings::E_ChartSettings>());
    EXPECT_EQ(chart.indexOf("AIS_SHOW_ASM_SignalStation"), 78);
    EXPECT_EQ(chart.indexOf("FIX_CHART_SCALE"), 87);
}

TEST_F(SettingsKinds, ConstructorPathsAndFallbacks)
{
    // The directory is used as given; setConfigDirPath inserts the separator.
    ChartSettings chart(dir(), "/shared");
    EXPECT_EQ(chart.userPresetsDirectory(), dir() + "presets/");
    EXPECT_EQ(chart.systemPresetsDirectory(), "/shared/presets/");
    ChartSettings bare;
    EXPECT_EQ(bare.userPresetsDirectory(), "~/tamrix/config/modules/application-ecs/presets/");
    EXPECT_EQ(bare.systemPresetsDirectory(), "/opt/korvel/tamrix/share/presets/");

    // An empty directory means the fallback, which is never expanded: no file can be made
    // there, and the object runs on its defaults.
    TargetsSettings targets;
    // Failing to write the default file is not a failed load. The call still returns true, and the
    // trouble shows only in the non-empty restored settings and in the error line.
    EXPECT_TRUE(targets.loadSettings());
    EXPECT_FALSE(targets.getRestoredSettings().isEmpty());
    EXPECT_TRUE(logged("Targets Settings not found. Creating from resources.", 0));
    EXPECT_TRUE(logged("Cannot create default ais settings", 4));
}

// One call changes two keys: setting the depth first raises its initialized flag, then stores the
// depth. Listeners hear of the flag first, so it is already announced when the depth arrives.
TEST_F(SettingsKinds, ChartSafetyValuesMarkTheSafetyDepthInitialized)
{
    ChartSettings chart(dir(), QString());
    ASSERT_TRUE(chart.loadSettings());
    EXPECT_EQ(chart.getSetting(ChartSettings::FIX_CHART_SCALE), QVariant(0.0));
    QSignalSpy spy(&chart, &ChartSettings::settingChanged);
    chart.setSetting(ChartSettings::SAFETY_DEPTH, 12.5);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<ChartSettings::E_ChartSettings>(), ChartSettings::SAFETY_DEPTH_INITIALIZED);
    EXPECT_EQ(spy.at(1).at(0).value<ChartSettings::E_ChartSettings>(), ChartSettings::SAFETY_DEPTH);
    // Both changes share a single save. The log has not been cleared since the load, so this also
    // shows that the load itself logged no save.
    EXPECT_EQ(countLogged("Chart settings saved"), 1);
    EXPECT_EQ(json("chart.json").value("SAFETY_DEPTH_INITIALIZED"), QVariant(true));
    // Only keys go back to the file, with the names of those it holds.
    EXPECT_FALSE(json("chart.json").contains("AIS_ATON_ALERT"));
    // 88 keys and one member that is not a key make 89; another member carried over from the
    // defaults would make it 90.
    EXPECT_EQ(json("chart.json").size(), ChartSettings::LENGTH + 1);
}

// --- Common state

// The bottom panel's height has no default and is no error while the window has stored none: a
// fresh start logs no error line.
TEST_F(SettingsKinds, CommonDataLoadsWithoutSignalsOrAnErrorForTheUnsetHeight)
{
    CommonData common(dir());
    ASSERT_TRUE(common.loadCommonData());
    // Loaded twice to take both ways in: the first call finds no file and starts from the
    // defaults, the second reads the file the first one left.
    ASSERT_TRUE(common.loadCommonData());
    EXPECT_EQ(countLogged("BASEMENT_WIDGET_HEIGHT"), 0);
    EXPECT_FALSE(logged("default setting error", 4));
    EXPECT_TRUE(common.getRestoredSettings().isEmpty());
    // An unset value comes back as an invalid QVariant, so a caller can tell "never stored" from a
    // height of 0.
    EXPECT_FALSE(common.getCommonData(CommonData::BASEMENT_WIDGET_HEIGHT).isValid());
    EXPECT_EQ(common.getCommonData(CommonData::VESSEL_LAST_LAT).toDouble(), 56.265835);
    EXPECT_EQ(common.getCommonData(CommonData::LOGBOOK_TIME_START).toInt(), 0);
    const QVariantMap columns = common.getCommonData(CommonData::LOGBOOK_STDPOS_COLUMNS_VISIBLE).toMap();
    EXPECT_EQ(columns.size(), 16);
    // Spelled in UTF-8 bytes because the letter cannot be told from a Latin C on screen; with the
    // Latin one the lookup would miss. The second escape ends by itself, as r is not a hex digit.
    EXPECT_TRUE(columns.contains(QString::fromUtf8("cb\xD0\xA1rcRole")));  // Cyrillic Es

    // Setting stores only; a reload before any save takes the file's value again.
    common.setCommonData(CommonData::ACTIVATED_ROUTE_ID, "r1");
    EXPECT_EQ(json("common_data.json").value("ACTIVATED_ROUTE_ID").toString(), "");
    ASSERT_TRUE(common.loadCommonData());
    EXPECT_EQ(common.getCommonData(CommonData::ACTIVATED_ROUTE_ID).toString(), "");
}

TEST_F(SettingsKinds, CommonDataSavesEverySecondOnlyWhenChanged)
{
    CommonData common(dir());
    ASSERT_TRUE(common.loadCommonData());
    // Without an own ship this logs an error, but saving does not depend on one: the timer still
    // ticks below.
    common.initialize();
    EXPECT_TRUE(logged("ownShip is nullptr", 4));

    // A position is taken whole or not at all. In the third call the latitude of 60.0 is fine by
    // itself, yet the infinite longitude keeps it out too, and the default of 56.265835 stays.
    common.recordPosition(99999, 30.0);
    common.recordPosition(NAN, 30.0);
    common.recordPosition(60.0, INFINITY);
    EXPECT_EQ(common.getCommonData(CommonData::VESSEL_LAST_LAT).toDouble(), 56.265835);

    // Nothing changed: the tick leaves the file alone. (The saving slot took the tick before
    // the spy.)
    auto* saveTimer = common.findChild<QTimer*>();
    ASSERT_NE(saveTimer, nullptr);
    QSignalSpy ticked(saveTimer, &QTimer::timeout);
    // With the file gone, its mere existence shows whether a tick has saved, with no need to
    // compare times or contents.
    ASSERT_TRUE(QFile::remove(path("common_data.json")));
    ASSERT_TRUE(ticked.wait(testsupport::scaled(3000)));
    EXPECT_FALSE(QFileInfo::exists(path("common_data.json")));

    common.recordPosition(59.5, 30.25);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(path("common_data.json")); }, 3000));
    EXPECT_EQ(json("common_data.json").value("VESSEL_LAST_LAT").toDouble(), 59.5);
    EXPECT_EQ(json("common_data.json").value("VESSEL_LAST_LON").toDouble(), 30.25);

    // The same value again is no change.
    ASSERT_TRUE(QFile::remove(path("common_data.json")));
    common.setCommonData(CommonData::VESSEL_LAST_LAT, 59.5);
    ticked.clear();
    ASSERT_TRUE(ticked.wait(testsupport::scaled(3000)));
    EXPECT_FALSE(QFileInfo::exists(path("common_data.json")));
}

TEST_F(SettingsKinds, CommonDataKeepsItsFileAndTriesAgainWhenASaveFails)
{
    CommonData common(dir());
    ASSERT_TRUE(common.loadCommonData());
    const QByteArray before = bytes("common_data.json");

    // A full disk at the first save: the old file stays, the failure is logged, the change is
    // kept in memory and written by the next save.
    common.writer().setFault(korvel::ecs::AtomicWriter::failAt(korvel::ecs::AtomicWriter::Step::Write, 0, 1));
    common.setCommonData(CommonData::ACTIVATED_ROUTE_ID, "r1");
    common.saveCommonData();
    EXPECT_TRUE(logged("Failed to save commonData", 4));
    EXPECT_EQ(bytes("common_data.json"), before);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here.
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"common_data.json"});

    // No value is set again in between: the failed save must not have marked the change as
    // written.
    common.saveCommonData();
    EXPECT_EQ(json("common_data.json").value("ACTIVATED_ROUTE_ID").toString(), "r1");
}

// --- Grounding check

TEST_F(SettingsKinds, GroundingCheckSummaryFlags)
{
    {
        // This first object also puts the default file in place, which the test then edits. Both
        // summaries start as false and the defaults leave them false, so there is no change to
        // signal.
        GroundingCheckSettings defaults(dir());
        QSignalSpy special(&defaults, &GroundingCheckSettings::specalAreasFullCheckChanged);
        QSignalSpy user(&defaults, &GroundingCheckSettings::userAreaFullCheckChanged);
        ASSERT_TRUE(defaults.loadSettings());
        EXPECT_FALSE(defaults.specalAreasFullCheck());
        EXPECT_FALSE(defaults.userAreaFullCheck());
        EXPECT_EQ(special.count() + user.count(), 0);
    }
    // The defaults leave both summaries off; with these six switches on as well, both turn true on
    // the next load.
    QVariantMap file = json("groundingCheck.json");
    for (const char* k :
         {"FILTER_PARTICULARLY_SENSITIVE_SEA_AREA", "FILTER_SUBMARINE_TRANSIT_LANE", "FILTER_INFORMATION_AREAS",
          "FILTER_PROTECTED_AREAS", "FILTER_SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES", "FILTER_MISCELLANEOUS"})
        file.insert(k, true);
    writeJson("groundingCheck.json", file);

    GroundingCheckSettings gc(dir());
    // One list for both signals, because two separate spies would show that each came but not
    // which came first.
    QList<QString> order;
    QObject::connect(&gc, &GroundingCheckSettings::specalAreasFullCheckChanged, [&](bool) { order << "special"; });
    QObject::connect(&gc, &GroundingCheckSettings::userAreaFullCheckChanged, [&](bool) { order << "user"; });
    ASSERT_TRUE(gc.loadSettings());
    EXPECT_EQ(order, (QList<QString>{"special", "user"}));
    EXPECT_TRUE(gc.specalAreasFullCheck());
    EXPECT_TRUE(gc.userAreaFullCheck());

    // Setting a switch does not recompute; the calculation does, once.
    order.clear();
    gc.setSetting(GroundingCheckSettings::FILTER_CAUTION_AREA, false);
    EXPECT_TRUE(gc.specalAreasFullCheck());
    // One switch turned off is enough to bring its summary down. The first call changes "special"
    // and signals it, the second finds nothing to change. "user" does not depend on this switch
    // and stays true.
    gc.calcSpecialAndUserAreasChecked();
    gc.calcSpecialAndUserAreasChecked();
    EXPECT_EQ(order, QList<QString>{"special"});
    EXPECT_FALSE(gc.specalAreasFullCheck());
}

TEST_F(SettingsKinds, GroundingCheckMissingSwitchCountsAsOffAndIsInserted)
{
    GroundingCheckSettings gc(dir());  // never loaded
    // Raised by hand, so that the calculation has something to bring down; from false, a missing
    // switch that was simply ignored would look the same.
    gc.setUserAreaFullCheck(true);
    gc.calcSpecialAndUserAreasChecked();
    EXPECT_FALSE(gc.userAreaFullCheck());
    gc.saveSettings();
    // Both checks are needed: value() of an absent member gives an invalid QVariant, which is null
    // as well. Only contains() shows that the calculation put the switch into the map, and that
    // the save wrote it as a JSON null and not as false.
    EXPECT_TRUE(json("groundingCheck.json").contains("FILTER_INFORMATION_AREAS"));
    EXPECT_TRUE(json("groundingCheck.json").value("FILTER_INFORMATION_AREAS").isNull());
}

// --- Engine-facing settings

class EngineSettings : public settingstest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        App::GetInstance()->setSdkManager(m_sdk);
    }
    void TearDown() override
    {
        // App outlives the test, so a manager left in it would be seen by the next one. The sensor
        // manager is cleared here too, which spares the derived fixture a TearDown of its own.
        App::GetInstance()->setSdkManager({});
        App::GetInstance()->setSensorManager({});
        SettingsFixture::TearDown();
    }
    std::vector<sim::JournalEntry> calls(const char* op) const { return m_sdk->journal().entries(op); }

    std::shared_ptr<sim::FakeSdkManager> m_sdk = std::make_shared<sim::FakeSdkManager>();
};

TEST_F(EngineSettings, EcsPassesLanguageOverlayColourAndUserObjects)
{
    EcsSettings ecs(dir());
    ASSERT_TRUE(ecs.loadSettings());
    ASSERT_EQ(calls("ISdkManager::setLanguage").size(), 1u);
    EXPECT_EQ(m_sdk->language(), "ru-RU");
    ASSERT_EQ(calls("IRadarOverlayManager::setParameter").size(), 1u);
    // The whole argument list is compared, so the type and order of the arguments count, not just
    // that a call was made.
    EXPECT_EQ(calls("IRadarOverlayManager::setParameter")[0].args, (QVariantList{-1, 1028, QVariant(0.0)}));
    ASSERT_EQ(calls("IUserObjectsManager::setUserChartObjectsVisible").size(), 1u);

    ecs.setSetting(EcsSettings::SYSTEM_LANGUAGE, "ru-RU");  // unchanged still goes
    EXPECT_EQ(calls("ISdkManager::setLanguage").size(), 2u);
    ecs.setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, false);
    // The load has already made one such call, so the latest entry is the one to look at.
    EXPECT_EQ(calls("IUserObjectsManager::setUserChartObjectsVisible").back().args, QVariantList{false});

    // The engine can be missing at two levels, each with its own error line: first the SDK is
    // there without a user objects manager, then there is no SDK at all. In the second case the
    // handler also reports failure through its return value.
    m_sdk->setUserObjectsManagerPresent(false);
    ecs.setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, true);
    EXPECT_TRUE(logged("user objects is nullptr", 4));
    App::GetInstance()->setSdkManager({});
    ecs.setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, true);
    EXPECT_TRUE(logged("sdk is nullptr", 4));
    EXPECT_FALSE(ecs.onEcsSettingChanged(EcsSettings::SYSTEM_LANGUAGE, "en-EN"));
}

// Each of the 20 keys is signalled once on load, but the number of engine calls differs, because a
// key may go to the AIS manager, the ARPA manager, both or neither: 15 + 9 = 24. Loading passes
// the values on without saving them again.
TEST_F(EngineSettings, TargetsFirstLoadPassesEveryEngineKeyInOrder)
{
    TargetsSettings targets(dir());
    QSignalSpy spy(&targets, &TargetsSettings::settingChanged);
    ASSERT_TRUE(targets.loadSettings());
    EXPECT_EQ(spy.count(), 20);
    EXPECT_EQ(m_sdk->journal().size(), 24u);
    EXPECT_EQ(calls("IAisManager::setProperty").size(), 15u);
    EXPECT_EQ(calls("IArpaManager::setProperty").size(), 9u);
    EXPECT_EQ(countLogged("Ais settings saved"), 0);
    const auto all = m_sdk->journal().entries();
    EXPECT_EQ(all.front().args.at(0).toInt(), 0);  // AIS_SHOW first
    EXPECT_EQ(all.back().args.at(0).toInt(), 2064);  // association last
}

TEST_F(EngineSettings, TargetsSaveBeforeTheEngineAndTheOtherListenersHear)
{
    TargetsSettings targets(dir());
    ASSERT_TRUE(targets.loadSettings());
    // Drops the 24 calls made by the load, so that the counts below belong to the one change.
    m_sdk->journal().clear();
    double inFile = 0;
    size_t callsBefore = 0;
    // Looks at the file and the journal from inside the signal, as the state after setSetting()
    // returns would not show the order. This listener is connected last, and by then it must find
    // 1.5 in the file and both engine calls made. Both variables start at 0, so a signal that
    // never comes fails as well.
    QObject::connect(&targets, &TargetsSettings::settingChanged,
                     [&](TargetsSettings::E_TargetsSettings, const QVariant&) {
                         inFile = json("targets.json").value("AIS_CPA").toDouble();
                         callsBefore = m_sdk->journal().size();
                     });
    targets.setSetting(TargetsSettings::AIS_CPA, 1.5);
    EXPECT_EQ(inFile, 1.5);
    EXPECT_EQ(callsBefore, 2u);
    EXPECT_EQ(m_sdk->journal().texts().size(), 2);
    EXPECT_EQ(m_sdk->journal().entries()[0].operation, "IAisManager::setProperty");
    EXPECT_EQ(m_sdk->journal().entries()[0].args, (QVariantList{2014, 1.5}));
    EXPECT_EQ(m_sdk->journal().entries()[1].operation, "IArpaManager::setProperty");
    EXPECT_EQ(m_sdk->journal().entries()[1].args, (QVariantList{2014, 1.5}));
}

TEST_F(EngineSettings, TargetsKeysReachTheirManagers)
{
    struct Case
    {
        TargetsSettings::E_TargetsSettings key;
        QVariant value;
        // The property numbers each manager should receive, in order. An empty list means that
        // manager must not be called: AIS_DANGER_RADIUS goes to both as 2018, AIS_ATON_ALERT to
        // neither.
        QList<int> ais;
        QList<int> arpa;
    };
    const Case cases[] = {
        {TargetsSettings::AIS_DANGER_ALERT, false, {2076}, {}},
        {TargetsSettings::AIS_DANGER_RADIUS, 4.0, {2018}, {2018}},
        {TargetsSettings::ARPA_Show, false, {}, {0}},
        {TargetsSettings::ARPA_TargetsAssociationEnabled, false, {}, {2064}},
        {TargetsSettings::AIS_ATON_ALERT, false, {}, {}},
        {TargetsSettings::AIS_SART_ALERT, false, {}, {}},
        {TargetsSettings::AIS_ATON_SART_ALERT_DISTANCE, 3.0, {}, {}},
    };
    TargetsSettings targets(dir());
    ASSERT_TRUE(targets.loadSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(QMetaEnum::fromType<TargetsSettings::E_TargetsSettings>().valueToKey(c.key));
        m_sdk->journal().clear();
        targets.setSetting(c.key, c.value);
        QList<int> ais, arpa;
        for (const auto& e : calls("IAisManager::setProperty"))
            ais << e.args.at(0).toInt();
        for (const auto& e : calls("IArpaManager::setProperty"))
            arpa << e.args.at(0).toInt();
        EXPECT_EQ(ais, c.ais);
        EXPECT_EQ(arpa, c.arpa);
        // Checked for each key, including those the engine never hears of: being stored does not
        // depend on being passed on.
        EXPECT_EQ(
            json("targets.json").value(QMetaEnum::fromType<TargetsSettings::E_TargetsSettings>().valueToKey(c.key)),
            c.value);
    }

    // The two managers are needed together. AIS_SHOW is a key for the AIS manager, which is still
    // present, yet without the ARPA manager no call is made at all.
    m_sdk->setArpaManagerPresent(false);
    m_sdk->journal().clear();
    targets.setSetting(TargetsSettings::AIS_SHOW, false);
    EXPECT_EQ(m_sdk->journal().size(), 0u);
    EXPECT_TRUE(logged(" Arpa manager is nullptr", 4));
}

// Nothing is loaded, so the map is empty. Looking a key up must leave it so: a lookup that
// inserted would put AIS_CPA into the saved file as null, as the grounding check calculation does
// with its switches.
TEST_F(EngineSettings, TargetsReadsNeverInsert)
{
    TargetsSettings targets(dir());
    EXPECT_FALSE(targets.getSetting(TargetsSettings::AIS_CPA).isValid());
    targets.saveSettings();
    EXPECT_TRUE(json("targets.json").isEmpty());
}

// --- Echo sounder

TEST_F(SettingsKinds, EchoStoresOnlyChangesAndLeavesParameterMapsOut)
{
    EchoSettings echo(dir());
    QSignalSpy spy(&echo, &EchoSettings::settingChanged);
    ASSERT_TRUE(echo.loadSettings());
    // Of the 9 keys, 8 have a default and are signalled. The sounder parameters have none, and
    // that is neither an error to log nor a value to report as restored.
    EXPECT_EQ(spy.count(), EchoSettings::LENGTH - 1);
    for (const auto& args : spy)
        EXPECT_NE(args.at(0).value<EchoSettings::E_EchoSettings>(), EchoSettings::ECHOSOUNDERS_PARAMS);
    EXPECT_TRUE(echo.getRestoredSettings().isEmpty());
    EXPECT_EQ(countLogged("ECHOSOUNDERS_PARAMS"), 0);

    spy.clear();
    echo.setSetting(EchoSettings::ALARMS_DEPTH_CONTROL_DEPTH, 0);  // int 0 equals the stored 0.0
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(countLogged("Echo settings saved"), 0);

    const QVariantMap params{{"e1", QVariantMap{{"ze", 1}, {"sentIndex", 1}}}};
    echo.setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, params);
    // Maps are compared by the values in them, so 1 and 1.0 are equal and the second call is no
    // change. Two calls therefore give one signal and one save.
    echo.setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, QVariantMap{{"e1", QVariantMap{{"ze", 1.0}, {"sentIndex", 1}}}});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(countLogged("Echo settings saved"), 1);

    // A null map in the file is skipped: memory keeps what it had, nothing is restored.
    QVariantMap file = json("echo.json");
    file.insert("ECHOSOUNDERS_PARAMS", QVariant());
    writeJson("echo.json", file);
    spy.clear();
    ASSERT_TRUE(echo.loadSettings());
    EXPECT_EQ(spy.count(), 0);
    // Still the one sounder "e1" set above: a null read from the file must not wipe parameters
    // already in use.
    EXPECT_EQ(echo.getSetting(EchoSettings::ECHOSOUNDERS_PARAMS).toMap().size(), 1);
}

// --- Sensors and VDR

class SensorSettingsTest : public EngineSettings
{
protected:
    void SetUp() override
    {
        EngineSettings::SetUp();
        App::GetInstance()->setSensorManager(m_sensors);
    }
    std::shared_ptr<sim::FakeSensorManager> m_sensors = std::make_shared<sim::FakeSensorManager>();
};

// The shift follows from the number behind the dot in the station name: ECDIS.1 gives 8 and
// ECDIS.2 gives 12. The value 3 set first matches neither, so a shift that was not derived would
// show.
TEST_F(SensorSettingsTest, StationNumberSetsTheVdrStartShift)
{
    SensorSettings sensors(dir());
    ASSERT_TRUE(sensors.loadSettings());
    sensors.setSetting(SensorSettings::VDR_START_SHIFT, 3);

    QStringList events;
    QObject::connect(&sensors, &SensorSettings::settingChanged,
                     [&](SensorSettings::E_SensorSettings key, const QVariant& v) {
                         // Records what the file holds at the moment of each signal. The new name
                         // is announced while the file still has ECDIS.1; by the time the derived
                         // shift is announced, the file already holds ECDIS.2. A listener to the
                         // name must therefore take the value from the signal, not from the file.
                         events << QString("%1=%2 file:%3")
                                       .arg(QMetaEnum::fromType<SensorSettings::E_SensorSettings>().valueToKey(key),
                                            v.toString(), json("sensors.json").value("DEVICE_NAME").toString());
                     });
    sensors.setSetting(SensorSettings::DEVICE_NAME, "ECDIS.2");
    EXPECT_EQ(events, (QStringList{"DEVICE_NAME=ECDIS.2 file:ECDIS.1", "VDR_START_SHIFT=12 file:ECDIS.2"}));
    EXPECT_EQ(json("sensors.json").value("VDR_START_SHIFT").toInt(), 12);

    // Without saving the name, the shift still goes to the file, and the name with it.
    sensors.setSetting(SensorSettings::DEVICE_NAME, "ECDIS.1", false);
    EXPECT_EQ(json("sensors.json").value("VDR_START_SHIFT").toInt(), 8);
    EXPECT_EQ(json("sensors.json").value("DEVICE_NAME").toString(), "ECDIS.1");

    struct Case
    {
        const char* name;
        bool logs;
    };
    // None of these names changes the shift; they differ in whether that is logged. A name with
    // exactly one dot passes quietly, even with a number other than 1 or 2 or with nothing behind
    // the dot. "ECDIS" has no dot and "A.B.1" has two, and both are logged.
    for (const Case& c : {Case{"ECDIS.3", false}, Case{"ECDIS.12", false}, Case{"ECDIS.", false}, Case{"ECDIS", true},
                          Case{"A.B.1", true}}) {
        SCOPED_TRACE(c.name);
        m_logger->clear();
        // Set again before each name to 5, which is neither 8 nor 12, so a shift derived by
        // mistake could not go unnoticed.
        sensors.setSetting(SensorSettings::VDR_START_SHIFT, 5);
        sensors.setSetting(SensorSettings::DEVICE_NAME, c.name);
        EXPECT_EQ(sensors.getSetting(SensorSettings::VDR_START_SHIFT).toInt(), 5);
        EXPECT_EQ(logged("loadDefaultSettingsForEcdis not executed", 3), c.logs);
    }

    // ECDIS.2 gave 12 above; without the sensor manager the same name leaves the shift at 5 and
    // logs an error.
    App::GetInstance()->setSensorManager({});
    sensors.setSetting(SensorSettings::DEVICE_NAME, "ECDIS.2");
    EXPECT_EQ(sensors.getSetting(SensorSettings::VDR_START_SHIFT).toInt(), 5);
    EXPECT_TRUE(logged("sensor manager is nullptr", 4));
}

TEST_F(SensorSettingsTest, LoadCompletesADeviceNameWithoutANumber)
{
    // All six keys are given, so the name is the only thing the load has to complete. The shift of
    // 12 is chosen to differ from the 8 that ECDIS.1 would give if it were derived.
    writeJson("sensors.json", {{"VDR_IMAGE_FORMAT", 1},
                               {"VDR_SFI", "VR0001"},
                               {"VDR_ACTIVE_INTERVAL", 15},
                               {"VDR_START_SHIFT", 12},
                               {"DEVICE_NAME", "ECDIS"},
                               {"LOCATION", "BRIDGE"}});
    SensorSettings sensors(dir());
    QStringList names;
    QObject::connect(&sensors, &SensorSettings::settingChanged,
                     [&](SensorSettings::E_SensorSettings key, const QVariant& v) {
                         if (key == SensorSettings::DEVICE_NAME)
                             names << v.toString();
                     });
    ASSERT_TRUE(sensors.loadSettings());
    // Listeners hear the name twice, first as stored and then completed, so the last signal is the
    // one that counts. The load also writes the completed name back to the file.
    EXPECT_EQ(names, (QStringList{"ECDIS", "ECDIS.1"}));
    EXPECT_EQ(json("sensors.json").value("DEVICE_NAME").toString(), "ECDIS.1");
    EXPECT_EQ(json("sensors.json").value("VDR_START_SHIFT").toInt(), 12);  // not derived on load
}

// With false as the last argument a value is held in memory only, and one saveSettings() at the
// end writes all four together. This works because the station name is not among them: changing
// that can save the file by itself, through the shift.
TEST_F(SensorSettingsTest, PageWritesFourKeysWithOneSave)
{
    SensorSettings sensors(dir());
    ASSERT_TRUE(sensors.loadSettings());
    m_logger->clear();
    sensors.setSetting(SensorSettings::VDR_IMAGE_FORMAT, 1, false);
    sensors.setSetting(SensorSettings::VDR_SFI, "VR0002", false);
    sensors.setSetting(SensorSettings::VDR_ACTIVE_INTERVAL, 10, false);
    sensors.setSetting(SensorSettings::VDR_START_SHIFT, 2, false);
    sensors.saveSettings();
    EXPECT_EQ(countLogged("sensor settings saved"), 1);
    EXPECT_EQ(json("sensors.json").value("VDR_SFI").toString(), "VR0002");
}

// getSetting() is called from another thread while the owner sets and reloads. The reader may see
// only the default 15 or the written 7. Had it caught the map emptied in the middle of a reload,
// the value would be invalid and toInt() would give 0, which counts as bad.
TEST_F(SensorSettingsTest, ReaderThreadWhileTheOwnerWritesAndReloads)
{
    SensorSettings sensors(dir());
    ASSERT_TRUE(sensors.loadSettings());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // A joined std::thread: the checker sees the join, not Qt's wait.
    std::thread reader([&] {
        while (!stop) {
            const int interval = sensors.getSetting(SensorSettings::VDR_ACTIVE_INTERVAL).toInt();
            if (interval != 15 && interval != 7)
                ++bad;
        }
    });
    // Kept in a variable and checked after the join. An ASSERT inside the loop would return from
    // the test with the thread still running, and destroying a joinable std::thread ends the whole
    // program.
    bool loaded = true;
    for (int i = 0; i < 50 && loaded; ++i) {
        // Even rounds save the value and odd rounds only set it, so the reader meets reloads both
        // with and without a write to the file just before.
        sensors.setSetting(SensorSettings::VDR_ACTIVE_INTERVAL, 7, i % 2 == 0);
        loaded = sensors.loadSettings();
    }
    stop = true;
    reader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
