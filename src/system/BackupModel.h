#pragma once
#include <QAbstractListModel>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "system/Backup.h"

namespace korvel::ecs::gui {

// The backup page: the backups found on the station and on removable media, newest first,
// with the page's busy flags and operations. The service's signals arrive queued.
class BackupModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool inProgress READ inProgress WRITE setInProgress NOTIFY inProgressChanged FINAL)
    Q_PROPERTY(
        bool searchInProgress READ searchInProgress WRITE setSearchInProgress NOTIFY searchInProgressChanged FINAL)
    // Why the last export failed, for the officer; empty after one that succeeded.
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportStatusChangedSignal FINAL)
    // An undone restore left the routes database waiting to be put back: no backup or restore
    // starts meanwhile.
    Q_PROPERTY(bool databasePending READ databasePending NOTIFY databasePendingChanged FINAL)
public:
    enum Roles { CreationTimeRole = Qt::UserRole + 1, FileRole, VersionRole };

    struct BackupStruct
    {
        QString file;
        int version = 0;
        QDateTime creationTime;  // the instant in the name, shown in local time
    };

    explicit BackupModel(QObject* parent = nullptr);
    // Connects the backup service; false without the core or the service.
    bool initialize();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool inProgress() const { return m_inProgress; }
    bool searchInProgress() const { return m_searchInProgress; }
    const QString& exportError() const { return m_exportError; }
    bool databasePending() const { return m_databasePending; }
    void setInProgress(bool value);
    void setSearchInProgress(bool value);

    Q_INVOKABLE void makeBackup();
    Q_INVOKABLE void restoreBackup(int index);
    Q_INVOKABLE bool deleteBackup(int index);
    Q_INVOKABLE bool exportBackup(int index, const QString& path);
    Q_INVOKABLE QStringList getExportMedia() const;
    Q_INVOKABLE bool startSearchBackupOnMedia();
    Q_INVOKABLE void stopSearchBackupOnMedia();

    // The row an archive's name gives; none for a name that does not parse.
    static bool parseName(const QFileInfo& info, BackupStruct& row);

public slots:
    void onBackupStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void onRestoreStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void onExportStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void onSearchStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void onBackupFound(QFileInfo info);
    void onDatabasePendingChanged(bool pending);

signals:
    void backupStatusChangedSignal(int status);
    void restoreStatusChangedSignal(int status);
    void exportStatusChangedSignal(int status);
    void searchStatusChangedSignal(int status);
    void inProgressChanged();
    void searchInProgressChanged();
    void databasePendingChanged();

private:
    // The core's backup service, connected at its first use; null without one.
    Backup* backupService();
    bool validRow(int index) const { return index >= 0 && index < static_cast<int>(m_rows.size()); }
    QPointer<Backup> m_connected;
    std::vector<BackupStruct> m_rows;
    bool m_inProgress = false;
    bool m_searchInProgress = false;
    // Searches started here whose end has not come back yet.
    int m_searchesUnderWay = 0;
    QString m_exportError;
    bool m_databasePending = false;
};

}  // namespace korvel::ecs::gui
