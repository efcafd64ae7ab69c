// The key-store pattern, exercised on the application settings.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "SettingsFixture.h"
#include "common/TestSupport.h"
#include "settings/EcsSettings.h"
#include "settings/SettingsStore.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::SettingsStore;
using korvel::ecs::settings::VesselSettings;

namespace {

class EcsPattern : public settingstest::SettingsFixture
{
protected:
    using Spy = QSignalSpy;
    static EcsSettings::E_EcsSettings key(const QList<QVariant>& args)
    {
        return args.at(0).value<EcsSettings::E_EcsSettings>();
    }
    int saves() const { return countLogged("Application settings saved"); }
};

TEST_F(EcsPattern, FirstLoadCopiesTheDefaultsAndAnnouncesEveryKeyInOrder)
{
    EcsSettings ecs(dir());
    Spy spy(&ecs, &EcsSettings::settingChanged);
    ASSERT_TRUE(ecs.loadSettings());

    ASSERT_EQ(spy.count(), EcsSettings::LENGTH);
    for (int k = 0; k < EcsSettings::LENGTH; ++k)
        EXPECT_EQ(key(spy.at(k)), k);
    EXPECT_TRUE(ecs.getRestoredSettings().isEmpty());
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(logged("Application Settings not found. Copy from resources: "
                       ":/Varuvo/defaults_settings/ecs.json to:" +
                           path("ecs.json").toStdString(),
                       2));
    EXPECT_TRUE(logged("Ecs settings created from resources", 2));

    // The non-key members of the defaults stay in the copy until the first save.
    EXPECT_TRUE(json("ecs.json").contains("OPENED_OVERVIEW_WIDGET_INDEX"));
    EXPECT_TRUE(json("ecs.json").contains("EVENT_MARKS_SHOW_PERMANENT_MARKS"));
    EXPECT_TRUE(QFileInfo(path("ecs.json")).permissions() & QFileDevice::WriteOwner);
    ecs.saveSettings();
    EXPECT_FALSE(json("ecs.json").contains("OPENED_OVERVIEW_WIDGET_INDEX"));
    // Every key, and the names of those it holds.
    EXPECT_EQ(json("ecs.json").size(), EcsSettings::LENGTH + 1);
    EXPECT_EQ(json("ecs.json").value(korvel::ecs::settings::kKeysMember).toStringList().size(), EcsSettings::LENGTH);

    EXPECT_EQ(ecs.getSetting(EcsSettings::SYSTEM_LANGUAGE).toString(), "ru-RU");
    const auto rows = ecs.getSetting(EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE).toList();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[7].toMap().value("navigationRole").toInt(), 7);
    EXPECT_EQ(rows[7].toMap().value("index").toInt(), 7);
}

// A missing key takes its default, told until set as the officer's value is lost; a null where
// the key's type is known is a value no page would store: refused, the default in force all the
// same.
TEST_F(EcsPattern, MissingKeysAreRestoredANullIsRefusedBothAnnouncedAndWritten)
{
    {
        EcsSettings seed(dir());
        ASSERT_TRUE(seed.loadSettings());
    }
    QVariantMap file = json("ecs.json");
    file.remove("UNITS_DEPTH");
    file.insert("MOTION_MODE", QVariant());  // JSON null
    file.insert("SYSTEM_LANGUAGE", "en-EN");
    writeJson("ecs.json", file);

    EcsSettings ecs(dir());
    Spy spy(&ecs, &EcsSettings::settingChanged);
    ASSERT_TRUE(ecs.loadSettings());
    EXPECT_EQ(ecs.getRestoredSettings(), QStringList{"UNITS_DEPTH"});
    QStringList told;
    for (const auto& r : ecs.store().refusals())
        told << r.key;
    EXPECT_EQ(told, (QStringList{"MOTION_MODE", "UNITS_DEPTH"}));
    EXPECT_EQ(spy.count(), EcsSettings::LENGTH);
    EXPECT_TRUE(logged("setting is null or not existing: UNITS_DEPTH", 0));
    EXPECT_TRUE(logged("MOTION_MODE null refused", 3));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(json("ecs.json").value("MOTION_MODE").toInt(), 0);
    EXPECT_EQ(json("ecs.json").value("UNITS_DEPTH").toInt(), 0);
    EXPECT_EQ(json("ecs.json").value("SYSTEM_LANGUAGE").toString(), "en-EN");

    // Unchanged file: only the restored keys are announced again (the list is never cleared);
    // both stand, told from the file, until each is set.
    spy.clear();
    ASSERT_TRUE(ecs.loadSettings());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ecs.getRestoredSettings().size(), 1);
    ASSERT_EQ(ecs.store().refusals().size(), 2);
    for (const auto& r : ecs.store().refusals())
        EXPECT_TRUE(r.earlier) << r.key.toStdString();
}

TEST_F(EcsPattern, BadFilesGiveTheDefaultsAndAreKeptAside)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        bool keptAside;
    };
    const Case cases[] = {
        {"not json", "{\"UNITS_DEPTH\": 1,", true},
        {"array on top", "[1, 2]", true},
        {"cut by a NUL", QByteArray("{\"UNITS_DEPTH\": 1}\0garbage", 26), false},
        {"only NULs", QByteArray(64, '\0'), true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString d = tmp.path() + "/";
        QFile f(d + "ecs.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        m_logger->clear();

        EcsSettings ecs(d);
        ASSERT_TRUE(ecs.loadSettings());
        const bool nulCut = QByteArray(c.name) == "cut by a NUL";
        EXPECT_EQ(ecs.getRestoredSettings().size(), nulCut ? EcsSettings::LENGTH - 1 : EcsSettings::LENGTH);
        EXPECT_EQ(ecs.getSetting(EcsSettings::UNITS_DEPTH).toInt(), nulCut ? 1 : 0);
        QFile rewritten(d + "ecs.json");
        ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(rewritten.readAll()).isObject());

        const QStringList aside = QDir(d).entryList({"ecs.json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0);
        if (c.keptAside) {
            QFile kept(d + aside[0]);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.content);
            EXPECT_TRUE(logged("unreadable settings file kept as", 4));
        }
    }
}

TEST_F(EcsPattern, KeyMissingFromTheDefaultsTooIsAnnouncedEmptyAndWrittenAsNull)
{
    QFile resource(":/Varuvo/defaults_settings/ecs.json");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    QVariantMap defaults = QJsonDocument::fromJson(resource.readAll()).object().toVariantMap();
    defaults.remove("UNITS_DEPTH");
    writeJson("defaults.json", defaults);
    writeJson("ecs.json", defaults);

    const korvel::ecs::settings::StoreTexts texts{"missing",
                                                  0,
                                                  "created",
                                                  0,
                                                  "copy failed",
                                                  "open failed",
                                                  "defaults unreadable",
                                                  "open for save failed",
                                                  "save failed",
                                                  "saved",
                                                  "path: "};
    const QMetaEnum keys = QMetaEnum::fromType<EcsSettings::E_EcsSettings>();
    QMap<int, QVariant> reported;
    const auto report = [&](int key, const QVariant& value) { reported.insert(key, value); };

    SettingsStore store(dir(), "ecs.json", QString(), path("defaults.json"), texts);
    QVariantMap file;
    store.readFile(file);
    store.loadKeys(keys, EcsSettings::LENGTH, file, SettingsStore::LoadMode::Announce, report);
    EXPECT_EQ(reported.size(), EcsSettings::LENGTH);
    EXPECT_TRUE(reported.contains(EcsSettings::UNITS_DEPTH));
    EXPECT_FALSE(reported.value(EcsSettings::UNITS_DEPTH).isValid());
    EXPECT_TRUE(logged("default setting error: UNITS_DEPTH", 4));
    EXPECT_TRUE(store.restored().isEmpty());
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(json("ecs.json").value("UNITS_DEPTH").isNull());
    EXPECT_TRUE(json("ecs.json").contains("UNITS_DEPTH"));

    // Without a readable default file every missing key counts as not found.
    SettingsStore noDefaults(dir(), "ecs.json", QString(), path("absent.json"), texts);
    noDefaults.readFile(file);
    reported.clear();
    noDefaults.loadKeys(keys, EcsSettings::LENGTH, file, SettingsStore::LoadMode::StoreOnly, report);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(logged("defaults unreadable", 4));
    EXPECT_FALSE(noDefaults.values().contains("UNITS_DEPTH"));  // nothing inserted in this mode
}

// Whatever stands in the way of the file, the object starts on its defaults (held in memory
// when no file can be written) and reports every key as restored; what was in the way is kept.
TEST_F(EcsPattern, UnreadableEntriesFallBackToTheDefaults)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& directory)> prepare;
        bool fileAfter;  // a fresh copy of the defaults was written
        bool keptAside;  // what stood there was moved to "ecs.json.corrupt-*"
        const char* line;  // logged at severity 4
    };
    const Case cases[] = {
        {"a directory", [](const QString& d) { QDir().mkpath(d + "ecs.json/inner"); }, true, true,
         "unreadable settings file kept as"},
        {"a dangling link", [](const QString& d) { QFile::link(d + "nowhere/x.json", d + "ecs.json"); }, true, true,
         "unreadable settings file kept as"},
        {"a link loop", [](const QString& d) { QFile::link(d + "ecs.json", d + "ecs.json"); }, true, true,
         "unreadable settings file kept as"},
        {"no directory to write in", [](const QString& d) { QDir(d).removeRecursively(); }, false, false,
         "Cannot create ecs settings from resources"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString d = tmp.path() + "/config/";
        ASSERT_TRUE(QDir().mkpath(d));
        c.prepare(d);
        m_logger->clear();

        EcsSettings ecs(d);
        QSignalSpy spy(&ecs, &EcsSettings::settingChanged);
        ASSERT_TRUE(ecs.loadSettings());
        EXPECT_TRUE(logged(c.line, 4));
        EXPECT_EQ(ecs.getRestoredSettings().size(), EcsSettings::LENGTH);
        EXPECT_EQ(spy.count(), EcsSettings::LENGTH);
        EXPECT_EQ(ecs.getSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK).toDouble(), 0.5);
        EXPECT_EQ(QFileInfo(d + "ecs.json").isFile(), c.fileAfter);
        if (c.fileAfter) {
            QFile rewritten(d + "ecs.json");
            ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
            const QJsonObject saved = QJsonDocument::fromJson(rewritten.readAll()).object();
            // Every key, the names of those it holds, and the record that tells the defaults in
            // force until they are set.
            EXPECT_EQ(saved.size(), EcsSettings::LENGTH + 2);
            EXPECT_FALSE(saved.value(korvel::ecs::settings::kRefusedMember).toArray().isEmpty());
            EXPECT_EQ(saved.value("SYSTEM_DISPLAY_BRIGHT_DUSK").toDouble(), 0.5);
        }
        EXPECT_EQ(QDir(d).entryList({"ecs.json.corrupt-*"}, QDir::AllEntries | QDir::System).size(),
                  c.keptAside ? 1 : 0);
    }

    // A full disk at the first start: the defaults stay in memory, and the next save tries again.
    EcsSettings full(dir());
    // The copy of the defaults and the save of the restored keys both fail.
    full.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write, 0, 2));
    ASSERT_TRUE(full.loadSettings());
    EXPECT_FALSE(QFileInfo::exists(path("ecs.json")));
    EXPECT_EQ(full.getSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK).toDouble(), 0.5);
    full.setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK, 0.7, true);
    EXPECT_EQ(json("ecs.json").value("SYSTEM_DISPLAY_BRIGHT_DUSK").toDouble(), 0.7);
}

// A process killed inside a commit leaves the writer's temporary file beside the settings file;
// the next load removes it, and only it.
TEST_F(EcsPattern, StaleTemporaryFilesAreRemovedAtLoad)
{
    EcsSettings first(dir());
    ASSERT_TRUE(first.loadSettings());
    for (const char* name : {".ecs.json.AbCdEf", "ecs.json.q1W2e3", "ecs.json.corrupt-20240101-000000-000",
                             "ecs.json.bak", "ecs.json.Ab", "other.json.AbCdEf", ".other.json.AbCdEf"})
        writeJson(name, {});
    EcsSettings again(dir());
    ASSERT_TRUE(again.loadSettings());
    EXPECT_EQ(QDir(dir()).entryList({"*ecs.json*", "*other*"}, QDir::Files | QDir::Hidden, QDir::Name).join(", "),
              ".other.json.AbCdEf, ecs.json, ecs.json.Ab, ecs.json.bak, ecs.json.corrupt-20240101-000000-000, "
              "other.json.AbCdEf");
}

TEST_F(EcsPattern, FailedSaveKeepsThePreviousFile)
{
    EcsSettings ecs(dir());
    ASSERT_TRUE(ecs.loadSettings());
    ecs.setSetting(EcsSettings::UNITS_DEPTH, 1);
    const QByteArray before = bytes("ecs.json");

    // A failure at each step of the write (the commit: as if the process died between
    // writing and replacing) keeps the file, leaves no temporary one and says so.
    const struct
    {
        AtomicWriter::Step step;
        const char* line;
    } steps[] = {
        {AtomicWriter::Step::Open, "Failed to open file to save Ecs Settings"},
        {AtomicWriter::Step::Write, "Failed to save Ecs Settings"},
        {AtomicWriter::Step::Commit, "Failed to save Ecs Settings"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.step));
        m_logger->clear();
        ecs.writer().setFault(AtomicWriter::failAt(s.step, 0, 1));
        ecs.setSetting(EcsSettings::UNITS_DEPTH, 0);
        EXPECT_TRUE(logged(s.line, 4));
        EXPECT_EQ(bytes("ecs.json"), before);
        EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ecs.json"});
        ecs.setSetting(EcsSettings::UNITS_DEPTH, 1);  // the fault is spent: this one is written
        EXPECT_EQ(bytes("ecs.json"), before);
    }

    // The file's place taken by a directory: nothing to open, memory keeps the value.
    ASSERT_TRUE(QFile::remove(path("ecs.json")));
    ASSERT_TRUE(QDir().mkpath(path("ecs.json")));
    ecs.setSetting(EcsSettings::UNITS_DEPTH, 1);
    EXPECT_TRUE(logged("Failed to open file to save Ecs Settings", 4));
    EXPECT_EQ(ecs.getSetting(EcsSettings::UNITS_DEPTH).toInt(), 1);
}

TEST_F(EcsPattern, SetSettingAnnouncesEveryCallAndHonoursTheSaveFlag)
{
    EcsSettings ecs(dir());
    ASSERT_TRUE(ecs.loadSettings());
    QSignalSpy spy(&ecs, &EcsSettings::settingChanged);

    ecs.setSetting(EcsSettings::UNITS_DEPTH, 0);  // same value
    ecs.setSetting(EcsSettings::UNITS_DEPTH, 0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(saves(), 2);

    ecs.setSetting(EcsSettings::UNITS_WIND_SPEED, 2, false);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(json("ecs.json").value("UNITS_WIND_SPEED").toInt(), 1);

    // A reload brings the file's value back, announced as a change.
    spy.clear();
    ASSERT_TRUE(ecs.loadSettings());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(key(spy.at(0)), EcsSettings::UNITS_WIND_SPEED);
    EXPECT_EQ(ecs.getSetting(EcsSettings::UNITS_WIND_SPEED).toInt(), 1);
}

TEST_F(EcsPattern, WaterLevelMarksItselfInitialized)
{
    EcsSettings ecs(dir());
    ASSERT_TRUE(ecs.loadSettings());
    QSignalSpy spy(&ecs, &EcsSettings::settingChanged);
    ecs.setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, 1.5);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(key(spy.at(0)), EcsSettings::WATER_LEVEL_IS_INITIALIZED);
    EXPECT_EQ(spy.at(0).at(1), QVariant(true));
    EXPECT_EQ(key(spy.at(1)), EcsSettings::EXCEEDING_WATER_LEVEL);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(json("ecs.json").value("WATER_LEVEL_IS_INITIALIZED"), QVariant(true));
    EXPECT_EQ(json("ecs.json").value("EXCEEDING_WATER_LEVEL").toDouble(), 1.5);

    // Without saving, a reload brings back both the flag and the duration.
    ecs.setSetting(EcsSettings::WATER_LEVEL_DURATION, 30, false);
    spy.clear();
    ASSERT_TRUE(ecs.loadSettings());
    EXPECT_EQ(spy.count(), 1);  // the flag was already true in the file
    EXPECT_EQ(ecs.getSetting(EcsSettings::WATER_LEVEL_DURATION).toInt(), 60);
}

TEST_F(EcsPattern, ConfigDirPathNeedsAnExistingDirectory)
{
    EcsSettings ecs(dir());
    EXPECT_FALSE(ecs.setConfigDirPath(path("nope")));
    EXPECT_TRUE(logged("no such settings dir: " + path("nope").toStdString(), 4));
    ASSERT_TRUE(QDir().mkpath(path("other")));
    EXPECT_TRUE(ecs.setConfigDirPath(path("other")));
    EXPECT_TRUE(logged("ecs current file path: " + path("other/ecs.json").toStdString(), 1));
    ASSERT_TRUE(ecs.loadSettings());
    EXPECT_TRUE(QFileInfo::exists(path("other/ecs.json")));
    EXPECT_FALSE(QFileInfo::exists(path("ecs.json")));
}

TEST_F(EcsPattern, ReadsInsertOnlyOnTheOwnerThread)
{
    VesselSettings vessel(dir());
    QVariant fromWorker = 1;
    // A plain thread: its join orders the read before the check, for the thread checker too.
    std::thread([&] { fromWorker = vessel.getSetting(VesselSettings::MAX_DRIFT_ANGLE); }).join();
    EXPECT_FALSE(fromWorker.isValid());
    vessel.saveSettings();
    EXPECT_TRUE(json("vessel.json").isEmpty());

    // On the owner thread a never-loaded key reads empty and is then written as null.
    EXPECT_FALSE(vessel.getSetting(VesselSettings::MAX_DRIFT_ANGLE).isValid());
    vessel.saveSettings();
    EXPECT_TRUE(json("vessel.json").contains("MAX_DRIFT_ANGLE"));
    EXPECT_TRUE(json("vessel.json").value("MAX_DRIFT_ANGLE").isNull());
}

TEST_F(EcsPattern, VesselDimensionsMarkTheVesselInitializedOnce)
{
    VesselSettings vessel(dir());
    ASSERT_TRUE(vessel.loadSettings());
    QSignalSpy spy(&vessel, &VesselSettings::settingChanged);

    vessel.setSetting(VesselSettings::BARGE_LENGTH, 40);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(vessel.getSetting(VesselSettings::VESSEL_IS_INITIALIZED).toBool());

    spy.clear();
    vessel.setSetting(VesselSettings::VESSEL_CCRP_A, 12);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<VesselSettings::E_VesselSettings>(), VesselSettings::VESSEL_IS_INITIALIZED);
    EXPECT_EQ(countLogged("Vessel settings saved"), 2);
    EXPECT_EQ(json("vessel.json").value("VESSEL_IS_INITIALIZED"), QVariant(true));
    EXPECT_EQ(json("vessel.json").value("VESSEL_CCRP_A").toInt(), 12);

    spy.clear();
    vessel.setSetting(VesselSettings::VESSEL_CCRP_A, 13);
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
