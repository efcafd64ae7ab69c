// Settings files the store cannot take: far too large, no regular file, no text it can read. Each
// is kept aside unread, the defaults come in, and the officer is told at every start until the
// values are set or confirmed on their page, as for a refused value; a settings set carries only
// the settings files, each read within a settings file's bound; the refusal record takes its own
// text back and holds at most one entry per setting.
#include <QJsonArray>

#include "StoreFixture.h"
#include "common/HostileFiles.h"
#include "settings/EchoSettings.h"
#include "settings/SettingsStore.h"

ECS_STARTS_THREADS;

using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::SettingsStore;
using korvel::ecs::settings::VesselSettings;
using storetest::Settings;
using testsupport::Hostile;

namespace {

class ReplacedFiles : public storetest::StoreFixture
{
protected:
    Settings& start()
    {
        Settings& s = open();
        EXPECT_TRUE(s.chartSettings()->loadSettings());
        return s;
    }
    static QStringList refusedPaths(const SettingsStore& store)
    {
        QStringList paths;
        for (const SettingsStore::Refusal& r : store.refusals())
            paths << r.path.join('/');
        return paths;
    }
    QStringList entries(const QString& dir) const
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QVariantList record(const QString& file)
    {
        return json(current() + file).value(korvel::ecs::settings::kRefusedMember).toList();
    }
};

// chart.json with the safety depth and contour the officer set, then damaged: each way is kept
// aside, the defaults are in force and told at this start and the next, until set or confirmed.
TEST_F(ReplacedFiles, AFileTheStoreCannotTakeIsToldAtEveryStartUntilItsValuesAreSet)
{
    struct Case
    {
        const char* what;
        std::function<bool(const QString& path)> damage;
    };
    const auto rewrite = [this](const QString& path, const std::function<QByteArray(QByteArray)>& change) {
        write(path, change(bytes(path)));
        return true;
    };
    const Case cases[] = {
        {"one byte that is not UTF-8",
         [&](const QString& p) {
             return rewrite(p, [](QByteArray b) {
                 return b.replace("\"Standard\"", "\"Stand\xff"
                                                  "ard\"");
             });
         }},
        {"a sound object followed by 2 MiB of blanks",
         [&](const QString& p) { return rewrite(p, [](QByteArray b) { return b + QByteArray(2 << 20, ' '); }); }},
        {"a text value of 2 MiB",
         [&](const QString& p) {
             return rewrite(
                 p, [](QByteArray b) { return b.replace("\"Standard\"", "\"" + QByteArray(2 << 20, 'S') + "\""); });
         }},
        {"a file of 1 GiB", [](const QString& p) { return plantHostile(p, Hostile::TooLarge); }},
        {"a named pipe", [](const QString& p) { return plantHostile(p, Hostile::Pipe); }},
        {"a link to an endless device", [](const QString& p) { return plantHostile(p, Hostile::EndlessDevice); }},
        {"a directory", [](const QString& p) { return plantHostile(p, Hostile::Directory); }},
        {"a link to itself", [](const QString& p) { return plantHostile(p, Hostile::LoopingLink); }},
    };
    testsupport::PipeWatch pipes;
    const QString chart = current() + "chart.json";
    pipes.watch(chart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_tmp.path() + "/config").removeRecursively();
        ASSERT_TRUE(QDir(m_tmp.path()).mkdir("config"));
        Settings& first = start();
        first.chartSettings()->setSetting(ChartSettings::SAFETY_DEPTH, 12.0);
        first.chartSettings()->setSetting(ChartSettings::SAFETY_CONTOUR, 12.0);
        first.chartSettings()->setSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET, "Standard");
        ASSERT_TRUE(bytes(chart).contains("\"Standard\""));
        ASSERT_TRUE(c.damage(chart));

        // This start: kept aside unread, the defaults in force, told.
        SettingsStore& now = start().chartSettings()->store();
        EXPECT_TRUE(QFileInfo(chart).isFile() && !QFileInfo(chart).isSymLink());
        EXPECT_EQ(QDir(current()).entryList({"chart.json.corrupt-*"}, QDir::AllEntries | QDir::System).size(), 1)
            << entries(current()).join(' ').toStdString();
        EXPECT_EQ(m_settings->chartSettings()->getSetting(ChartSettings::SAFETY_DEPTH).toDouble(), 30.0);
        EXPECT_TRUE(refusedPaths(now).contains("SAFETY_DEPTH")) << refusedPaths(now).join(' ').toStdString();
        EXPECT_TRUE(refusedPaths(now).contains("SAFETY_CONTOUR"));
        // The next start too, from the record the file now holds.
        SettingsStore& next = start().chartSettings()->store();
        EXPECT_TRUE(refusedPaths(next).contains("SAFETY_DEPTH")) << refusedPaths(next).join(' ').toStdString();
        for (const SettingsStore::Refusal& r : next.refusals())
            EXPECT_TRUE(r.earlier);
        // The officer sets the safety values and confirms the rest on their pages.
        m_settings->chartSettings()->setSetting(ChartSettings::SAFETY_DEPTH, 12.0);
        m_settings->chartSettings()->setSetting(ChartSettings::SAFETY_CONTOUR, 12.0);
        EXPECT_FALSE(refusedPaths(next).contains("SAFETY_DEPTH"));
        for (const SettingsStore::Refusal& r : next.refusals())
            m_settings->chartSettings()->confirm(
                korvel::ecs::settings::keysOf<ChartSettings::E_ChartSettings>().keyToValue(qPrintable(r.key)));
        EXPECT_EQ(refusedPaths(start().chartSettings()->store()).join(' ').toStdString(), "");
        EXPECT_TRUE(record("chart.json").isEmpty());
        EXPECT_EQ(m_settings->chartSettings()->getSetting(ChartSettings::SAFETY_DEPTH).toDouble(), 12.0);
    }
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened to be read";
}

// Every key of every settings file, lost with its file (cut short by a power cut) or gone from a
// file that stood: each is told by its rule (until set on its page, until set or seen, or handed
// to the owner that takes it up again) or, window state and what nothing reads, not at all. A key
// the file's writer did not know yet (added by an update since) was never the officer's; a file
// written before the record of its keys existed may have held any.
TEST_F(ReplacedFiles, EachKeyLostIsToldByItsRule)
{
    using namespace korvel::ecs::settings;
    struct File
    {
        const char* name;
        SettingsStore& (*store)(Settings&);
        const SettingRules& (*rules)();
    };
    const File files[] = {
        {"ecs.json", [](Settings& s) -> SettingsStore& { return s.ecsSettings()->store(); }, ecsRules},
        {"chart.json", [](Settings& s) -> SettingsStore& { return s.chartSettings()->store(); }, chartRules},
        {"vessel.json", [](Settings& s) -> SettingsStore& { return s.vesselSettings()->store(); }, vesselRules},
        {"groundingCheck.json", [](Settings& s) -> SettingsStore& { return s.groundingCheckSettings()->store(); },
         groundingCheckRules},
        {"targets.json", [](Settings& s) -> SettingsStore& { return s.targetsSettings()->store(); }, targetsRules},
        {"echo.json", [](Settings& s) -> SettingsStore& { return s.echoSettings()->store(); }, echoRules},
        {"sensors.json", [](Settings& s) -> SettingsStore& { return s.sensorSettings()->store(); }, sensorRules},
        {"common_data.json", [](Settings& s) -> SettingsStore& { return s.commonData()->store(); }, commonDataRules},
    };
    struct Damage
    {
        const char* what;
        // The file's new bytes from the sound file's object.
        std::function<QByteArray(QJsonObject sound, const QByteArray& bytes)> damage;
        bool lost;  // the officer's values are lost: each key told by its rule
        bool recorded;  // the file names the keys it held
    };
    // Absent until first written: a file that does not name its keys may never have held it.
    const QStringList absentUntilWritten{"ECHOSOUNDERS_PARAMS"};
    const auto withoutKeys = [](QJsonObject sound, const SettingRules& rules) {
        for (const QString& name : rules.names())
            sound.remove(name);
        return sound;
    };
    for (const File& f : files) {
        const SettingRules& rules = f.rules();
        const Damage damages[] = {
            {"cut in half", [](QJsonObject, const QByteArray& b) { return b.left(b.size() / 2); }, true, true},
            {"every key gone",
             [&](QJsonObject sound, const QByteArray&) { return QJsonDocument(withoutKeys(sound, rules)).toJson(); },
             true, true},
            {"every key gone, written before the record of its keys",
             [&](QJsonObject sound, const QByteArray&) {
                 QJsonObject old = withoutKeys(sound, rules);
                 old.remove(kKeysMember);
                 return QJsonDocument(old).toJson();
             },
             true, false},
            {"every key new since it was written",
             [&](QJsonObject sound, const QByteArray&) {
                 QJsonObject older = withoutKeys(sound, rules);
                 older.insert(kKeysMember, QJsonArray());
                 return QJsonDocument(older).toJson();
             },
             false, true},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(f.name) + ", " + d.what);
            QDir(m_tmp.path() + "/config").removeRecursively();
            ASSERT_TRUE(QDir(m_tmp.path()).mkdir("config"));
            start();
            const QString path = current() + f.name;
            // The officer's echo sounder set up: every key holds a value.
            m_settings->echoSettings()->setSetting(EchoSettings::ECHOSOUNDERS_PARAMS,
                                                   QVariantMap{{"echo-1", EchoSettings::defaultParameters()}});
            // Written once by the console since: it names its keys.
            ASSERT_TRUE(f.store(*m_settings).save());
            const QByteArray sound = bytes(path);
            ASSERT_TRUE(QJsonDocument::fromJson(sound).object().contains(kKeysMember));
            write(path, d.damage(QJsonDocument::fromJson(sound).object(), sound));

            SettingsStore& store = f.store(start());
            QStringList told;
            for (const SettingsStore::Refusal& r : store.refusals())
                told << r.key;
            QStringList wrong;
            for (int k = 0; k < rules.names().size(); ++k) {
                const QString& name = rules.names()[k];
                const bool tells =
                    d.lost && rules.loss(k) != Loss::Harmless && (d.recorded || !absentUntilWritten.contains(name));
                if (told.contains(name) != tells)
                    wrong << name + (tells ? " untold" : " told");
                else if (rules.loss(k) == Loss::Recovered && tells && !store.standingLoss(name))
                    wrong << name + " not left to its owner";
            }
            EXPECT_EQ(wrong.join(", ").toStdString(), "");
        }
    }
}

// Save as over a folder that holds what a damaged disk and earlier starts left: the set holds the
// settings files and nothing else; a set whose settings file is none is not activated; nothing
// waits on a pipe or reads a device.
TEST_F(ReplacedFiles, ASetHoldsOnlyTheSettingsFilesEachReadWithinItsBound)
{
    Settings& s = start();
    testsupport::PipeWatch pipes;
    const QStringList eight{"chart.json",          "common_data.json", "echo.json",    "ecs.json",
                            "groundingCheck.json", "sensors.json",     "targets.json", "vessel.json"};
    // The officer's display presets stand beside the files, in a folder of their own.
    const auto withPresets = [&eight] {
        QStringList all = QStringList(eight) << "presets";
        all.sort();
        return all;
    };
    ASSERT_EQ(entries(current()), withPresets()) << entries(current()).join(' ').toStdString();
    // Kept aside by earlier starts, stale, unknown.
    ASSERT_TRUE(plantHostile(current() + "chart.json.corrupt-20250101-000000-000", Hostile::EndlessDevice));
    ASSERT_TRUE(plantHostile(current() + "ecs.json.corrupt-20250101-000000-001", Hostile::Pipe));
    pipes.watch(current() + "ecs.json.corrupt-20250101-000000-001");
    ASSERT_TRUE(plantHostile(current() + "vessel.json.refused-20250101-000000-002", Hostile::TooLarge));
    ASSERT_TRUE(plantHostile(current() + "notes", Hostile::Pipe));
    pipes.watch(current() + "notes");
    write(current() + "readme.txt", "left by hand");

    ASSERT_TRUE(s.saveSettings("Bridge"));
    EXPECT_EQ(entries(configs() + "Bridge").join(' ').toStdString(), eight.join(' ').toStdString());
    EXPECT_EQ(bytes(configs() + "Bridge/vessel.json"), bytes(current() + "vessel.json"));
    for (const QString& entry : entries(current())) {
        if (!withPresets().contains(entry)) {
            ASSERT_TRUE(QFile::remove(current() + entry)) << entry.toStdString();
        }
    }

    // A set whose files are no settings files: not activated, the current configuration kept.
    const QString hostile = configs() + "Hostile/";
    ASSERT_TRUE(QDir().mkpath(hostile));
    for (const QString& name : eight)
        QFile::copy(current() + name, hostile + name);
    const struct
    {
        const char* file;
        Hostile kind;
    } broken[] = {{"chart.json", Hostile::EndlessDevice},
                  {"ecs.json", Hostile::Pipe},
                  {"vessel.json", Hostile::TooLarge},
                  {"targets.json", Hostile::Directory}};
    for (const auto& b : broken) {
        SCOPED_TRACE(b.file);
        const QString at = hostile + b.file;
        ASSERT_TRUE(plantHostile(at, b.kind));
        pipes.watch(at);
        const auto before = snapshot(current());
        EXPECT_FALSE(s.loadSettings(QStringLiteral("Hostile")));
        EXPECT_TRUE(snapshot(current()) == before) << "the current configuration changed";
        EXPECT_TRUE(logged("failed to copy config file", 4));
        QFile::remove(at) || QDir(at).removeRecursively();
        for (const QString& entry : entries(hostile))
            if (!eight.contains(entry))
                QFile::remove(hostile + entry) || QDir(hostile + entry).removeRecursively();
        ASSERT_TRUE(QFile::copy(current() + b.file, at));
    }
    // Sound again, with strays beside it: activated, the strays left behind.
    write(hostile + "stray.txt", "x");
    ASSERT_TRUE(plantHostile(hostile + "chart.json.corrupt-20250101-000000-003", Hostile::EndlessDevice));
    ASSERT_TRUE(s.loadSettings(QStringLiteral("Hostile")));
    EXPECT_EQ(entries(current()), withPresets()) << entries(current()).join(' ').toStdString();
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened to be read";
}

// A refused text with a control character: its record holds the text as its own row takes it,
// so that the next start tells it as this one did.
TEST_F(ReplacedFiles, ARefusedTextWithAControlCharacterIsToldAgainAsItWas)
{
    start();
    QJsonObject vessel = QJsonDocument::fromJson(bytes(current() + "vessel.json")).object();
    vessel.insert("SHIP_NAME", QStringLiteral("Ship\x07name\nII"));
    write(current() + "vessel.json", QJsonDocument(vessel).toJson());

    const QList<SettingsStore::Refusal> first = start().vesselSettings()->store().refusals();
    ASSERT_EQ(first.size(), 1);
    EXPECT_FALSE(first[0].stored.isEmpty());
    for (int again = 0; again < 2; ++again) {
        const QList<SettingsStore::Refusal> next = start().vesselSettings()->store().refusals();
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(next[0].stored, first[0].stored);
        EXPECT_EQ(next[0].reason, first[0].reason);
        EXPECT_EQ(next[0].copy, first[0].copy);
    }
}

// A record written by hand with thousands of entries for one setting: one is told, and the file
// keeps one.
TEST_F(ReplacedFiles, AHandMadeRecordHoldsOneEntryPerSetting)
{
    start();
    QJsonObject vessel = QJsonDocument::fromJson(bytes(current() + "vessel.json")).object();
    const QJsonValue draught = vessel.value("VESSEL_DRAUGHT_CURRENT");
    QJsonArray entries;
    for (int i = 0; i < 5000; ++i)
        entries.append(QJsonObject{{"path", QJsonArray{"VESSEL_DRAUGHT_CURRENT"}},
                                   {"stored", QString("\"7,%1\"").arg(i)},
                                   {"reason", "it is no number"},
                                   {"used", draught}});
    vessel.insert(korvel::ecs::settings::kRefusedMember, entries);
    write(current() + "vessel.json", QJsonDocument(vessel).toJson(QJsonDocument::Compact));

    EXPECT_EQ(refusedPaths(start().vesselSettings()->store()).join(' ').toStdString(), "VESSEL_DRAUGHT_CURRENT");
    EXPECT_EQ(record("vessel.json").size(), 1);
    EXPECT_EQ(refusedPaths(start().vesselSettings()->store()).join(' ').toStdString(), "VESSEL_DRAUGHT_CURRENT");
}

}  // namespace
