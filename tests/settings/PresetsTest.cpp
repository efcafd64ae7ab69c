// Display presets and display groups of the chart display settings.
#include <thread>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include "ChartSettingsFixture.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "shell/MessagesModel.h"

// Exercises ChartSettings' display presets end to end: JSON files in a system and a user directory
// are scanned into one list, saved from the main scene, loaded back into the scenes and removed.
// Most tests follow one path: write preset files, scan with readChartObjectsPresets(), clear the
// fake scenes' journals or the log, then run one operation and compare journal, log, files and
// stored current name. The scenes keep their visibility state between steps while the journals are
// emptied, so clearing comes just before the step being judged. The last test runs the same
// operations without a GUI root.
ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::ChartSettings;
using CS = ChartSettings;

namespace {

// Starts each test with scenes that hold the fixture's group trees and with three delivered
// presets on disk. Nothing is scanned yet: a test calls readChartObjectsPresets() itself, after
// planting its own files.
class Presets : public settingstest::ChartScenesFixture
{
protected:
    void SetUp() override
    {
        ChartScenesFixture::SetUp();
        // A fatal assertion in the base SetUp() returns only from that function, so without this
        // check the code below would go on with scenes that may not be there.
        if (HasFatalFailure())
            return;
        loadFixtureTrees();
        // These carry a mode of 1 and no display groups. A test that expects another mode, such as
        // 4, therefore knows that the value came from a different file.
        for (const char* name : {"Base", "Standard", "Full"})
            writeFile(systemPresets() + name + ".json", R"({"version": 1, "display_mode": 1})");
    }

    // Takes a full path and replaces what is there. The file is closed on return, so its bytes are
    // on disk before the settings read them. ASSERT_TRUE leaves only this helper, which must
    // return void for it.
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(data);
    }
    // A file that is missing or holds no JSON object gives an empty object, so a comparison of its
    // members fails instead of the helper.
    static QJsonObject readObject(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // The name includes ".json", unlike the names given to loadPreset() and savePreset(). The
    // directory is made here because SetUp() leaves it out, which ScanCreatesTheUserDirectory
    // relies on.
    void userPreset(const QString& name, const QByteArray& data) const
    {
        QDir().mkpath(userPresets());
        writeFile(userPresets() + name, data);
    }
    // Hidden entries are included because damaged presets are kept under a name that starts with a
    // dot. Directories are left out, so a "Sub.json" directory would not show here.
    QStringList userFiles() const { return QDir(userPresets()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // Turns the journal into one string per call, in call order: hiding texts.11 gives
    // "texts.11-", showing it gives "texts.11+". Calls the scene refuses appear too, so an entry
    // proves a request, not a change.
    QStringList groupCalls(const sim::FakeSDKScene& scene) const
    {
        QStringList out;
        for (const auto& e : scene.journal().entries("ISDKScene::setDisplayGroupVisible"))
            out << e.args.at(0).toString() + (e.args.at(1).toBool() ? "+" : "-");
        return out;
    }
    // Forgets the recorded calls of both scenes but not their state: loading the same preset again
    // after this still finds its groups as the first load left them.
    void clearJournals() const
    {
        main().journal().clear();
        overview().journal().clear();
    }
    // The problems this thread logged: the core's system bus link tells from a thread of its own
    // whenever its first attempt ends.
    int problems() const
    {
        int n = 0;
        for (const auto& line : m_logger->lines())
            n += line.severity >= korvel::logger::Warning && line.thread == std::this_thread::get_id();
        return n;
    }
};

// A file the scan lists but cannot open, even for root: a write-only kernel attribute.
bool makeUnopenable(const QString& path)
{
    // QFile::link() does not replace an existing name, so the place is emptied first.
    QFile::remove(path);
    const QString writeOnly = "/sys/bus/pci/rescan";
    if (!QFile::link(writeOnly, path))
        return false;
    // The link alone proves nothing, so opening is tried. When it succeeds the result is false and
    // the caller drops its expectations about the locked file.
    QFile probe(path);
    return !probe.open(QIODevice::ReadOnly);
}

// Puts one user file of each kind beside the delivered presets: good, overriding, without a
// version, version 0, version as text, cut JSON, unopenable, and a directory with a preset's name.
// One scan has to sort them all.
TEST_F(Presets, ScanMergesBothDirectoriesAndHandlesBadUserPresets)
{
    userPreset("Night.json", R"({"version": 1})");
    userPreset("Standard.json", R"({"version": 2, "display_mode": 4})");  // replaces the system one
    userPreset("Old.json", R"({"display_mode": 1})");
    userPreset("Zero.json", R"({"version": 0})");
    userPreset("Text.json", R"({"version": "1"})");
    userPreset("Broken.json", "{ not json");
    const bool unopenable = makeUnopenable(userPresets() + "Locked.json");
    QDir(userPresets()).mkdir("Sub.json");  // directories are not entered

    // Created before the scan, since a spy counts only signals sent after it is connected. One
    // signal is expected for the whole scan, however many files it handles.
    QSignalSpy listChanged(m_chart.get(), &ChartSettings::presetsListChanged);
    EXPECT_TRUE(m_chart->readChartObjectsPresets());
    EXPECT_EQ(listChanged.count(), 1);
    // Three delivered names plus Night make four. The user's Standard shares its name with a
    // delivered one and adds no entry, and the five bad files and the directory add none.
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(), (QStringList{"Base", "Full", "Night", "Standard"}));

    // Outdated readable presets are deleted; a broken one is moved aside, an unreadable one kept.
    const QStringList files = userFiles();
    EXPECT_FALSE(files.contains("Old.json"));
    EXPECT_FALSE(files.contains("Zero.json"));
    EXPECT_FALSE(files.contains("Text.json"));
    EXPECT_FALSE(files.contains("Broken.json"));
    // The copy keeps the old name between a leading dot and a stamp of 8, 6 and 3 digits. The size
    // of 1 also rules out a second copy from the same scan.
    EXPECT_EQ(files.filter(QRegularExpression(R"(^\.Broken\.json\.corrupt-\d{8}-\d{6}-\d{3}$)")).size(), 1)
        << files.join(" ").toStdString();
    // A version of the wrong type is damage, not age: that file is kept aside too.
    EXPECT_EQ(files.filter(QRegularExpression(R"(^\.Text\.json\.corrupt-\d{8}-\d{6}-\d{3}$)")).size(), 1)
        << files.join(" ").toStdString();
    EXPECT_TRUE(logged("preset version is no number", 4));
    EXPECT_TRUE(logged("invalid json document", 4));
    if (unopenable) {
        EXPECT_TRUE(QFileInfo(userPresets() + "Locked.json").isSymLink());
        EXPECT_TRUE(logged("Failed to open preset file", 4));
        EXPECT_TRUE(logged("unreadable preset skipped", 4));
    }

    // The user's "Standard" is the one loaded.
    ASSERT_TRUE(m_chart->loadPreset("Standard"));
    // Mode 4 stands only in the user's file, while the delivered Standard holds 1, so the value
    // shows which of the two was read.
    EXPECT_EQ(main().sceneParameter(0), QVariant(4));

    // The set-aside file is not picked up again.
    m_logger->clear();
    EXPECT_TRUE(m_chart->readChartObjectsPresets());
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(), (QStringList{"Base", "Full", "Night", "Standard"}));
    EXPECT_FALSE(logged("invalid json document", 4));
}

// The false result of the scan reports the missing system directory, not an empty list: the user's
// presets are still listed and the signal is still sent.
TEST_F(Presets, UserPresetsAreListedWithoutTheSystemDirectory)
{
    ASSERT_TRUE(QDir(systemPresets()).removeRecursively());
    userPreset("Night.json", R"({"version": 1})");
    QSignalSpy listChanged(m_chart.get(), &ChartSettings::presetsListChanged);
    EXPECT_FALSE(m_chart->readChartObjectsPresets());
    EXPECT_TRUE(logged("Standart presets dir is not exist", 4));
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(), QStringList{"Night"});
    EXPECT_EQ(listChanged.count(), 1);

    // A saved preset is listed and current.
    ASSERT_TRUE(m_chart->savePreset("Dock"));
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(), (QStringList{"Dock", "Night"}));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Dock"));
    EXPECT_TRUE(logged("Failed to read presets", 4));
}

TEST_F(Presets, ScanCreatesTheUserDirectory)
{
    // Guards the test itself: if the fixture had made the directory, its existence after the scan
    // would prove nothing.
    ASSERT_FALSE(QDir(userPresets()).exists());
    m_chart->readChartObjectsPresets();
    EXPECT_TRUE(QDir(userPresets()).exists());
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(), (QStringList{"Base", "Full", "Standard"}));
    // The standard names come in a fixed order of their own, while the scanned list above is
    // sorted by name, so one cannot stand in for the other.
    EXPECT_EQ(m_chart->getStdPresetsList(), (QStringList{"Base", "Standard", "Full"}));
}

// Runs each name through both ways of saving and then checks that nothing reached the disk, the
// list of files or the current preset.
TEST_F(Presets, NamesThatCannotBeSavedAreRefused)
{
    struct Case
    {
        QString name;
        bool logged;  // standard names are refused without a line
    };
    // The names with a NUL are joined from a QChar because a plain C string would end at that
    // character and the case would test a shorter name.
    const std::vector<Case> refused = {
        {"Base", false},
        {"Standard", false},
        {"Full", false},
        {"", true},
        {"../evil", true},
        {"../../x", true},
        {"a/b", true},
        {"a\\b", true},
        {"Dock.2", true},
        {".hidden", true},
        {".", true},
        {"..", true},
        // A NUL would end the file name there, hiding the delivered preset.
        {QStringLiteral("Standard") + QChar(0), true},
        {QStringLiteral("Dock") + QChar(0) + "x", true},
        {"a\tb", true},
        {"a\nb", true},
        {QStringLiteral("Dock") + QChar(0x200b), true},
        // What reads as a delivered preset is one.
        {"Standard ", false},
        {" Full", false},
    };
    m_chart->readChartObjectsPresets();
    const QJsonDocument doc(QJsonObject{{"display_mode", 2}});
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        m_logger->clear();
        EXPECT_FALSE(m_chart->saveChartObjectsPreset(c.name, doc));
        EXPECT_FALSE(m_chart->savePreset(c.name));
        // Each name is tried twice, so a logged refusal gives 2 lines, one per call. For a
        // standard name the count must stay 0.
        EXPECT_EQ(countLogged("invalid preset name"), c.logged ? 2 : 0);
    }
    EXPECT_TRUE(userFiles().isEmpty()) << userFiles().join(" ").toStdString();
    // userFiles() sees only the presets folder, so places outside it that a name with ".." could
    // reach are looked at separately.
    EXPECT_FALSE(QFileInfo::exists(dir() + "evil.json"));
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + "/../x.json"));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant());
    // Lower case is another name.
    EXPECT_TRUE(m_chart->saveChartObjectsPreset("standard", doc));
    EXPECT_TRUE(m_chart->getChartObjectsPresetsList().contains("standard"));
}

// Covers saveChartObjectsPreset(), which stores a document it is given. The document's own version
// is overwritten: 7 goes in, 1 is on disk, and the other members stay as they were, the empty
// display_groups among them.
TEST_F(Presets, SaveWritesVersionOneAndRereadsTheList)
{
    m_chart->readChartObjectsPresets();
    QSignalSpy listChanged(m_chart.get(), &ChartSettings::presetsListChanged);
    const QJsonObject content{{"version", 7}, {"display_mode", 2}, {"display_groups", QJsonObject()}};
    ASSERT_TRUE(m_chart->saveChartObjectsPreset("Night", QJsonDocument(content)));
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_TRUE(m_chart->getChartObjectsPresetsList().contains("Night"));
    QJsonObject expected = content;
    expected["version"] = 1;
    EXPECT_EQ(readObject(userPresets() + "Night.json"), expected);
    EXPECT_EQ(userFiles(), QStringList{"Night.json"});  // no temporary left behind
    // Storing a document does not select it. Only savePreset() also makes the name current.
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant());

    // A file that cannot be written leaves nothing listed under that name.
    ASSERT_TRUE(QDir(userPresets()).mkdir("Day.json"));
    EXPECT_FALSE(m_chart->saveChartObjectsPreset("Day", QJsonDocument(content)));
    EXPECT_TRUE(logged("Failed to open file to save chart Settings", 4));
    EXPECT_FALSE(m_chart->getChartObjectsPresetsList().contains("Day"));

    // A write that fails on the way (a full disk) keeps the saved preset as it was.
    const QByteArray saved = [this] {
        QFile f(userPresets() + "Night.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Each round fails the writer at one step while it tries to store mode 3 over mode 2. The old
    // bytes must still be there, and the name stays listed because its file is still good.
    for (const AtomicWriter::Step step : {AtomicWriter::Step::Write, AtomicWriter::Step::Commit}) {
        SCOPED_TRACE(static_cast<int>(step));
        m_logger->clear();
        m_chart->writer().setFault(AtomicWriter::failAt(step));
        EXPECT_FALSE(m_chart->saveChartObjectsPreset("Night", QJsonDocument(QJsonObject{{"display_mode", 3}})));
        EXPECT_TRUE(logged("Failed to save chart Settings", 4));
        QFile f(userPresets() + "Night.json");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), saved);
        EXPECT_EQ(userFiles(), QStringList{"Night.json"});  // no temporary left behind
        EXPECT_TRUE(m_chart->getChartObjectsPresetsList().contains("Night"));
    }
}

// A round trip: capture the scene's state in a file, change that state, load the file and find the
// captured values again.
TEST_F(Presets, SavePresetCapturesTheMainSceneAndMakesItCurrent)
{
    m_chart->readChartObjectsPresets();
    main().setStoredSceneParameter(0, 3);
    main().setDisplayGroupVisible(L"viewing_group.101020", false);
    QSignalSpy listChanged(m_chart.get(), &ChartSettings::presetsListChanged);

    ASSERT_TRUE(m_chart->savePreset("Pilotage"));
    // One signal more than saveChartObjectsPreset() sends for storing a document. A change in how
    // often the list is announced shows up here.
    EXPECT_EQ(listChanged.count(), 2);
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Pilotage"));
    // The current name is checked in chart.json as well as in memory, so the choice is already on
    // disk when savePreset() returns.
    EXPECT_EQ(json("chart.json").value("CHART_OBJECTS_CURRENT_PRESET"), QVariant("Pilotage"));

    const QJsonObject saved = readObject(userPresets() + "Pilotage.json");
    EXPECT_EQ(saved.value("version"), QJsonValue(1));
    EXPECT_EQ(saved.value("display_mode"), QJsonValue(3));
    const QJsonObject trees = saved.value("display_groups").toObject();
    EXPECT_EQ(trees.keys(), (QStringList{"Mariner", "Other", "Standard", "Text"}));
    const QJsonObject mariner = trees.value("Mariner").toObject();
    // A group's object holds its own "visible" and, beside it, one member per child group. Here
    // that is five members, and only 101020, hidden before the save, is false. Loading reads the
    // same shape.
    EXPECT_EQ(mariner.value("viewing_group.101000").toObject(),
              (QJsonObject{{"visible", true},
                           {"viewing_group.101010", QJsonObject{{"visible", true}}},
                           {"viewing_group.101020", QJsonObject{{"visible", false}}},
                           {"viewing_group.101030", QJsonObject{{"visible", true}}},
                           {"viewing_group.101040", QJsonObject{{"visible", true}}}}));
    EXPECT_EQ(trees.value("Other").toObject().value("viewing_group.33010").toObject(),
              (QJsonObject{{"visible", false}}));

    // Loading it back restores what was captured.
    main().setDisplayGroupVisible(L"viewing_group.101020", true);
    main().setDisplayGroupVisible(L"texts.11", false);
    main().setStoredSceneParameter(0, 1);
    m_chart->setSetting(CS::CHART_OBJECTS_CURRENT_PRESET, "Standard");
    ASSERT_TRUE(m_chart->loadPreset("Pilotage"));
    EXPECT_EQ(main().displayGroupVisible("viewing_group.101020"), false);
    EXPECT_EQ(main().displayGroupVisible("texts.11"), true);
    EXPECT_EQ(main().sceneParameter(0), QVariant(3));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Pilotage"));
}

// A scene that cannot give its mode still yields a preset, with display_mode left out; one that
// gives no group trees yields none at all.
TEST_F(Presets, SavePresetWithoutDisplayModeOrTrees)
{
    m_chart->readChartObjectsPresets();
    main().setSceneParameterReadable(0, false);
    ASSERT_TRUE(m_chart->savePreset("NoMode"));
    EXPECT_FALSE(readObject(userPresets() + "NoMode.json").contains("display_mode"));

    // Loading it logs the missing mode and still applies the groups.
    main().setDisplayGroupVisible(L"viewing_group.2", false);
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("NoMode"));
    EXPECT_TRUE(logged("failed display mode", 4));
    EXPECT_EQ(main().displayGroupVisible("viewing_group.2"), true);
    EXPECT_TRUE(main().journal().entries("ISDKScene::setSceneParameter").empty());

    // No trees from the scene: nothing saved, nothing logged.
    m_logger->clear();
    // With no trees the save returns false before a file appears, and the current name stays at
    // the last good save, "NoMode".
    main().setDisplayGroupsTreesFail(true);
    EXPECT_FALSE(m_chart->savePreset("Empty"));
    EXPECT_FALSE(QFileInfo::exists(userPresets() + "Empty.json"));
    EXPECT_EQ(m_logger->count(), 0u);
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("NoMode"));
}

// Pins the order of the calls: a parent before its children, and siblings by name, because
// QJsonObject keeps its members sorted whatever their order in the text.
TEST_F(Presets, LoadAppliesGroupsDepthFirstInNameOrder)
{
    // Includes odd members. A "visible" that is text counts as false, so viewing_group.2 is
    // hidden; the number under "junk" and the child with an empty object cause neither a call nor
    // a logged problem.
    userPreset("Order.json", R"({
        "version": 1,
        "display_mode": 2,
        "display_groups": {
            "Text": {"texts.23": {"visible": false}, "texts.11": {"visible": false}},
            "Mariner": {
                "viewing_group.101000": {
                    "visible": false,
                    "viewing_group.101020": {"visible": true},
                    "viewing_group.101010": {"visible": false}
                }
            },
            "Standard": {
                "viewing_group.21010": {"visible": false},
                "viewing_group.2": {"visible": "yes", "junk": 5, "viewing_group.21030": {}}
            }
        }
    })");
    m_chart->readChartObjectsPresets();
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Order"));
    // viewing_group.101020 is shown already: it is not switched.
    EXPECT_EQ(groupCalls(main()), (QStringList{"viewing_group.101000-", "viewing_group.101010-", "viewing_group.2-",
                                               "viewing_group.21010-", "texts.11-", "texts.23-"}));
    // Only the overview groups reach the overview.
    EXPECT_EQ(groupCalls(overview()), (QStringList{"texts.11-", "texts.23-"}));
    EXPECT_EQ(main().sceneParameter(0), QVariant(2));
    // The display mode is sent to the main scene alone; the overview gets group switches but no
    // scene parameter.
    EXPECT_EQ(overview().journal().entries("ISDKScene::setSceneParameter").size(), 0u);
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Order"));
    EXPECT_EQ(problems(), 0);
}

// The scenes are asked only for the groups whose visibility the preset changes.
TEST_F(Presets, LoadSwitchesOnlyGroupsThatChange)
{
    // Two groups are to be hidden and two shown. All four are visible at the start, so only the
    // two hidden ones, viewing_group.21010 and texts.11, lead to calls.
    userPreset("Dim.json", R"({
        "version": 1, "display_mode": 1,
        "display_groups": {
            "Standard": {"viewing_group.21010": {"visible": false}, "viewing_group.21040": {"visible": true}},
            "Text": {"texts.11": {"visible": false}, "texts.23": {"visible": true}}
        }
    })");
    m_chart->readChartObjectsPresets();
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Dim"));
    // The groups shown already stay untouched, on both scenes.
    EXPECT_EQ(groupCalls(main()), (QStringList{"viewing_group.21010-", "texts.11-"}));
    EXPECT_EQ(groupCalls(overview()), QStringList{"texts.11-"});

    // The second load finds the state left by the first, so it makes no calls. It still returns
    // true and keeps the preset current.
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Dim"));
    EXPECT_TRUE(groupCalls(main()).isEmpty());
    EXPECT_TRUE(groupCalls(overview()).isEmpty());
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Dim"));

    // A group switched on the overview alone is switched back there.
    ASSERT_TRUE(overview().setDisplayGroupVisible(L"texts.11", true));
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Dim"));
    EXPECT_EQ(groupCalls(overview()), QStringList{"texts.11-"});
    EXPECT_EQ(problems(), 0);
}

// A group the scene refuses costs only its own subtree. The load still returns true and the preset
// becomes current.
TEST_F(Presets, LoadGoesOnPastGroupsTheSceneDoesNotKnow)
{
    userPreset("Odd.json", R"({
        "version": 1, "display_mode": 1,
        "display_groups": {
            "A": {"viewing_group.0": {"visible": false, "viewing_group.21010": {"visible": false}}},
            "B": {"viewing_group.21040": {"visible": false}}
        }
    })");
    userPreset("Bare.json", R"({"version": 1})");
    m_chart->readChartObjectsPresets();
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Odd"));
    EXPECT_TRUE(logged("failed to set display group visibility: viewing_group.0", 4));
    // The refused group is named in a line of its own, and the load as a whole adds this single
    // summary line.
    EXPECT_EQ(countLogged("failed display groups"), 1);
    // The unknown group's children are skipped, the next group is switched.
    EXPECT_EQ(groupCalls(main()), (QStringList{"viewing_group.0-", "viewing_group.21040-"}));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Odd"));

    // A preset without groups switches none and logs only the missing mode.
    m_logger->clear();
    clearJournals();
    ASSERT_TRUE(m_chart->loadPreset("Bare"));
    EXPECT_TRUE(groupCalls(main()).isEmpty());
    EXPECT_EQ(problems(), 1);
    EXPECT_TRUE(logged("failed display mode", 4));
}

// Loading must fail before it touches the scene or the setting, for a name without a file as well
// as for a file without valid JSON.
TEST_F(Presets, PresetsThatCannotBeReadAreNotApplied)
{
    writeFile(systemPresets() + "Broken.json", "{ nope");
    m_chart->readChartObjectsPresets();
    // Gives the setting a known value, so that a failed load which replaced or cleared it would be
    // seen.
    m_chart->setSetting(CS::CHART_OBJECTS_CURRENT_PRESET, "Base");
    struct Case
    {
        const char* name;
        const char* line;
    };
    for (const Case& c : {Case{"Missing", "Preset file not exist"}, Case{"Broken", "invalid json document"}}) {
        SCOPED_TRACE(c.name);
        m_logger->clear();
        clearJournals();
        EXPECT_FALSE(m_chart->loadPreset(c.name));
        EXPECT_TRUE(logged(c.line, 4));
        EXPECT_TRUE(logged("failed to read json doc", 4));
        // Asks for entries of every kind, not only group switches: a failed load makes no call at
        // all on the main scene.
        EXPECT_TRUE(main().journal().entries().empty());
        EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Base"));
    }
    // A broken system preset is left where it is.
    EXPECT_TRUE(QFileInfo::exists(systemPresets() + "Broken.json"));
}

// A delivered preset that cannot be read (no file where it is named, a stray byte) is offered
// all the same and, chosen, tells the officer why its display groups are not applied, until it
// can be read; one of the officer's own that is damaged is kept aside and told until he has seen
// it. Nothing waits on a pipe.
TEST_F(Presets, APresetThatCannotBeReadIsToldOnScreen)
{
    using testsupport::Hostile;
    // The messages are looked up by an id built from a fixed prefix and the subject: the full path
    // for a lost file, the bare preset name for one that cannot be read.
    auto* board = m_app->GetGui()->messagesModel();
    testsupport::PipeWatch pipes;
    // Watching begins before the pipe is put there, and the final check reads the result, so it
    // covers both the scan and the load.
    pipes.watch(systemPresets() + "Night.json");
    ASSERT_TRUE(testsupport::plantHostile(systemPresets() + "Night.json", Hostile::Pipe));
    ASSERT_TRUE(testsupport::plantHostile(systemPresets() + "Dusk.json", Hostile::EndlessDevice));
    writeFile(systemPresets() + "Broken.json", "{ nope");
    userPreset("Mine.json", R"({"version": 1, "display_mo)");
    ASSERT_TRUE(m_chart->readChartObjectsPresets());
    // The three delivered presets and the three unreadable system ones make six. The damaged user
    // preset is the only one left out.
    EXPECT_EQ(m_chart->getChartObjectsPresetsList(),
              (QStringList{"Base", "Broken", "Dusk", "Full", "Night", "Standard"}));
    const QString mine = board->permanentMessage("FileLost:" + userPresets() + "Mine.json");
    EXPECT_TRUE(mine.startsWith("Display preset Mine.json could not be read (it holds no preset this console can "
                                "read): the display preset is no longer offered until saved again."))
        << mine.toStdString();
    EXPECT_EQ(board->answersOf("FileLost:" + userPresets() + "Mine.json"), QStringList{"Seen"});

    for (const char* name : {"Night", "Dusk", "Broken"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_chart->loadPreset(name));
        const QString told = board->permanentMessage(QStringLiteral("PresetNotRead:") + name);
        // Only the start and the end of the text are compared, since the reason in the brackets
        // depends on what is wrong with the file.
        EXPECT_TRUE(told.startsWith(QStringLiteral("Display preset %1 cannot be read (").arg(name)))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith("): its display groups are not applied.")) << told.toStdString();
    }
    // Put right: applied, and no longer told.
    writeFile(systemPresets() + "Broken.json", R"({"version": 1, "display_mode": 1})");
    EXPECT_TRUE(m_chart->loadPreset("Broken"));
    EXPECT_FALSE(board->hasPermanentMessage("PresetNotRead:Broken"));
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened";
}

// Removes the scene in two stages, first the SDK scene inside the item and then the item itself,
// because the operations report the two differently.
TEST_F(Presets, MissingScenePiecesStopTheSceneOperations)
{
    m_chart->readChartObjectsPresets();
    m_mainItem->setSdkSceneAbsent(true);
    EXPECT_FALSE(m_chart->savePreset("Night"));
    EXPECT_TRUE(logged(" sdk scene is nullptr", 4));
    EXPECT_FALSE(m_chart->loadPreset("Base"));
    // The log is not cleared between these calls, so the count grows by one with each: save, load,
    // then group switch.
    EXPECT_EQ(countLogged(" sdk scene is nullptr"), 2);
    EXPECT_FALSE(m_chart->setDisplayGroupVisibility("texts.11", false));
    EXPECT_EQ(countLogged(" sdk scene is nullptr"), 3);
    EXPECT_FALSE(QFileInfo::exists(userPresets() + "Night.json"));

    // Without the main scene item the load fails silently.
    m_mainItem->setObjectName("elsewhere");
    m_logger->clear();
    EXPECT_FALSE(m_chart->loadPreset("Base"));
    EXPECT_EQ(m_logger->count(), 0u);
    EXPECT_FALSE(m_chart->savePreset("Night"));
    EXPECT_TRUE(logged(" main scene is nullptr", 4));
    EXPECT_FALSE(m_chart->setDisplayGroupVisibility("texts.11", false));
    // This text lacks the "is" of the line savePreset() logs, so the two checks cannot match each
    // other's line.
    EXPECT_TRUE(logged(" main scene nullptr", 4));
}

// Switches single groups directly and records for each whether it succeeds and whether the
// overview is asked as well.
TEST_F(Presets, OverviewGroupsAreSwitchedOnBothScenes)
{
    struct Case
    {
        QString group;
        bool result;
        bool onOverview;
    };
    const std::vector<Case> cases = {
        {"viewing_group.33010", true, true},
        {"texts.11", true, true},
        {"texts.23", true, true},
        {"texts.50", true, true},
        {"texts.21", true, false},
        {"viewing_group.21010", true, false},
        {"viewing_group.99999", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        clearJournals();
        EXPECT_EQ(m_chart->setDisplayGroupVisibility(c.group, false), c.result);
        // The main scene is asked in every case, even for viewing_group.33010, which the fixture
        // starts hidden: unlike a preset load, a direct switch does not skip groups already in the
        // wanted state.
        EXPECT_EQ(groupCalls(main()), QStringList{c.group + "-"});
        // For the unknown viewing_group.99999 the main scene refuses and the overview is not
        // asked.
        EXPECT_EQ(groupCalls(overview()), c.onOverview ? QStringList{c.group + "-"} : QStringList{});
    }
    // Without the overview the main scene is still switched.
    m_overviewItem->setSdkSceneAbsent(true);
    clearJournals();
    EXPECT_TRUE(m_chart->setDisplayGroupVisibility("texts.50", true));
    EXPECT_EQ(groupCalls(main()), QStringList{"texts.50+"});
    // The log was never cleared in this test, so the zero also covers the refused group above:
    // here a refusal shows only in the result.
    EXPECT_EQ(m_logger->count(), 0u);
}

// Removal deletes the file and announces the new list once, but the stored current name goes on
// naming the deleted preset. A caller that wants another one has to set it.
TEST_F(Presets, RemoveDeletesTheFileAndLeavesTheCurrentName)
{
    userPreset("Night.json", R"({"version": 1})");
    m_chart->readChartObjectsPresets();
    m_chart->setSetting(CS::CHART_OBJECTS_CURRENT_PRESET, "Night");
    QSignalSpy listChanged(m_chart.get(), &ChartSettings::presetsListChanged);
    EXPECT_TRUE(m_chart->removeChartObjectsPreset("Night"));
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(userPresets() + "Night.json"));
    EXPECT_FALSE(m_chart->getChartObjectsPresetsList().contains("Night"));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Night"));

    // The file is already gone, so removing it a second time gives false; the name that climbs out
    // of the folder is refused as well.
    EXPECT_FALSE(m_chart->removeChartObjectsPreset("Night"));
    EXPECT_FALSE(m_chart->removeChartObjectsPreset("../Night"));
    // Standard presets are the callers' to protect.
    EXPECT_TRUE(m_chart->removeChartObjectsPreset("Full"));
    EXPECT_FALSE(QFileInfo::exists(systemPresets() + "Full.json"));
}

// --- Without the GUI root

class PresetsHeadless : public settingstest::SettingsFixture
{
protected:
    // The base SetUp() runs first and the core is released after it, which leaves the settings
    // without a GUI root. The shared directory gets the "presets" folder that the test fills.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        settingstest::releaseCore();
        ASSERT_TRUE(QDir(m_shared.path()).mkdir("presets"));
    }
    void TearDown() override
    {
        // Released before the base class cleans up, the reverse of the order in SetUp().
        settingstest::releaseCore();
        SettingsFixture::TearDown();
    }
    QTemporaryDir m_shared;
};

// Builds ChartSettings directly on two directories. The scan needs no GUI, while saving, loading
// and switching each return false and log the missing root.
TEST_F(PresetsHeadless, SceneOperationsNeedTheGuiRoot)
{
    ChartSettings chart(dir(), m_shared.path());
    QFile f(m_shared.path() + "/presets/Base.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"version": 1})");
    // The file object lives until the end of the test, so it has to be closed here for its
    // buffered bytes to reach the disk before the scan.
    f.close();
    chart.readChartObjectsPresets();
    EXPECT_FALSE(chart.savePreset("Night"));
    EXPECT_FALSE(chart.loadPreset("Base"));
    // One line from the save and one from the load. The group switch words its line without "is"
    // and is checked separately.
    EXPECT_EQ(countLogged(" gui is nullptr"), 2);
    EXPECT_FALSE(chart.setDisplayGroupVisibility("texts.11", true));
    EXPECT_TRUE(logged(" gui nullptr", 4));
}

}  // namespace
