// Display presets and display groups of the chart display settings.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include "core/FileLoss.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/AtomicWriter.h"
#include "sdk/DisplayGroup.h"
#include "sdk/ISDKScene.h"
#include "settings/ChartInternal.h"
#include "settings/ChartSettings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::settings {

namespace {

const QString kPresetMain = QStringLiteral("main");
const QString kPresetOverview = QStringLiteral("overview");
const QString kVersion = QStringLiteral("version");
const QString kDisplayMode = QStringLiteral("display_mode");
const QString kDisplayGroups = QStringLiteral("display_groups");
const QString kVisible = QStringLiteral("visible");

// Decides what the scan does with a user file: Current is listed, Outdated is deleted, Broken is
// moved aside, and the last two kinds stay out of the list without a further step by the scan.
enum class PresetState { Current, Outdated, Unreadable, Broken, Refused };

// Cuts the data at the first NUL before parsing, because trailing NUL bytes would make the whole
// text invalid JSON. A syntax error or empty data gives a null document, which the callers test
// for; "{}" followed by NULs still parses as an empty object.
QJsonDocument parseUpToNul(QByteArray data)
{
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return QJsonDocument::fromJson(data);
}

// Sorts a file by the first test it fails: refused by the reader, not readable, not JSON, then its
// version. The order matters because the caller deletes Outdated files, so a read failure must not
// get as far as the version test.
PresetState presetState(const QString& path)
{
    const FileRead read = readFile(path, filekinds::userPreset);
    if (read.refused()) {
        // Kept aside unread, as a broken one is.
        KLOG(4) << read.told();
        tellFileLost(filekinds::userPreset, path, read.reason, read.keptAs);
        return PresetState::Refused;
    }
    if (!read.ok()) {
        KLOG(4) << "Failed to open preset file";
        return PresetState::Unreadable;
    }
    const QJsonDocument document = parseUpToNul(read.data);
    if (document.isNull()) {
        KLOG(4) << "invalid json document";
        return PresetState::Broken;
    }
    const QJsonObject object = document.object();
    if (!object.contains(kVersion))
        return PresetState::Outdated;
    // A version that is no number is damage, not age: such a file is kept.
    const QJsonValue version = object.value(kVersion);
    if (!version.isDouble()) {
        KLOG(4) << "preset version is no number";
        return PresetState::Broken;
    }
    // Version 1 is Current; 0 and negative numbers are Outdated. A fraction such as 1.5 is no
    // integer, so toInt falls back to 0 and it counts as Outdated too.
    return version.toInt(0) > 0 ? PresetState::Current : PresetState::Outdated;
}

// Hidden, so that the next scan does not list it as a preset.
void keepBrokenPresetAside(const QFileInfo& info)
{
    // An empty path means the move failed. The loss is told in both cases, and the empty path goes
    // along with it.
    const QString aside = keepAside(info.absoluteFilePath(), true);
    if (!aside.isEmpty())
        KLOG(4) << "broken preset kept as " << aside;
    else
        KLOG(4) << "broken preset could not be moved aside: " << info.absoluteFilePath();
    tellFileLost(
        filekinds::userPreset, info.absoluteFilePath(),
        QCoreApplication::translate("korvel::ecs::settings::ChartSettings", "it holds no preset this console can read"),
        aside);
}

// QDir::Files without QDir::Hidden leaves hidden entries out, which is what keeps presets set
// aside by an earlier scan from being listed again.
QFileInfoList presetFiles(const QString& directory)
{
    return QDir(directory).entryInfoList(QDir::Files, QDir::Name);
}

// The delivered ones, whatever stands at their names: one that cannot be read is offered all the
// same, and says why when chosen.
QFileInfoList deliveredPresetFiles(const QString& directory)
{
    // QDir::System adds entries such as dangling symbolic links, which QDir::Files alone would
    // drop from the list.
    return QDir(directory).entryInfoList(QDir::Files | QDir::System, QDir::Name);
}

// One key per preset name, so a successful read withdraws just the message its own earlier failure
// raised and leaves those of other presets standing.
QString presetMessageKey(const QString& name)
{
    return QStringLiteral("PresetNotRead:") + name;
}

// A preset that cannot be read is told until it can; `why` is empty once it was.
void tellPresetRead(const QString& name, const QString& why)
{
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    if (why.isEmpty()) {
        messages->removePermanentMessage(presetMessageKey(name));
        return;
    }
    messages->addPermanentMessage(
        presetMessageKey(name),
        QCoreApplication::translate("korvel::ecs::settings::ChartSettings",
                                    "Display preset %1 cannot be read (%2): its display groups are not applied.")
            .arg(name, why));
}

// The main scene's engine scene. A missing step is logged under the caller's name in the
// caller's words; a null text leaves that step quiet.
ISDKScene* mainScene(const char* caller, const char* noGui, const char* noItem)
{
    // A null item is passed on to sdkSceneOf unchecked, which answers null for it.
    const bool gui = lookup::guiRoot(lookup::quiet) != nullptr;
    QObject* item = lookup::sceneItem(kPresetMain, lookup::quiet);
    ISDKScene* scene = chart::sdkSceneOf(item);
    // The first missing step wins, since the later ones fail as a consequence of it. loadPreset
    // passes a null noItem: with the GUI present but no item, nothing is logged, not even the
    // missing engine scene.
    const char* missing = !gui ? noGui : !item ? noItem : !scene ? " sdk scene is nullptr" : nullptr;
    // The logger is called directly because the line has to carry the caller's function name
    // rather than this helper's.
    if (missing)
        korvel::logger::LOG(korvel::logger::Error, __FILE__, __LINE__, caller) << missing;
    return scene;
}

}  // namespace

// The name becomes a file name with ".json" appended. Separators would lead out of the presets
// directory, and a dot would not survive the next scan, which takes the name up to the first dot:
// "a.b" would be saved as "a.b.json" and listed as "a".
bool ChartSettings::isValidPresetName(const QString& name)
{
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.contains('.'))
        return false;
    // A NUL ends the file name early ("Standard\0x" is saved as "Standard"); control
    // characters have no place in a name shown in a list.
    for (const QChar c : name) {
        // Format characters such as a zero-width space are invisible, so two names in the list
        // could look the same.
        if (c.isNull() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

// The comparison is case-sensitive after trimming: " Full " counts as a standard name, "full" does
// not.
bool ChartSettings::isStandardPresetName(const QString& name) const
{
    // Blanks around a name are lost on the way to many file systems and to the officer's eye.
    return m_stdPresets.contains(name.trimmed());
}

// Answers from the last scan and does not look at the disk.
QStringList ChartSettings::getChartObjectsPresetsList() const
{
    return m_presets.keys();
}

QStringList ChartSettings::getStdPresetsList() const
{
    return m_stdPresets;
}

// Rebuilds the map of names to file paths from the delivered directory and then the user's one.
// The result tells whether the delivered directory exists, not whether a preset was found; the
// user's files are processed either way.
bool ChartSettings::readChartObjectsPresets()
{
    m_presets.clear();
    // The operator's presets are listed even when the delivered ones are missing.
    const bool systemPresets = QDir(m_systemPresetsDir).exists();
    if (!systemPresets)
        KLOG(4) << "Standart presets dir is not exist";
    // mkdir creates just the last level, so the parent directory has to exist already. If it
    // fails, the user's part of the scan finds no files.
    if (!QDir(m_userPresetsDir).exists())
        QDir().mkdir(m_userPresetsDir);

    if (systemPresets) {
        for (const QFileInfo& info : deliveredPresetFiles(m_systemPresetsDir))
            m_presets.insert(info.baseName(), info.filePath());
    }
    // These come second on purpose: insert replaces an existing entry, so a user's file hides a
    // delivered one of the same base name. Within one directory the later file name wins, as with
    // "a.json" and "a.old", both listed as "a".
    for (const QFileInfo& info : presetFiles(m_userPresetsDir)) {
        switch (presetState(info.filePath())) {
        case PresetState::Current: m_presets.insert(info.baseName(), info.filePath()); break;
        // The one case in which the scan deletes a file. Anything that might still hold the user's
        // work has to be given another state.
        case PresetState::Outdated: QFile::remove(info.filePath()); break;
        case PresetState::Broken: keepBrokenPresetAside(info); break;
        // presetState has already logged and told this one.
        case PresetState::Refused: break;
        case PresetState::Unreadable:
            // Perhaps only for now (permissions, I/O): never delete it.
            KLOG(4) << "unreadable preset skipped: " << info.filePath();
            break;
        }
    }
    // Sent on every scan, even when the list came out the same, and not before the map is
    // complete, so a listener can ask for the new list at once.
    emit presetsListChanged();
    return systemPresets;
}

// Looks the name up in the last scan, reads the file and parses it, raising a permanent message
// for a listed preset that fails and withdrawing it on success. The user presets directory is
// written with a trailing slash that absolutePath() does not have, so both sides pass through
// cleanPath before they are compared.
bool ChartSettings::readChartObjectsPreset(const QString& name, QJsonDocument& document)
{
    const QString path = m_presets.value(name).toString();
    // The officer's presets are the console's own; the delivered ones are left where they stand.
    const bool own = QDir::cleanPath(QFileInfo(path).absolutePath()) ==
                     QDir::cleanPath(QFileInfo(m_userPresetsDir).absoluteFilePath());
    const FileRead read =
        path.isEmpty() ? FileRead() : readFile(path, own ? filekinds::userPreset : filekinds::systemPreset);
    if (read.missing()) {
        KLOG(4) << "Preset file not exist";
        // A name that is not in the list has no file that could be gone, so the officer is not
        // told about it here.
        if (!path.isEmpty())
            tellPresetRead(name,
                           QCoreApplication::translate("korvel::ecs::settings::ChartSettings", "its file is gone"));
        return false;
    }
    if (!read.ok()) {
        KLOG(4) << "Failed to open preset file";
        KLOG(4) << read.told();
        tellPresetRead(name, read.reason);
        return false;
    }
    document = parseUpToNul(read.data);
    if (document.isNull()) {
        KLOG(4) << "invalid json document";
        tellPresetRead(name, QCoreApplication::translate("korvel::ecs::settings::ChartSettings",
                                                         "it holds no preset this console can read"));
        return false;
    }
    // The empty reason removes the message left by an earlier failed read of this preset.
    tellPresetRead(name, {});
    return true;
}

// Checks the name, stamps the version, writes the file and rescans, so that the new preset is
// listed before this returns. The result is that of the write alone; trouble in the rescan is just
// logged.
bool ChartSettings::saveChartObjectsPreset(const QString& name, const QJsonDocument& document)
{
    if (!isValidPresetName(name)) {
        KLOG(4) << "invalid preset name: " << name;
        return false;
    }
    if (isStandardPresetName(name))
        return false;
    if (!QDir(m_userPresetsDir).exists())
        QDir().mkdir(m_userPresetsDir);

    // The version must go in before the write. presetState would class a file without it as
    // Outdated, and the rescan at the end of this method would delete the preset just saved.
    QJsonObject object = document.object();
    object.insert(kVersion, 1);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const QString path = m_userPresetsDir + name + ".json";
    const AtomicWriter::Result written = writer().write(path, text);
    // Separates a file that could not be opened from a failure in a later step. In the first case
    // the method ends without a rescan; in the second it rescans and still returns false.
    const bool opened = written.ok || written.step != AtomicWriter::Step::Open;
    if (!written) {
        KLOG(4) << (opened ? "Failed to save chart Settings" : "Failed to open file to save chart Settings");
        KLOG(3) << path << ": " << written.error;
    }
    if (!opened)
        return false;

    if (!readChartObjectsPresets())
        KLOG(4) << "Failed to read presets";
    return written.ok;
}

bool ChartSettings::removeChartObjectsPreset(const QString& name)
{
    const auto it = m_presets.constFind(name);
    if (it == m_presets.constEnd())
        return false;
    // The map is changed by the rescan alone, so an entry whose file cannot be deleted stays
    // listed. Once a user's file is gone, the rescan brings back a delivered preset of the same
    // name that it had hidden.
    if (!QFile::remove(it.value().toString()))
        return false;
    if (!readChartObjectsPresets())
        KLOG(4) << "Failed to read presets";
    return true;
}

// Writes the group's own flag next to its children, which are nested objects under their names. A
// visible group with one hidden child B becomes {"visible": true, "B": {"visible": false}}.
// loadDisplayGroups depends on this shape: it takes every key other than "visible" for a child
// group.
void ChartSettings::displayGroupToJson(QJsonObject& out, const DisplayGroup& group) const
{
    out.insert(kVisible, group.visible);
    for (const DisplayGroup& child : group.children) {
        QJsonObject sub;
        displayGroupToJson(sub, child);
        out.insert(QString::fromStdWString(child.name), sub);
    }
}

// Builds the document from the main scene's present state: the display mode, then for each tree
// its groups by name. The preset becomes the current one after the file was written, so a failed
// save leaves the stored choice as it was.
bool ChartSettings::savePreset(const QString& name)
{
    if (!isValidPresetName(name)) {
        KLOG(4) << "invalid preset name: " << name;
        return false;
    }
    ISDKScene* scene = mainScene(__func__, " gui is nullptr", " main scene is nullptr");
    if (!scene)
        return false;

    QJsonObject object;
    QVariant displayMode;
    // The mode is optional. Without it the key is left out, and loading such a preset keeps the
    // scene's mode.
    if (scene->getSceneParameter(SP_DisplayMode, displayMode))
        object.insert(kDisplayMode, displayMode.toInt());
    std::vector<DisplayGroupsTree> trees;
    // A preset without its groups would be of little use, so nothing is written when the engine
    // does not deliver them.
    if (!scene->getDisplayGroupsTrees(trees))
        return false;
    QJsonObject groups;
    for (const DisplayGroupsTree& tree : trees) {
        QJsonObject top;
        // Starts at the root's children, so the flag of the root itself is not saved.
        for (const DisplayGroup& group : tree.root.children) {
            QJsonObject entry;
            displayGroupToJson(entry, group);
            top.insert(QString::fromStdWString(group.name), entry);
        }
        groups.insert(QString::fromStdWString(tree.name), top);
    }
    object.insert(kDisplayGroups, groups);

    const bool saved = saveChartObjectsPreset(name, QJsonDocument(object));
    if (saved) {
        readChartObjectsPresets();
        setSetting(CHART_OBJECTS_CURRENT_PRESET, name, true);
    }
    return saved;
}

// Reads the whole document before touching a scene, so an unreadable preset changes nothing on the
// display. Single groups that fail are logged, and the preset still becomes the current one.
bool ChartSettings::loadPreset(const QString& name)
{
    QJsonDocument document;
    if (!readChartObjectsPreset(name, document)) {
        KLOG(4) << "failed to read json doc";
        return false;
    }
    ISDKScene* scene = mainScene(__func__, " gui is nullptr", nullptr);
    if (!scene)
        return false;
    // Found once for all the groups of the preset.
    ISDKScene* overview = chart::scene(kPresetOverview);

    const QJsonObject object = document.object();
    // Set before the group states are read below, so a change the mode makes to the groups is
    // already part of the comparison. A value that is no integer counts as 0.
    if (object.contains(kDisplayMode))
        scene->setSceneParameter(SP_DisplayMode, object.value(kDisplayMode).toInt(0));
    else
        KLOG(4) << "failed display mode";

    if (object.contains(kDisplayGroups)) {
        // A snapshot of what the scenes show now, used to leave out calls for groups that already
        // stand as the preset wants them. Without an overview its part is empty.
        GroupStates states{groupStates(scene), groupStates(overview)};
        // QJsonObject iterates its members in ascending name order.
        const QJsonObject trees = object.value(kDisplayGroups).toObject();
        // The tree name is just a level of the file here. The engine is addressed by group name
        // alone, whichever tree the group came from.
        for (auto tree = trees.begin(); tree != trees.end(); ++tree) {
            const QJsonObject groups = tree.value().toObject();
            for (auto group = groups.begin(); group != groups.end(); ++group) {
                // A group that fails does not stop the ones after it.
                if (!loadDisplayGroups(scene, overview, group.key(), group.value().toObject(), states))
                    KLOG(4) << "failed display groups";
            }
        }
    }
    setSetting(CHART_OBJECTS_CURRENT_PRESET, name, true);
    return true;
}

// Flattens the trees into one map of group name to visibility. A null scene or a failed query
// gives an empty map, which makes the caller treat the groups as unknown and send them to the
// engine. The roots are walked but not entered, and of two groups with the same name the one
// visited last stays.
QHash<QString, bool> ChartSettings::groupStates(ISDKScene* scene)
{
    QHash<QString, bool> states;
    std::vector<DisplayGroupsTree> trees;
    if (!scene || !scene->getDisplayGroupsTrees(trees))
        return states;
    // An explicit stack instead of recursion. The pointers lead into `trees`, which must not be
    // changed while the walk is running.
    std::vector<const DisplayGroup*> pending;
    for (const DisplayGroupsTree& tree : trees)
        pending.push_back(&tree.root);
    while (!pending.empty()) {
        const DisplayGroup* group = pending.back();
        pending.pop_back();
        for (const DisplayGroup& child : group->children) {
            states.insert(QString::fromStdWString(child.name), child.visible);
            pending.push_back(&child);
        }
    }
    return states;
}

// Applies the group's own flag where it differs from the snapshot, then descends into its
// children. False means that the engine refused this group, and its children are then skipped; a
// failure further down is logged where it happens and does not reach the caller.
bool ChartSettings::loadDisplayGroups(ISDKScene* main, ISDKScene* overview, const QString& name,
                                      const QJsonObject& group, GroupStates& states) const
{
    // Depth first: a group before its children.
    if (group.contains(kVisible)) {
        const bool visible = group.value(kVisible).toBool(false);
        // True when the snapshot lists this group with the wanted flag; a group missing from it
        // counts as different.
        const auto shows = [&](const QHash<QString, bool>& of) {
            const auto it = of.constFind(name);
            return it != of.constEnd() && *it == visible;
        };
        // A group the scenes do not list still goes to the engine, which says whether it knows it.
        const bool unchanged =
            shows(states.main) && (!overview || !m_overviewGroups.contains(name) || shows(states.overview));
        // Both scenes have to agree before the call is spared: if "texts.11" is to be visible and
        // is shown in the main scene but hidden in the overview, it is set in both.
        if (!unchanged) {
            if (!setGroupVisible(main, overview, name, visible)) {
                KLOG(4) << "failed to set display group visibility: " << name;
                return false;
            }
            // Keeps the snapshot in step with the engine, so the same group name later in the
            // preset is compared with what was just set.
            states.main.insert(name, visible);
            if (overview && m_overviewGroups.contains(name))
                states.overview.insert(name, visible);
        }
    }
    for (auto child = group.begin(); child != group.end(); ++child) {
        // "visible" is the group's own flag and no child. The child's result is dropped because
        // the child has logged its failure already.
        if (child.key() != kVisible)
            loadDisplayGroups(main, overview, child.key(), child.value().toObject(), states);
    }
    return true;
}

// Switches one group at once, without the snapshot and without changing a preset file or a
// setting.
bool ChartSettings::setDisplayGroupVisibility(const QString& name, bool visible) const
{
    ISDKScene* main = mainScene(__func__, " gui nullptr", " main scene nullptr");
    if (!main)
        return false;
    ISDKScene* overview = m_overviewGroups.contains(name) ? chart::scene(kPresetOverview) : nullptr;
    return setGroupVisible(main, overview, name, visible);
}

// The main scene decides. If it refuses the group, the overview is not touched, so the two do not
// drift apart; the overview's own answer does not count.
bool ChartSettings::setGroupVisible(ISDKScene* main, ISDKScene* overview, const QString& name, bool visible) const
{
    const std::wstring groupName = name.toStdWString();
    if (!main->setDisplayGroupVisible(groupName, visible))
        return false;
    if (overview && m_overviewGroups.contains(name))
        overview->setDisplayGroupVisible(groupName, visible);
    return true;
}

}  // namespace korvel::ecs::settings
