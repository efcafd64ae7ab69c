/*
 * Prepares the directory tree and the files the module expects to find when it starts. Control
 * passes through two steps in order: the first makes the directories and exports the root, the
 * second takes that root and fills it with presets, licence texts, manual pages and the volume
 * tool. File writes go through one helper that leaves an existing file alone, so a later run keeps
 * what an earlier one or a user put there. A directory that cannot be made for the root, the
 * presets or the licences ends its step at once, while a failed file is remembered and the rest
 * are still tried.
 */
#include "SystemRoot.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "ChartData.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemPaths.h"

namespace host {

QString setUpSystemRoot(const QString& configDir)
{
    using korvel::ecs::SystemPaths;
    const QString named = qEnvironmentVariable(SystemPaths::kRootVariable);
    const QString root = QDir(named.isEmpty() ? configDir + "/system" : named).absolutePath();
    const SystemPaths paths = SystemPaths::under(root);
    // What the platform has in place before the module starts; the module makes the rest.
    const QString installed[] = {
        root,
        QFileInfo(paths.screenFile).path(),
        paths.licensesRoot,
        paths.systemPresetsDir,
        paths.helpDir,
        paths.shortcutsDir,
        paths.sentRoutesSpool,
        paths.receivedRoutesSpool,
        paths.mediaRoot,
        paths.chartEngineDataDir,
        paths.tempDir,
    };
    // mkpath also succeeds for a directory that exists, so a repeated run passes. On a failure the
    // directories made so far stay and the variable is not set.
    for (const QString& dir : installed) {
        if (!QDir().mkpath(dir))
            return {};
    }
    // Set even when the root came from this variable, since a relative value has been made
    // absolute by now.
    qputenv(SystemPaths::kRootVariable, QFile::encodeName(root));
    return root;
}

namespace {

// Which groups a standard preset shows: tree 0 holds the display base (viewing groups below
// 20000) and the standard groups, tree 1 the other groups, tree 2 the texts.
enum class Category { Base, Standard, Full };

// Full shows everything. In tree 0, "viewing_group.12010" gives 12010 < 20000 and is shown in Base
// and Standard, while "viewing_group.21010" is shown in Standard but not in Base.
bool shownIn(Category category, int tree, const std::wstring& group)
{
    if (category == Category::Full)
        return true;
    if (tree == 2)
        return category == Category::Standard;
    if (tree != 0)
        return false;
    const std::wstring prefix = L"viewing_group.";
    // The prefix test comes first because std::stoi throws on text that does not begin with a
    // number.
    const bool base = group.rfind(prefix, 0) == 0 && std::stoi(group.substr(prefix.size())) < 20000;
    return category == Category::Standard || base;
}

// The position of a tree in the vector picks its rule in shownIn, so the order of the trees
// matters. Only the direct children of each root are listed.
QJsonObject presetFor(Category category, const std::vector<DisplayGroupsTree>& trees)
{
    QJsonObject groups;
    for (size_t t = 0; t < trees.size(); ++t) {
        QJsonObject tree;
        for (const DisplayGroup& group : trees[t].root.children)
            tree.insert(QString::fromStdWString(group.name),
                        QJsonObject{{"visible", shownIn(category, int(t), group.name)}});
        groups.insert(QString::fromStdWString(trees[t].name), tree);
    }
    // The enumerator's value goes into the file (Base 0, Standard 1, Full 2), so reordering
    // Category would change the presets written.
    return {{"version", 1}, {"display_mode", int(category)}, {"display_groups", groups}};
}

// An existing file counts as success whatever its content; it is not compared with the data.
bool writeOnce(const QString& path, const QByteArray& data, unsigned mode = 0)
{
    if (QFileInfo::exists(path))
        return true;
    korvel::ecs::AtomicWriter writer;
    writer.setMode(mode);
    const auto written = writer.write(path, data);
    if (!written)
        std::fprintf(stderr, "ecs-host: cannot write %s: %s\n", qPrintable(path), qPrintable(written.error));
    return written.ok;
}

}  // namespace

bool seedPlatformFiles(const QString& systemRoot, const QString& sharedDataDir, const QString& moduleName)
{
    const QString presets = sharedDataDir + "/presets/";
    if (!QDir().mkpath(presets))
        return false;
    const auto store = sim::ChartStore::shared();
    // Without a chart store the presets are still written, with no display groups.
    const std::vector<DisplayGroupsTree> trees = store ? store->displayGroupsTrees() : std::vector<DisplayGroupsTree>();
    const std::pair<const char*, Category> standard[] = {
        {"Base", Category::Base}, {"Standard", Category::Standard}, {"Full", Category::Full}};
    // In the loops below `ok` stands last in each condition, so one failure does not keep the
    // later files from being tried.
    bool ok = true;
    for (const auto& [name, category] : standard)
        ok = writeOnce(presets + name + ".json", QJsonDocument(presetFor(category, trees)).toJson()) && ok;

    // The module's own agreement and supplier information first (the start shows the first),
    // then the licences of the libraries and the font, as the system's packages install them.
    const QString licenses = korvel::ecs::SystemPaths::under(systemRoot).licensesRoot + moduleName + "/";
    if (!QDir().mkpath(licenses))
        return false;
    const std::pair<const char*, QString> texts[] = {
        {"00Лицензия конечного пользователя", QString(ECS_DEMO_LICENSES) + "/end-user-licence.txt"},
        {"01Информация о производителе-поставщике", QString(ECS_DEMO_LICENSES) + "/manufacturer.txt"},
        {"02Лицензия Qt", "/usr/share/common-licenses/LGPL-3"},
        {"03Лицензия BOOST", QDir("/usr/share/doc")
                                     .entryInfoList({"libboost-system1*"}, QDir::Dirs, QDir::Name)
                                     .value(0)
                                     .absoluteFilePath() +
                                 "/copyright"},
        {"04Лицензия BSD-3-Clause", "/usr/share/common-licenses/BSD"},
        {"05Лицензия шрифта Lato", "/usr/share/doc/fonts-lato/copyright"},
    };
    // A source that cannot be opened is skipped without counting as a failure, as these packages
    // may not be installed.
    for (const auto& [name, source] : texts) {
        QFile file(source);
        if (file.open(QIODevice::ReadOnly))
            ok = writeOnce(licenses + QString::fromUtf8(name), file.readAll()) && ok;
    }

    // The project's own sample manual, laid where the platform installs the manuals.
    const QString help = korvel::ecs::SystemPaths::under(systemRoot).helpDir + "/";
    const QDir manuals(QStringLiteral(ECS_DEMO_HELP));
    for (QDirIterator it(manuals.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        // The path relative to the manuals' folder is kept: "en/a.html" lands in "en/a.html" under
        // the help directory. next() must run before filePath(), which names the entry it moved
        // to.
        const QString target = help + manuals.relativeFilePath(it.next());
        QFile page(it.filePath());
        ok = page.open(QIODevice::ReadOnly) && QDir().mkpath(QFileInfo(target).path()) &&
             writeOnce(target, page.readAll()) && ok;
    }

    // The platform's volume tool, played by a script that keeps the level beside itself.
    const QString volumeTool = korvel::ecs::SystemPaths::under(systemRoot).volumeTool;
    // Checked before the script is opened, so a tool already in place does not need the demo's
    // copy. Mode 0750 lets the owner and group run it.
    if (!QFileInfo::exists(volumeTool)) {
        QFile tool(QStringLiteral(ECS_DEMO_BIN "/paudio-volume"));
        ok = tool.open(QIODevice::ReadOnly) && QDir().mkpath(QFileInfo(volumeTool).path()) &&
             writeOnce(volumeTool, tool.readAll(), 0750) && ok;
    }
    return ok;
}

}  // namespace host
