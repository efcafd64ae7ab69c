#include "system/BackupModel.h"

#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "shell/CommonModel.h"
#include "shell/ShortcutHandlers.h"

#include <algorithm>

namespace korvel::ecs::gui {

BackupModel::BackupModel(QObject* parent) : QAbstractListModel(parent)
{
    qRegisterMetaType<QFileInfo>("QFileInfo");
}

Backup* BackupModel::backupService()
{
    App* app = App::GetInstance();
    Backup* backup = app ? app->GetBackup() : nullptr;
    if (!backup || backup == m_connected)
        return backup;
    // Queued: workers never wait for the GUI thread, so shutting down cannot deadlock, and the
    // statuses keep their order. Made at the first use too, so that a page opened before the
    // view models are started still hears how its operations end.
    connect(backup, &Backup::backupStatusChanged, this, &BackupModel::onBackupStatusChanged, Qt::QueuedConnection);
    connect(backup, &Backup::restoreStatusChanged, this, &BackupModel::onRestoreStatusChanged, Qt::QueuedConnection);
    connect(backup, &Backup::exportStatusChanged, this, &BackupModel::onExportStatusChanged, Qt::QueuedConnection);
    connect(backup, &Backup::searchStatusChanged, this, &BackupModel::onSearchStatusChanged, Qt::QueuedConnection);
    connect(backup, &Backup::backupFound, this, &BackupModel::onBackupFound, Qt::QueuedConnection);
    connect(backup, &Backup::databasePendingChanged, this, &BackupModel::onDatabasePendingChanged,
            Qt::QueuedConnection);
    m_connected = backup;
    // A start may have found the database waiting before the page was made.
    onDatabasePendingChanged(backup->databasePending());
    return backup;
}

bool BackupModel::initialize()
{
    if (!backupService()) {
        LOG_E << "backup is nullptr";
        return false;
    }
    return true;
}

int BackupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant BackupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || !validRow(index.row()))
        return {};
    const BackupStruct& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case CreationTimeRole: {
        IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
        CommonModel* common = gui ? gui->commonModel() : nullptr;
        const QString date = common ? common->getDateFormat() : QStringLiteral("dd/MM/yyyy");
        return row.creationTime.toLocalTime().toString(QStringLiteral("hh:mm ") + date);
    }
    case FileRole: return row.file;
    case VersionRole: return row.version;
    default: return {};
    }
}

QHash<int, QByteArray> BackupModel::roleNames() const
{
    return {{CreationTimeRole, "CreationTimeRole"}, {FileRole, "FileRole"}, {VersionRole, "VersionRole"}};
}

void BackupModel::setInProgress(bool value)
{
    if (m_inProgress == value)
        return;
    m_inProgress = value;
    emit inProgressChanged();
}

void BackupModel::setSearchInProgress(bool value)
{
    if (m_searchInProgress == value)
        return;
    m_searchInProgress = value;
    emit searchInProgressChanged();
}

void BackupModel::makeBackup()
{
    if (Backup* backup = backupService())
        backup->makeBackup({Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts});
}

void BackupModel::restoreBackup(int index)
{
    Backup* backup = backupService();
    if (backup && validRow(index))
        backup->restoreBackup(m_rows[static_cast<size_t>(index)].file);
}

bool BackupModel::deleteBackup(int index)
{
    Backup* backup = backupService();
    if (!backup || !validRow(index) || !backup->deleteBackup(m_rows[static_cast<size_t>(index)].file))
        return false;
    beginResetModel();
    m_rows.erase(m_rows.begin() + index);
    endResetModel();
    return true;
}

bool BackupModel::exportBackup(int index, const QString& path)
{
    Backup* backup = backupService();
    if (!backup || !validRow(index) || !backup->exportBackup(m_rows[static_cast<size_t>(index)].file, path))
        return false;
    setInProgress(true);
    return true;
}

QStringList BackupModel::getExportMedia() const
{
    return ecsUtils::getAvaliableFlashes();
}

bool BackupModel::startSearchBackupOnMedia()
{
    Backup* backup = backupService();
    if (!backup || !backup->startSearchBackup())
        return false;
    ++m_searchesUnderWay;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    setSearchInProgress(true);
    return true;
}

void BackupModel::stopSearchBackupOnMedia()
{
    if (Backup* backup = backupService())
        backup->stopSearchBackup();
}

void BackupModel::onBackupStatusChanged(Backup::BackupStatus status)
{
    setInProgress(status == Backup::Started);
    emit backupStatusChangedSignal(status);
}

void BackupModel::onRestoreStatusChanged(Backup::BackupStatus status)
{
    App* app = App::GetInstance();
    if (!app)
        return;
    setInProgress(status == Backup::Started);
    if (status == Backup::Succeeded) {
        // The restored data is read at start-up: the console restarts ("Reboot", code 1).
        postExitRequest(1);
    }
    emit restoreStatusChangedSignal(status);
}

void BackupModel::onExportStatusChanged(Backup::BackupStatus status)
{
    if (status == Backup::Started)
        return;
    setInProgress(false);
    Backup* backup = backupService();
    m_exportError = status == Backup::Failed && backup ? backup->lastExportError() : QString();
    emit exportStatusChangedSignal(status);
}

void BackupModel::onSearchStatusChanged(Backup::BackupStatus status)
{
    if (status == Backup::Started)
        return;
    // The end of a search that ended just as a new one started comes after the new one cleared
    // the list: only the last search's end says the list is whole.
    if (m_searchesUnderWay > 0 && --m_searchesUnderWay > 0)
        return;
    setSearchInProgress(false);
    emit searchStatusChangedSignal(status);
}

bool BackupModel::parseName(const QFileInfo& info, BackupStruct& row)
{
    const QStringList parts = info.fileName().remove(QStringLiteral(".tar")).split(QLatin1Char('_'));
    if (parts.size() != 2)
        return false;
    // The digits are UTC: read as local time, an hour the local clock skips in spring would not
    // exist and the backup could not be listed. The list shows the officer's local time.
    const QString digits = parts[0];
    const QDate date = QDate::fromString(digits.mid(7), QStringLiteral("ddMMyyyy"));
    const QTime clock = QTime::fromString(digits.left(6), QStringLiteral("hhmmss"));
    if (digits.size() != 15 || digits.at(6) != QLatin1Char('-') || !date.isValid() || !clock.isValid())
        return false;
    bool isNumber = false;
    const int version = parts[1].toInt(&isNumber);
    if (!isNumber || version == 0)
        return false;
    row = {info.absoluteFilePath(), version, QDateTime(date, clock, Qt::UTC)};
    return true;
}

void BackupModel::onDatabasePendingChanged(bool pending)
{
    // The service's own flag: a change queued behind a newer one is not taken for the newest.
    const Backup* backup = m_connected.data();
    const bool now = backup ? backup->databasePending() : pending;
    if (m_databasePending == now)
        return;
    m_databasePending = now;
    emit databasePendingChanged();
}

void BackupModel::onBackupFound(QFileInfo info)
{
    BackupStruct row;
    // A search that ended as the next one started may still be telling what it found.
    if (!parseName(info, row) ||
        std::any_of(m_rows.begin(), m_rows.end(), [&row](const BackupStruct& other) { return other.file == row.file; }))
        return;
    auto before = std::find_if(m_rows.begin(), m_rows.end(),
                               [&row](const BackupStruct& other) { return other.creationTime < row.creationTime; });
    const int at = static_cast<int>(before - m_rows.begin());
    beginInsertRows({}, at, at);
    m_rows.insert(before, row);
    endInsertRows();
}

}  // namespace korvel::ecs::gui
