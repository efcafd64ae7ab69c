#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <string>

namespace korvel::ecs::gui {

// The radar-image recordings the host's radar component writes as "*.db" files: asks for a
// recording to start and stop, follows the host's report of it, lists, deletes and exports the
// files to removable media. The export runs on a worker of its own over copies of what it needs.
class RadarRecordModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool refreshWhenRecording READ refreshWhenRecording WRITE setRefreshWhenRecording NOTIFY
                   refreshWhenRecordingChanged)
    Q_PROPERTY(bool allSelected READ allSelected WRITE setAllSelected NOTIFY allSelectedChanged)
    Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setIsSelected NOTIFY isSelectedChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, SizeRole, SelectedRole };

    // One file copy that fails when the target exists; false with the reason.
    using CopyStep = std::function<bool(const QString& from, const QString& to, QString* error)>;
    // One file removal; false with the reason.
    using RemoveStep = std::function<bool(const QString& path, QString* error)>;

    static constexpr const char* kExportThreadName = "RadarRecordM export";

    // The records directory under the host's seventh path (empty without the settings).
    explicit RadarRecordModel(QObject* parent = nullptr);
    RadarRecordModel(const QString& recordsDir, QObject* parent);
    // Waits for a running export; nothing is reported after.
    ~RadarRecordModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void startRecord(bool compression);
    Q_INVOKABLE void stopRecord();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void deleteSelectedRecords();
    Q_INVOKABLE void setSelection(int index, bool selection);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void exportSelected(const QString& media);

    void recordingStarted(const std::string& path);
    void recordingStopped();
    // The refresh timer's tick: the recording's row is read again.
    void refreshTick();

    bool isRecording() const { return m_isRecording; }
    bool refreshWhenRecording() const { return m_refreshWhenRecording; }
    bool allSelected() const { return m_allSelected; }
    bool isExporting() const { return m_isExporting; }
    bool isSelected() const { return m_isSelected; }
    void setIsRecording(bool on);
    void setRefreshWhenRecording(bool on);
    void setAllSelected(bool on);
    void setIsExporting(bool on);
    void setIsSelected(bool on);

    QString recordsDir() const { return m_recordsDir; }
    QString recordingPath() const { return m_recordingPath; }
    const QStringList& records() const { return m_records; }
    QTimer* refreshTimer() { return &m_refreshTimer; }
    void setCopyStep(CopyStep copy) { m_copy = std::move(copy); }
    void setRemoveStep(RemoveStep remove) { m_remove = std::move(remove); }
    // Where the radar in use comes from (the radar settings model by default).
    void setCurrentRadar(std::function<int()> current) { m_currentRadar = std::move(current); }

signals:
    void isRecordingChanged(bool isRecording);
    void refreshWhenRecordingChanged(bool refreshWhenRecording);
    void allSelectedChanged(bool allSelected);
    void isExportingChanged(bool isExporting);
    void isSelectedChanged(bool isSelected);
    void exportProcessChanged(QString text);

private:
    void updateSelectionFlags();
    void reportExport(const QString& text);

    QStringList m_records;
    QStringList m_selection;
    QString m_recordsDir;
    QString m_recordingPath;
    QTimer m_refreshTimer;
    bool m_isRecording = false;
    bool m_refreshWhenRecording = false;
    bool m_allSelected = false;
    bool m_isExporting = false;
    bool m_isSelected = false;
    CopyStep m_copy;
    RemoveStep m_remove;
    std::function<int()> m_currentRadar;
    // One export at a time: a second waits for the first.
    QThreadPool m_exports;
};

}  // namespace korvel::ecs::gui
