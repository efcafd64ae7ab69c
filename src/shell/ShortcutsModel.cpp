/*
 * Presents the manager's shortcut rows as a table and passes edits back to it; texts are read from
 * the manager on request, and no copy is kept here. An edit takes two steps: capture() remembers
 * the row and turns capture mode on, onCapture() stores the reported key, and applyCapture()
 * writes that key to the remembered row. Mouse buttons follow the same path with their own row and
 * value. File names and places are checked before a path reaches the manager, and operations that
 * replace the whole set are wrapped in a model reset.
 */
#include "shell/ShortcutsModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs::gui {

namespace {

QString shortcutSetDir()
{
    return SystemPaths::current().shortcutsDir;
}

// A directory as compared: absolute, clean, no trailing separator.
QString cleanDir(const QString& dir)
{
    // Works on the text of the path only: "/a/b/../c/" becomes "/a/c", and symbolic links are not
    // resolved.
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

}  // namespace

ShortcutsModel::ShortcutsModel(QObject* parent) : QAbstractTableModel(parent) {}

bool ShortcutsModel::initialize(ShortcutsManager* manager)
{
    // The manager may have loaded its bindings already: the rows appear at once.
    beginResetModel();
    m_manager = manager;
    endResetModel();
    // A null manager is allowed and leaves an empty table, since the other methods test m_manager
    // first.
    if (manager)
        manager->setCallback(this);
    const QString dir = shortcutSetDir();
    // A failure is only logged: the table works without the directory.
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        LOG_E << "cannot create the shortcut set directory " << dir;
    return true;
}

int ShortcutsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, which is a cell, has no children.
    if (parent.isValid() || !m_manager)
        return 0;
    return static_cast<int>(m_manager->getCountHandlers());
}

int ShortcutsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ShortcutsModel::data(const QModelIndex& index, int role) const
{
    // The row is checked before the cast below; an index kept from a longer table gets an empty
    // value.
    if (!m_manager || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<unsigned long>(index.row());
    // The role alone picks the text; the column is not looked at.
    switch (role) {
    case DescriptionRole: return m_manager->getDescription(row);
    case KeySequenceRole: {
        const QString text = m_manager->getKeySequence(row);
        return text.isEmpty() ? tr("Disabled") : text;
    }
    case MouseButtonsRole: {
        const QString text = m_manager->getMouseButtons(row);
        return text.isEmpty() ? tr("unused") : text;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ShortcutsModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {{DescriptionRole, "DescriptionRole"},
                                                 {KeySequenceRole, "KeySequenceRole"},
                                                 {MouseButtonsRole, "MouseButtonsRole"}};
    return names;
}

void ShortcutsModel::capture(int index)
{
    if (!m_manager)
        return;
    m_captureRow = index;
    m_manager->setKeyCapture(true);
}

bool ShortcutsModel::applyCapture()
{
    if (!m_manager || m_captureRow < 0)
        return false;
    // The cast comes after the test for a negative row: -1, the value before the first capture(),
    // would turn into a huge row number.
    return m_manager->setShortcut(static_cast<unsigned long>(m_captureRow), m_capturedKey, m_capturedModifiers);
}

void ShortcutsModel::cancelCapture()
{
    if (m_manager)
        m_manager->setKeyCapture(false);
}

bool ShortcutsModel::dissable(int index)
{
    return m_manager && index >= 0 && m_manager->dissable(static_cast<unsigned long>(index));
}

void ShortcutsModel::captureMouse(int index)
{
    if (!m_manager)
        return;
    // Kept apart from m_captureRow, so a key capture and a mouse capture do not overwrite each
    // other's row.
    m_mouseCaptureRow = index;
    m_manager->setMouseCapture(true);
}

bool ShortcutsModel::applyCaptureMouse()
{
    if (!m_manager || m_mouseCaptureRow < 0)
        return false;
    return m_manager->setMouseButtons(static_cast<unsigned long>(m_mouseCaptureRow), m_capturedButton);
}

void ShortcutsModel::cancelCaptureMouse()
{
    if (m_manager)
        m_manager->setMouseCapture(false);
}

bool ShortcutsModel::dissableMouseHandler(int index)
{
    return m_manager && index >= 0 && m_manager->dissableMouseHandler(static_cast<unsigned long>(index));
}

bool ShortcutsModel::resetToDefaults()
{
    if (!m_manager)
        return false;
    beginResetModel();
    // Any row may change here, so the views reload everything, even when the manager reports a
    // failure.
    const bool saved = m_manager->reset();
    endResetModel();
    return saved;
}

bool ShortcutsModel::isValidSetName(const QString& name)
{
    // The set holds neither dot nor slash, so "../x" is refused, as are an empty name and one of
    // 16 letters.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z\\x{0400}-\\x{04FF}0-9_-]{1,15}$"));
    return pattern.match(name).hasMatch();
}

bool ShortcutsModel::exportShortcuts(const QString& mediapath, const QString& filename)
{
    if (!m_manager)
        return false;
    // The name and the medium come from the page: nothing may lead outside the chosen place.
    if (!isValidSetName(filename)) {
        LOG_E << "refused shortcut set name \"" << filename << "\"";
        return false;
    }
    // The list is fetched anew, so a medium that is no longer listed is refused; an empty one
    // selects the system directory.
    if (!mediapath.isEmpty() && !getListMedia().contains(mediapath)) {
        LOG_E << "refused medium \"" << mediapath << "\"";
        return false;
    }
    const QString dir = mediapath.isEmpty() ? shortcutSetDir() : mediapath;
    const QString path = dir + QLatin1Char('/') + filename + QStringLiteral(".kbd");
    return m_manager->saveAs(path.toUtf8().toStdString());
}

bool ShortcutsModel::isImportable(const QString& path) const
{
    const QFileInfo info(path);
    // isFile() follows links, hence the separate link test. The suffix is what follows the last
    // dot and is compared with case: "a.b.kbd" passes, "a.KBD" does not.
    if (!info.isFile() || info.isSymLink() || info.suffix() != QLatin1String("kbd"))
        return false;
    const QString dir = cleanDir(info.absolutePath());
    QStringList places{shortcutSetDir()};
    places += getListMedia();
    for (const QString& place : places) {
        // Equality, not a prefix test: a file in a subfolder of a place is refused.
        if (cleanDir(place) == dir)
            return true;
    }
    return false;
}

bool ShortcutsModel::importShortcuts(const QString& filename)
{
    if (!m_manager)
        return false;
    if (!isImportable(filename)) {
        LOG_E << "refused shortcut set \"" << filename << "\"";
        return false;
    }
    beginResetModel();
    // The set is saved only if it could be opened; true means both succeeded.
    const bool imported = m_manager->open(filename.toUtf8().toStdString()) && m_manager->save();
    endResetModel();
    return imported;
}

QStringList ShortcutsModel::getListMedia() const
{
    return ecsUtils::getAvaliableFlashes();
}

QVariantMap ShortcutsModel::getListShortcutsOnMedia() const
{
    QStringList dirs{shortcutSetDir()};
    dirs += getListMedia();
    QVariantMap sets;
    for (const QString& dir : dirs) {
        const QFileInfoList files =
            QDir(dir).entryInfoList({QStringLiteral("*.kbd")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        // Keyed by full path, so sets of the same name on two media both stay. "night.v2.kbd" is
        // shown as "night".
        for (const QFileInfo& file : files)
            sets.insert(file.absoluteFilePath(), file.fileName().section(QLatin1Char('.'), 0, 0));
    }
    return sets;
}

void ShortcutsModel::onShortcutChanged(unsigned long index)
{
    const QModelIndex cell = this->index(static_cast<int>(index), 1);
    // The empty role list tells views that any role of the cell may have changed.
    emit dataChanged(cell, cell, {});
}

void ShortcutsModel::onCapture(int key, unsigned int modifiers)
{
    if (!m_manager)
        return;
    // Stored before the signal goes out, so a slot that calls applyCapture() at once already
    // writes the new key.
    m_capturedKey = key;
    m_capturedModifiers = modifiers;
    emit resultShortcutCaptureSignal(m_manager->getDescription(static_cast<unsigned long>(m_captureRow)),
                                     ShortcutsConfigItem::toString(key, modifiers));
}

void ShortcutsModel::onMouseCapture(int buttons)
{
    if (!m_manager)
        return;
    m_capturedButton = buttons;
    emit resultMouseCaptureSignal(m_manager->getDescription(static_cast<unsigned long>(m_mouseCaptureRow)),
                                  ShortcutsConfigItem::mouseButtonsToString(buttons));
}

}  // namespace korvel::ecs::gui
