/*
 * Lists the radar recordings in one directory and lets the user select, delete and export them.
 * Starting and stopping are only requests sent as events; the recording state changes when
 * recordingStarted or recordingStopped is called. The selection is held by file name, and every
 * refresh clears it. Exports run one at a time on a worker thread, which posts its result back to
 * the model's thread, where the signals are emitted.
 */
#include "targets/RadarRecordModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/prctl.h>

#include <any>
#include <tuple>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/FileReader.h"
#include "core/utils/HandOver.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

// Adding and removing the permanent message must use the same key, or the message would stay after
// the recording ends.
constexpr const char* kRecordMessageKey = "RadarRecord";

// Gives an empty path without settings; refresh then logs an error and leaves the list as it is.
QString defaultRecordsDir()
{
    settings::Settings* all = lookup::settings(lookup::quiet);
    if (!all)
        return {};
    return QString::fromStdString(all->getAppPaths().dataDir) + QDir::separator() + QStringLiteral("RadarRecords");
}

// Never over a file on the medium; a link the medium holds at the name is replaced, never
// written through. The record is the host's: a pipe, a device or a file past any record's size in
// its place is refused unread.
bool copyRecordFile(const QString& from, const QString& to, QString* error)
{
    // exists() follows links and so reports a dangling one as missing; isSymLink catches that
    // case, and a link found here is refused like a file.
    const QFileInfo taken(to);
    if (taken.exists() || taken.isSymLink()) {
        *error = to + QStringLiteral(" is already on the medium");
        return false;
    }
    const AtomicWriter::Result copied =
        AtomicWriter(AtomicWriter::Links::Replace).copy(from, to, filekinds::radarRecord);
    if (copied)
        return true;
    *error = copied.error;
    return false;
}

bool removeRecordFile(const QString& path, QString* error)
{
    QFile file(path);
    if (file.remove())
        return true;
    *error = file.errorString();
    return false;
}

void publishRecordEvent(Events id, const std::any& payload)
{
    // Without a dispatcher the request is dropped silently.
    if (auto dispatcher = lookup::eventDispatcher(lookup::quiet))
        dispatcher->postEvent(int(id), payload, korvel::event_dispatch::EventIdentity::empty());
}

}  // namespace

RadarRecordModel::RadarRecordModel(QObject* parent) : RadarRecordModel(defaultRecordsDir(), parent) {}

// The copy, the removal and the source of the current radar are held as functions, so a caller can
// replace them through the setters.
RadarRecordModel::RadarRecordModel(const QString& recordsDir, QObject* parent)
    : QAbstractListModel(parent), m_recordsDir(recordsDir), m_copy(copyRecordFile), m_remove(removeRecordFile)
{
    // One tick per second, but the timer only runs between recordingStarted and recordingStopped.
    m_refreshTimer.setInterval(1000);
    connect(&m_refreshTimer, &QTimer::timeout, this, &RadarRecordModel::refreshTick);
    m_currentRadar = [] {
        IRadarOverlay* radar = lookup::radarOverlay(lookup::quiet);
        return radar ? radar->currentRadarIndex() : -1;
    };
    // A single thread makes a second export queue behind the first instead of writing beside it.
    m_exports.setMaxThreadCount(1);
}

// The worker posts through a plain pointer to the model, so the wait has to come here, while the
// object and its members still exist.
RadarRecordModel::~RadarRecordModel()
{
    // The worker holds no reference to the model; what it queued for it dies with it.
    waitForPool(m_exports);
}

int RadarRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_records.size();
}

QVariant RadarRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return {};
    const QString& name = m_records.at(index.row());
    switch (role) {
    case NameRole: return name;
    case SizeRole: {
        // The file is looked up on every read, so a growing recording shows its present size as
        // soon as the row is announced as changed. A file that has vanished gives an empty value.
        const QFileInfo file(QDir(m_recordsDir).filePath(name));
        if (!file.exists())
            return {};
        // The locale is fixed so the text does not vary with the system's: 1536 bytes reads "1.50
        // KiB".
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .formattedDataSize(file.size(), 2, QLocale::DataSizeIecFormat);
    }
    case SelectedRole: return m_selection.contains(name);
    // A view takes a size hint for a size: none rather than false.
    case Qt::SizeHintRole: return {};
    default: return false;
    }
}

QHash<int, QByteArray> RadarRecordModel::roleNames() const
{
    return {{NameRole, "NameRole"}, {SizeRole, "SizeRole"}, {SelectedRole, "SelectedRole"}};
}

void RadarRecordModel::startRecord(bool compression)
{
    // An unset function counts as no radar, the same as the -1 it returns when there is no
    // overlay.
    const int radar = m_currentRadar ? m_currentRadar() : -1;
    if (radar == -1) {
        // exportProcessChanged is the model's only signal with a text, so this failure goes out
        // through it too.
        emit exportProcessChanged(tr("Failed to find active radar"));
        return;
    }
    publishRecordEvent(Events::RadarRecordStart, std::tuple<int, bool>{radar, compression});
}

void RadarRecordModel::stopRecord()
{
    publishRecordEvent(Events::RadarRecordStop, 0);
}

void RadarRecordModel::recordingStarted(const std::string& path)
{
    // Set before the flag, so a slot on isRecordingChanged already finds the path.
    m_recordingPath = QString::fromStdString(path);
    setIsRecording(true);
    m_refreshTimer.start();
    if (IMessageSink* messages = lookup::messages())
        messages->addPermanentMessage(QString::fromLatin1(kRecordMessageKey), tr("Radar image is recording"));
    // Reads the directory again so the new file can get a row; this also clears the selection.
    refresh();
}

void RadarRecordModel::recordingStopped()
{
    m_recordingPath.clear();
    setIsRecording(false);
    m_refreshTimer.stop();
    if (IMessageSink* messages = lookup::messages())
        messages->removePermanentMessage(QString::fromLatin1(kRecordMessageKey));
}

void RadarRecordModel::refreshTick()
{
    // The timer keeps ticking with the option off, so switching it on during a recording takes
    // effect at the next tick.
    if (!m_refreshWhenRecording)
        return;
    // Rows hold bare file names, so the path is cut down to its last part. A file that is not
    // listed is left until the next refresh.
    const int row = m_records.indexOf(QFileInfo(m_recordingPath).fileName());
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    // No roles are named, so views read the whole row again, its size included. Unlike refresh,
    // this keeps the selection.
    emit dataChanged(changed, changed);
}

void RadarRecordModel::refresh()
{
    // An empty path would make QDir list the process's working directory.
    if (m_recordsDir.isEmpty()) {
        LOG_E << "records dir path is empty";
        return;
    }
    beginResetModel();
    m_records.clear();
    m_selection.clear();
    // QDir::Time sorts by modification time, newest first.
    const QFileInfoList files = QDir(m_recordsDir).entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files)
        m_records << file.fileName();
    endResetModel();
    // Nothing is selected, not even all of an empty list.
    setIsSelected(false);
    setAllSelected(false);
}

void RadarRecordModel::updateSelectionFlags()
{
    setIsSelected(!m_selection.isEmpty());
    // Comparing sizes is enough because the selection holds only listed names, each once: with 2
    // of 3 selected, isSelected is true and allSelected false. The caller has already returned on
    // an empty list, where 0 == 0 would count as all selected.
    setAllSelected(m_selection.size() == m_records.size());
}

void RadarRecordModel::setSelection(int index, bool selection)
{
    if (index < 0 || index >= m_records.size())
        return;
    const QString& name = m_records.at(index);
    if (selection) {
        // Keeps names unique, which the size comparison in updateSelectionFlags relies on.
        if (!m_selection.contains(name))
            m_selection << name;
    } else {
        m_selection.removeOne(name);
    }
    updateSelectionFlags();
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {SelectedRole});
}

void RadarRecordModel::selectAll()
{
    // Works as a toggle: with 3 of 5 rows selected it selects all 5, and the next call clears
    // them. A model reset covers every row whose selected state changes.
    beginResetModel();
    if (m_allSelected) {
        m_selection.clear();
        setAllSelected(false);
    } else {
        m_selection = m_records;
        setAllSelected(true);
    }
    endResetModel();
    setIsSelected(!m_selection.isEmpty());
}

void RadarRecordModel::deleteSelectedRecords()
{
    // The host reports a full path while the selection holds names, so only the file name is
    // compared.
    const QString recording = QFileInfo(m_recordingPath).fileName();
    const QDir dir(m_recordsDir);
    for (const QString& name : qAsConst(m_selection)) {
        // The host is still writing it.
        if (m_isRecording && name == recording) {
            LOG_E << "recording in progress: " << name;
            continue;
        }
        QString error;
        if (!m_remove(dir.filePath(name), &error))
            LOG_E << "failed to delete " << name << ": " << error;
    }
    // Runs whatever the outcome: files that were skipped or could not be deleted are listed again,
    // but no longer selected.
    refresh();
}

void RadarRecordModel::exportSelected(const QString& media)
{
    const QString failedDir =
        tr("An error occurred while exporting.") + QStringLiteral(" ") + tr("Failed to create directory");
    // Only a mounted medium is written to: the name comes from the page.
    const QString root = QDir::cleanPath(media);
    // The path is cleaned before the lookup, so "/media/usb/" is looked up as "/media/usb".
    if (media.isEmpty() || !ecsUtils::getAvaliableFlashes().contains(root)) {
        LOG_E << "not a removable medium: " << media;
        emit exportProcessChanged(failedDir);
        return;
    }
    setIsExporting(true);
    // The worker's own copies: the page may change the selection while it runs.
    const QStringList selection = m_selection;
    const QString recordsDir = m_recordsDir;
    const CopyStep copy = m_copy;
    // The texts are translated here, on the model's thread, and the worker captures the finished
    // strings.
    const QString failedFile = tr("An error occurred while exporting a file.");
    const QString done = tr("Export completed successfully.");
    RadarRecordModel* model = this;
    startOnPool(m_exports, [=] {
        ::prctl(PR_SET_NAME, kExportThreadName, 0, 0, 0);
        auto report = [&](const QString& text) {
            // Queued to the model's thread; dropped with the model if it is gone by then.
            postTo(model, [model, text] {
                // The text goes out first, so slots on it still see isExporting as true.
                emit model->exportProcessChanged(text);
                model->setIsExporting(false);
            });
        };
        const QDir target(root + QDir::separator() + QStringLiteral("RadarRecords"));
        // A link the medium holds in the folder's place could lead anywhere on the console.
        if (QFileInfo(target.path()).isSymLink() || (!target.exists() && !QDir().mkdir(target.path()))) {
            LOG_E << "failed to create " << target.path();
            report(failedDir);
            return;
        }
        bool failed = false;
        const QDir from(recordsDir);
        for (const QString& name : selection) {
            QString error;
            // A failure does not stop the loop. If the second of three files is already on the
            // medium, the first and third are still copied and the single report at the end tells
            // of a failure.
            if (!copy(from.filePath(name), target.filePath(name), &error)) {
                LOG_E << "failed to export " << name << ": " << error;
                failed = true;
            }
        }
        report(failed ? failedFile : done);
    });
}

void RadarRecordModel::setIsRecording(bool on)
{
    // This setter and those below signal only a real change, so repeated calls with the same value
    // stay silent.
    if (on == m_isRecording)
        return;
    m_isRecording = on;
    emit isRecordingChanged(on);
}

void RadarRecordModel::setRefreshWhenRecording(bool on)
{
    if (on == m_refreshWhenRecording)
        return;
    m_refreshWhenRecording = on;
    emit refreshWhenRecordingChanged(on);
}

// Changes the flag alone; the selected names are changed by selectAll, setSelection and refresh.
void RadarRecordModel::setAllSelected(bool on)
{
    if (on == m_allSelected)
        return;
    m_allSelected = on;
    emit allSelectedChanged(on);
}

void RadarRecordModel::setIsExporting(bool on)
{
    if (on == m_isExporting)
        return;
    m_isExporting = on;
    emit isExportingChanged(on);
}

void RadarRecordModel::setIsSelected(bool on)
{
    if (on == m_isSelected)
        return;
    m_isSelected = on;
    emit isSelectedChanged(on);
}

}  // namespace korvel::ecs::gui
