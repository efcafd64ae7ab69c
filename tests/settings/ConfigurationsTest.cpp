// The aggregator's configuration tree and the named user configurations.
#include <QSignalSpy>

#include "StoreFixture.h"
#include "core/utils/SystemPaths.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::CommonData;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::settings::VesselSettings;
using storetest::Settings;

namespace {

// Both helpers go through m_settings, so open() must have run first. A Settings built on the
// stack, as in some tests, has to be read through its own accessors. The draught serves as the
// probe value: it is set before a save or an activation and read back afterwards.
class Configurations : public storetest::StoreFixture
{
protected:
    void setDraught(double value)
    {
        m_settings->vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, value);
    }
    double draught() const
    {
        return m_settings->vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble();
    }
};

TEST_F(Configurations, FirstStartLaysOutTheTreeAndLoadsSevenObjects)
{
    Settings& s = open();
    for (const QString& dir : {appDir(), current(), appDir() + "users/", appDir() + "users/Default/"})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    // The directory of saved configurations is made by the first save, not at start. Loading
    // before then has an error message of its own, see MissingDirectoriesAreReportedBySignature.
    EXPECT_FALSE(QFileInfo::exists(configs()));
    EXPECT_EQ(s.directories().currentConfigDir, current());
    EXPECT_EQ(s.directories().usersDir, appDir() + "users/");

    // The chart settings wait for the chart window.
    const QStringList files = QDir(current()).entryList(QDir::Files, QDir::Name);
    // The listing is sorted by name and compared as a whole, so an extra file fails the check just
    // as a missing one does.
    EXPECT_EQ(files, (QStringList{"common_data.json", "echo.json", "ecs.json", "groundingCheck.json", "sensors.json",
                                  "targets.json", "vessel.json"}));
    // Nothing saved yet is no fault: an empty list, no error line.
    m_logger->clear();
    EXPECT_TRUE(s.getCurrentUserConfigsList().isEmpty());
    EXPECT_TRUE(m_logger->texts().empty());
    EXPECT_EQ(s.getCurrentUserDir(), appDir() + "users/Default/");

    // QML reaches the objects through the properties.
    EXPECT_EQ(s.property("ECS").value<EcsSettings*>(), s.ecsSettings());
    EXPECT_EQ(s.property("Chart").value<ChartSettings*>(), s.chartSettings());
    EXPECT_EQ(s.property("Common").value<CommonData*>(), s.commonData());
}

// Without a place for its files the module still starts, on the defaults held in memory.
TEST_F(Configurations, MissingRootIsReportedAndTheObjectsRunOnTheirDefaults)
{
    // The root points at a directory that does not exist inside the temporary one. The constructor
    // has to report this and not create it, which the check for "/absent" after the load confirms.
    m_paths.configRoot = (m_tmp.path() + "/absent").toStdString();
    Settings s(m_paths, nullptr, quiet());
    EXPECT_TRUE(logged("failed to create app config dir", 4));
    // Loading still counts as a success: the missing directory is an error in the log, not in the
    // return value.
    EXPECT_TRUE(s.loadSettings());
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + "/absent"));
    EXPECT_TRUE(logged("Cannot create ecs settings from resources", 4));
    EXPECT_DOUBLE_EQ(s.vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 7.0);
    // The restored settings are the keys that fell back to their defaults. Here there was no file
    // to read, so the list cannot be empty.
    EXPECT_FALSE(s.ecsSettings()->getRestoredSettings().isEmpty());
}

// One unreadable file no longer stops the load: it is kept aside, that object starts on its
// defaults, and the objects after it load as usual.
TEST_F(Configurations, AnUnreadableFileDoesNotStopTheLoad)
{
    Settings& first = open();
    // 7.0 differs from the default of 2.0, so finding it again later proves that targets.json was
    // really read.
    first.targetsSettings()->setSetting(TargetsSettings::AIS_CPA, 7.0);
    m_settings.reset();
    ASSERT_TRUE(QFile::remove(current() + "vessel.json"));
    // A directory under the file's name cannot be opened as a file, whatever rights the test runs
    // with. Changed permission bits would not stop a superuser.
    ASSERT_TRUE(QDir(current()).mkdir("vessel.json"));
    Settings s(m_paths, nullptr, quiet());
    EXPECT_TRUE(s.loadSettings());
    EXPECT_TRUE(QFileInfo(current() + "vessel.json").isFile());
    // What was set aside is the directory made above, hence the Dirs filter. The name has a
    // varying tail after "corrupt-", so it is matched by a wildcard.
    EXPECT_EQ(QDir(current()).entryList({"vessel.json.corrupt-*"}, QDir::Dirs).size(), 1);
    // As many restored keys as the object has: the whole vessel object fell back to its defaults,
    // not a part of it.
    EXPECT_EQ(s.vesselSettings()->getRestoredSettings().size(), VesselSettings::LENGTH);
    EXPECT_DOUBLE_EQ(s.targetsSettings()->getSetting(TargetsSettings::AIS_CPA).toDouble(), 7.0);
}

TEST_F(Configurations, SaveActivateAndDeleteRoundTrip)
{
    Settings& s = open();
    setDraught(4.5);
    ASSERT_TRUE(s.saveSettings("Порт_1"));
    EXPECT_TRUE(QFileInfo(configs() + "Порт_1/vessel.json").isFile());
    EXPECT_EQ(s.getCurrentUserConfigsList(), QStringList{"Порт_1"});
    EXPECT_TRUE(s.isConfigExists("Порт_1"));
    // Configuration names are compared with case, for Cyrillic letters too.
    EXPECT_FALSE(s.isConfigExists("порт_1"));

    setDraught(9.0);
    // The spy is attached after the draught went to 9.0, so it counts the signals of the
    // activation alone.
    QSignalSpy changed(s.vesselSettings(), &VesselSettings::settingChanged);
    ASSERT_TRUE(s.loadSettings("Порт_1"));
    EXPECT_DOUBLE_EQ(draught(), 4.5);
    // Only what changed is announced.
    ASSERT_EQ(changed.count(), 1);
    // Between the saved set and the live state just the draught differs, 4.5 against 9.0. One
    // signal carrying that key is therefore the full announcement.
    EXPECT_EQ(changed.at(0).at(0).value<VesselSettings::E_VesselSettings>(), VesselSettings::VESSEL_DRAUGHT_CURRENT);

    // Deleting the active configuration leaves the current settings alone.
    ASSERT_TRUE(s.deleteSettings("Порт_1"));
    EXPECT_FALSE(QFileInfo::exists(configs() + "Порт_1"));
    EXPECT_DOUBLE_EQ(draught(), 4.5);
    // A second delete finds no directory. It returns false and logs an error that starts with the
    // method's full signature.
    EXPECT_FALSE(s.deleteSettings("Порт_1"));
    EXPECT_TRUE(logged("bool korvel::ecs::settings::Settings::deleteSettings(const QString&) no selected config "
                       "directory",
                       4));
}

TEST_F(Configurations, SavingAgainReplacesTheWholeConfiguration)
{
    Settings& s = open();
    ASSERT_TRUE(s.saveSettings("a"));
    // The file is removed behind the object's back. It is then missing from the new set as well,
    // so a save copies the files found on disk and does not have the objects write theirs again.
    ASSERT_TRUE(QFile::remove(current() + "sensors.json"));
    write(configs() + "a/stray.txt", "x");
    // The old set is replaced, not merged into: sensors.json was in the first copy and stray.txt
    // was added to it, and both must be gone.
    ASSERT_TRUE(s.saveSettings("a"));
    EXPECT_FALSE(QFileInfo::exists(configs() + "a/sensors.json"));
    EXPECT_FALSE(QFileInfo::exists(configs() + "a/stray.txt"));
    EXPECT_TRUE(QFileInfo::exists(configs() + "a/vessel.json"));
}

TEST_F(Configurations, ActivatingAConfigurationWithoutAFileRestoresThatObjectsDefaults)
{
    Settings& s = open();
    setDraught(3.0);
    s.targetsSettings()->setSetting(TargetsSettings::AIS_CPA, 7.0);
    ASSERT_TRUE(s.saveSettings("partial"));
    ASSERT_TRUE(QFile::remove(configs() + "partial/targets.json"));
    // With 8.0 live, the 3.0 expected after the load can come from nowhere but the saved set.
    setDraught(8.0);

    m_logger->clear();
    ASSERT_TRUE(s.loadSettings("partial"));
    EXPECT_DOUBLE_EQ(draught(), 3.0);
    // The live value and the saved one were both 7.0, so 2.0 can be nothing but the default. A
    // file missing from the set must not leave the previous current file in use.
    EXPECT_DOUBLE_EQ(s.targetsSettings()->getSetting(TargetsSettings::AIS_CPA).toDouble(), 2.0);
    // The load says which part of the set was missing.
    EXPECT_TRUE(logged("loadSettings(const QString&) incomplete config partial, defaults used for: "
                       "targets.json",
                       4));
    // A whole set says nothing of the kind.
    ASSERT_TRUE(s.saveSettings("whole"));
    // The message about "partial" is still in the log and would be counted without this.
    m_logger->clear();
    ASSERT_TRUE(s.loadSettings("whole"));
    EXPECT_EQ(countLogged("incomplete config"), 0);
}

TEST_F(Configurations, UnsafeOrOverlongNamesAreRefusedWithNothingTouched)
{
    Settings& s = open();
    ASSERT_TRUE(s.saveSettings("keep"));
    // A file outside the configurations gives a name with ".." in it something to damage. The
    // snapshot covers the whole temporary directory, so a change to this file would show.
    write(appDir() + "x", "outside");
    const auto before = storetest::StoreFixture::snapshot(m_tmp.path());

    // The alphabetic name has 16 characters, one over the limit. "keep\n" matters because "$" in a
    // regular expression also matches before a final line break, and a set named "keep" does
    // exist.
    const QStringList names = {"../x",     "a/b",  "..",     "",     "abcdefghijklmno1", ".", "a b",
                               "../../..", "x\\y", "keep\n", "a\nb", "keep\r\n"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m_logger->clear();
        EXPECT_FALSE(s.saveSettings(name));
        EXPECT_FALSE(s.loadSettings(name));
        EXPECT_FALSE(s.deleteSettings(name));
        // One refusal from each of save, load and delete. The log is cleared for each name, so the
        // count cannot be made up by an earlier one.
        EXPECT_EQ(countLogged("invalid config name"), 3);
    }
    EXPECT_EQ(storetest::StoreFixture::snapshot(m_tmp.path()), before);

    // The longest name allowed, every letter class of the pattern.
    for (const QString& name : {QString("abcdefghijklmno"), QString("Ёё_-09AZaz"), QString("Я")}) {
        // Ё and ё lie outside the Unicode range from А to я, so a pattern has to name them
        // separately. That is why the second name starts with them.
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(s.saveSettings(name));
        EXPECT_TRUE(s.deleteSettings(name));
    }
}

TEST_F(Configurations, FailedCopyLeavesTheCurrentConfigurationAndTheModuleStarts)
{
    Settings& s = open();
    setDraught(5.0);
    ASSERT_TRUE(s.saveSettings("five"));
    setDraught(6.0);
    const auto before = snapshot(current());

    // The third copy fails, as on a full disk.
    s.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write, 2, 1));
    // Two files have been copied when the fault strikes. This is the dangerous moment: the current
    // directory must not be changed before the new copy is complete.
    EXPECT_FALSE(s.loadSettings("five"));
    EXPECT_TRUE(logged("bool korvel::ecs::settings::Settings::loadSettings(const QString&) failed to copy config "
                       "file " +
                           (configs() + "five/").toStdString(),
                       4));
    // Files and memory must agree after the failure: the directory is as it was and the live
    // draught is still 6.0, not the 5.0 of the set.
    EXPECT_EQ(snapshot(current()), before);
    EXPECT_DOUBLE_EQ(draught(), 6.0);
    // Working copies have names that start with a dot, such as ".current_config.old", so the
    // Hidden flag is needed for a leftover to show up.
    EXPECT_EQ(QDir(appDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"current_config", "users"}));

    // A new start on the same directory proves that the files left by the failed activation can
    // still be loaded.
    Settings& again = open();
    EXPECT_DOUBLE_EQ(again.vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 6.0);
}

TEST_F(Configurations, FailedSaveReportsEachStep)
{
    Settings& s = open();
    // A file where the configuration's directory belongs cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(configs()));
    // The parent directory has to be made by hand, since no save has succeeded yet to create it.
    write(configs() + "blocked", "file");
    EXPECT_FALSE(s.saveSettings("blocked"));
    EXPECT_TRUE(logged("bool korvel::ecs::settings::Settings::saveSettings(const QString&) failed to remove "
                       "current configs",
                       4));

    // The second file fails this time, so one file of the new set has already been written and
    // must be cleaned up.
    s.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write, 1, 1));
    EXPECT_FALSE(s.saveSettings("half"));
    // The message names the directory copied from: the current one when saving, the set's own when
    // activating.
    EXPECT_TRUE(logged("saveSettings(const QString&) failed to copy config file " + current().toStdString(), 4));
    // No half set is left behind, not even hidden.
    EXPECT_EQ(QDir(configs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"blocked"});
}

// A set is replaced only once its new copy is whole: a failed copy keeps the previous set.
TEST_F(Configurations, AFailedSaveOverASetKeepsThePreviousSet)
{
    Settings& s = open();
    setDraught(4.5);
    ASSERT_TRUE(s.saveSettings("harbour"));
    const auto before = snapshot(configs());
    // The live value moves away from the saved one, so a set that was partly overwritten could not
    // pass for the old one.
    setDraught(9.0);

    s.writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Write, 2, 1));
    EXPECT_FALSE(s.saveSettings("harbour"));
    EXPECT_EQ(snapshot(configs()), before);

    // The fault was good for one failure, so this load and the save after it run normally without
    // resetting the writer.
    ASSERT_TRUE(s.loadSettings("harbour"));
    EXPECT_DOUBLE_EQ(draught(), 4.5);
    // Nothing left by the failed attempt may block the next save under the same name.
    EXPECT_TRUE(s.saveSettings("harbour"));
    EXPECT_EQ(QDir(configs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"harbour"});
}

TEST_F(Configurations, MissingDirectoriesAreReportedBySignature)
{
    Settings& s = open();
    // The same call is made twice for two messages. Before the first save the directory of
    // configurations is missing; after saving "one" it exists and just the named set is missing.
    EXPECT_FALSE(s.loadSettings("none"));
    EXPECT_TRUE(logged("loadSettings(const QString&) no current user configs directory", 4));
    ASSERT_TRUE(s.saveSettings("one"));
    EXPECT_FALSE(s.loadSettings("none"));
    EXPECT_TRUE(logged("loadSettings(const QString&) no selected config directory", 4));

    // A current user whose directory is missing.
    s.commonData()->setCommonData(CommonData::CURRENT_USER, "Ghost");
    // QString() equals an empty string as well, so this checks for "no directory" and does not
    // tell null from empty.
    EXPECT_EQ(s.getCurrentUserDir(), QString());
    EXPECT_TRUE(logged("no current user directory", 4));
    // Without a user directory there is no place for a set, so even a valid name cannot be saved.
    EXPECT_FALSE(s.saveSettings("x"));
    EXPECT_TRUE(s.getCurrentUserConfigsList().isEmpty());
    EXPECT_TRUE(logged("getCurrentUserConfigsList() no current user configs directory", 4));
    // A user name from the file never leads out of "users".
    s.commonData()->setCommonData(CommonData::CURRENT_USER, "../..");
    EXPECT_EQ(s.getCurrentUserDir(), QString());
    // An empty user name also gives no directory, but without an error line, unlike "Ghost" above.
    // The log is cleared to show that.
    s.commonData()->setCommonData(CommonData::CURRENT_USER, "");
    m_logger->clear();
    EXPECT_EQ(s.getCurrentUserDir(), QString());
    EXPECT_TRUE(m_logger->texts().empty());
}

TEST_F(Configurations, ActivationKeepsPresetsAndTheLiveWorkingState)
{
    Settings& s = open();
    // Saved before the working state below is set, so the file in the set holds none of those
    // values. If they are there after the activation, they were carried over from the live object.
    ASSERT_TRUE(s.saveSettings("base"));
    ASSERT_TRUE(QDir(current()).mkdir("presets"));
    write(current() + "presets/Night.json", "{\"version\": 1}");

    CommonData* common = s.commonData();
    // The scales are the counterexample: they are set like the other values but belong to the
    // view, so activation must replace them.
    const QVariantMap scales{{"main", 25000.0}};
    common->setCommonData(CommonData::ACTIVATED_ROUTE_ID, "route-7");
    common->setCommonData(CommonData::VESSEL_LAST_LAT, 59.5);
    common->setCommonData(CommonData::VESSEL_LAST_LON, 30.25);
    common->setCommonData(CommonData::STANDART_DISPLAY_ENABLED, true);
    common->setCommonData(CommonData::PREVIOUS_PRESET, "Full");
    common->setCommonData(CommonData::SCENES_SCALES, scales);
    common->saveCommonData();

    ASSERT_TRUE(s.loadSettings("base"));
    // Activation exchanges the current directory for a copy of the set, which has no presets. They
    // have to be carried across or the user would lose them.
    EXPECT_EQ(bytes(current() + "presets/Night.json"), "{\"version\": 1}");
    EXPECT_EQ(common->getCommonData(CommonData::ACTIVATED_ROUTE_ID).toString(), "route-7");
    EXPECT_DOUBLE_EQ(common->getCommonData(CommonData::VESSEL_LAST_LAT).toDouble(), 59.5);
    EXPECT_DOUBLE_EQ(common->getCommonData(CommonData::VESSEL_LAST_LON).toDouble(), 30.25);
    EXPECT_TRUE(common->getCommonData(CommonData::STANDART_DISPLAY_ENABLED).toBool());
    EXPECT_EQ(common->getCommonData(CommonData::PREVIOUS_PRESET).toString(), "Full");
    EXPECT_EQ(common->getCommonData(CommonData::CURRENT_USER).toString(), "Default");
    // A view setting comes from the configuration, and the file says so too.
    EXPECT_NE(common->getCommonData(CommonData::SCENES_SCALES).toMap(), scales);
    // The kept values must be in the new file too, or the next start would read those of the set.
    EXPECT_EQ(json(current() + "common_data.json").value("ACTIVATED_ROUTE_ID").toString(), "route-7");
    // The presets are never part of a saved configuration.
    EXPECT_FALSE(QFileInfo::exists(configs() + "base/presets"));
}

// Unlike an activation, a reset drops the presets along with the current settings. The saved
// configurations stay, and the draught goes from 2.5 back to its default of 7.0.
TEST_F(Configurations, ResetReturnsToTheFactoryFiles)
{
    Settings& s = open();
    setDraught(2.5);
    ASSERT_TRUE(s.saveSettings("mine"));
    ASSERT_TRUE(QDir(current()).mkdir("presets"));

    ASSERT_TRUE(s.resetToDefaults());
    EXPECT_DOUBLE_EQ(draught(), 7.0);
    EXPECT_FALSE(QFileInfo::exists(current() + "presets"));
    EXPECT_TRUE(QFileInfo::exists(configs() + "mine/vessel.json"));
    EXPECT_EQ(QDir(appDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"current_config", "users"}));
}

TEST_F(Configurations, HostFilesAreRemovedOnRequest)
{
    Settings& s = open();
    const QString defaultConfig = m_tmp.path() + "/shared/configs/default.config";
    const QString graphic = m_tmp.path() + "/graphic.json";
    EXPECT_EQ(SystemPaths().screenFile, "/opt/korvel/tamrix/var/graphic.json");
    // Just the screen file is redirected; the other paths keep their present values.
    SystemPaths paths = SystemPaths::current();
    paths.screenFile = graphic;
    // The redirection has to last until the end of the test, hence a named object: a temporary
    // would be gone after its own statement, and the deletion would go to the path under /opt.
    const ScopedSystemPaths redirected(paths);
    m_logger->clear();

    // A file that is not there gives false and no log line. The return value thus says whether
    // something was deleted.
    EXPECT_FALSE(s.deleteDefaultAppConfig());
    EXPECT_FALSE(s.deleteGraphicConfig());
    EXPECT_TRUE(m_logger->texts().empty());

    write(defaultConfig, "{}");
    write(graphic, "{}");
    EXPECT_TRUE(s.deleteDefaultAppConfig());
    EXPECT_TRUE(s.deleteGraphicConfig());
    EXPECT_FALSE(QFileInfo::exists(defaultConfig));
    EXPECT_FALSE(QFileInfo::exists(graphic));
    EXPECT_TRUE(logged("Deleted default app config file", 2));
    EXPECT_TRUE(logged("Deleted graphic config file", 2));
}

TEST_F(Configurations, InterruptedActivationIsUndoneAtTheNextStart)
{
    open();
    // The object goes first, so that nothing but the directories carries over to the next start,
    // as after a real stop.
    m_settings.reset();
    // This is the state between the two renames of an activation: the old directory is set aside
    // and no new one is in its place.
    ASSERT_TRUE(QDir(appDir()).rename("current_config", ".current_config.old"));
    Settings& s = open();
    EXPECT_TRUE(QFileInfo(current() + "vessel.json").isFile());
    // Putting the directory back is a rename, so the name it was set aside under must be free
    // again.
    EXPECT_FALSE(QFileInfo::exists(appDir() + ".current_config.old"));
    EXPECT_DOUBLE_EQ(s.vesselSettings()->getSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT).toDouble(), 7.0);
}

// "Save as" over a set of that name swaps the new copy in by two renames: a stop between them leaves
// the set aside, hidden from the list, and the next "Save as" of the name would delete it. The next
// start puts it back, as an interrupted activation's configuration.
TEST_F(Configurations, ASetAsideByAnInterruptedSaveIsBackAtTheNextStart)
{
    Settings& first = open();
    setDraught(2.5);
    ASSERT_TRUE(first.saveSettings("mine"));
    m_settings.reset();
    ASSERT_TRUE(QDir(configs()).rename("mine", ".mine.old"));
    // A real stop at this point leaves the finished copy waiting beside the old set, so both
    // hidden names exist. The old set is the one that must come back.
    ASSERT_TRUE(QDir(configs()).mkdir(".mine.new"));
    Settings& s = open();
    EXPECT_TRUE(s.getCurrentUserConfigsList().contains("mine"));
    EXPECT_TRUE(QFileInfo(configs() + "mine/vessel.json").isFile());
    EXPECT_FALSE(QFileInfo::exists(configs() + ".mine.old"));
    // A live 4.0 makes sure that the 2.5 read below comes from the recovered set.
    setDraught(4.0);
    ASSERT_TRUE(s.loadSettings("mine"));
    EXPECT_DOUBLE_EQ(draught(), 2.5);
}

// The last argument of treeToVec decides whether the root is left out: false gives root, a, a1,
// a2, b, and true gives the same order without root.
TEST(TreeToVec, FlattensDepthFirstWithTheGroupBeforeItsChildren)
{
    DisplayGroup root{L"root", L"Root", true, {}};
    DisplayGroup a{L"a", L"A", false, {DisplayGroup{L"a1", L"A1", true, {}}, DisplayGroup{L"a2", L"A2", false, {}}}};
    // The groups hold their children by value, so "a" must have its own children before it is
    // copied in here.
    root.children = {a, DisplayGroup{L"b", L"B", true, {}}};

    std::vector<DisplayGroup> all;
    Settings::treeToVec(root, all, false);
    std::vector<std::wstring> names;
    for (const auto& g : all) {
        names.push_back(g.name);
        // The entries of the flat list carry no children, otherwise each subtree would be there
        // twice.
        EXPECT_TRUE(g.children.empty());
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"root", L"a", L"a1", L"a2", L"b"}));
    // The other fields survive the flattening: entry 1 is group "a" with its display name and its
    // hidden state.
    EXPECT_EQ(all[1].displayName, L"A");
    EXPECT_FALSE(all[1].visible);

    std::vector<DisplayGroup> below;
    Settings::treeToVec(root, below, true);
    ASSERT_EQ(below.size(), 4u);
    EXPECT_EQ(below.front().name, L"a");
}

// Runs with the application core, where the scenes exist.
// WithoutScenesTheChartSettingsWaitForTheChartWindow plays the same steps on the plain fixture and
// expects the opposite for the values in memory.
class ChartReload : public storetest::CoreStoreFixture
{
};

// Safety contour 12 saved as the configuration "deep", then 5 set, then "deep" activated.
void activateDeepOverShallow(Settings& s)
{
    ChartSettings* chart = s.chartSettings();
    // The chart settings are not loaded by open(), so the helper loads them itself. A failed
    // ASSERT leaves just this function, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(chart->loadSettings());
    chart->setSetting(ChartSettings::SAFETY_CONTOUR, 12.0);
    ASSERT_TRUE(s.saveSettings("deep"));
    chart->setSetting(ChartSettings::SAFETY_CONTOUR, 5.0);
    ASSERT_TRUE(s.loadSettings("deep"));
}

TEST_F(ChartReload, ActivationAndResetReloadTheChartSettingsWhenTheScenesExist)
{
    Settings& s = open();
    ChartSettings* chart = s.chartSettings();
    ASSERT_NO_FATAL_FAILURE(activateDeepOverShallow(s));
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble(), 12.0);

    ASSERT_TRUE(s.resetToDefaults());
    // 0.0 is the default of the safety contour, so neither the 12.0 of "deep" nor the earlier 5.0
    // survives the reset.
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble(), 0.0);
    EXPECT_TRUE(QFileInfo::exists(current() + "chart.json"));
}

TEST_F(ChartReload, RestoredDefaultsAreReportedOnceForSixtySeconds)
{
    auto* messages = m_app->GetGui()->findChild<korvel::ecs::gui::MessagesModel*>();
    if (!messages)
        GTEST_SKIP() << "the GUI root has no message model yet";
    open();
    m_settings.reset();
    // Keys missing from the targets and the common data files only.
    for (const char* file : {"targets.json", "common_data.json"}) {
        // A QVariantMap is sorted by key, so the same key is removed on each run. The next start
        // finds it missing and restores its default.
        QVariantMap values = json(current() + file);
        values.remove(values.firstKey());
        write(current() + file, QJsonDocument(QJsonObject::fromVariantMap(values)).toJson());
    }
    Settings& s = open();
    // The model belongs to the GUI and may already hold messages, so the checks count from here.
    const int before = messages->messageCount();
    s.showRestoredSettings();
    ASSERT_EQ(messages->messageCount(), before + 1);
    // Two files had restored keys, yet there is one message and it names the targets alone. Common
    // data is left out on purpose.
    EXPECT_EQ(messages->messages().last().text, "Load settings error: \n Targets");
    EXPECT_EQ(messages->messages().last().lifetime, 60);

    // Only common data restored: nothing to tell.
    m_settings.reset();
    // Only this file is damaged again. The silence expected below relies on the start before
    // having written the missing key back to targets.json.
    QVariantMap common = json(current() + "common_data.json");
    common.remove(common.firstKey());
    write(current() + "common_data.json", QJsonDocument(QJsonObject::fromVariantMap(common)).toJson());
    open().showRestoredSettings();
    EXPECT_EQ(messages->messageCount(), before + 1);
}

TEST_F(ChartReload, AnIncompleteSetIsShownWhenLoaded)
{
    auto* messages = m_app->GetGui()->findChild<korvel::ecs::gui::MessagesModel*>();
    if (!messages)
        GTEST_SKIP() << "the GUI root has no message model yet";
    Settings& s = open();
    ASSERT_TRUE(s.saveSettings("partial"));
    for (const char* file : {"vessel.json", "sensors.json", "common_data.json"})
        ASSERT_TRUE(QFile::remove(configs() + "partial/" + file));
    const int before = messages->messageCount();
    // An incomplete set still loads and returns true; the message is the one sign for the user.
    ASSERT_TRUE(s.loadSettings("partial"));
    ASSERT_EQ(messages->messageCount(), before + 1);
    // The missing objects are gathered into one message. Common data was removed from the set as
    // well but is not named.
    EXPECT_EQ(messages->newestMessage(), "Load settings error: \n Vessel\n Sensors");
}

TEST_F(Configurations, WithoutScenesTheChartSettingsWaitForTheChartWindow)
{
    Settings& s = open();
    ChartSettings* chart = s.chartSettings();
    ASSERT_NO_FATAL_FAILURE(activateDeepOverShallow(s));
    // Memory and file differ here by design: the object keeps 5.0 while chart.json already holds
    // the 12.0 of "deep", ready for the next load of the chart settings.
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(json(current() + "chart.json").value("SAFETY_CONTOUR").toDouble(), 12.0);
}

}  // namespace
