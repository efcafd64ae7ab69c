#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include <QFuture>
#include <QObject>
#include <QStringList>

#include "core/utils/HandOver.h"

class QQmlContext;
class QThread;
class QTimer;

namespace korvel::ecs::gui {

class ManualUpdatesDatasetTableModel;
class ManualUpdatesHistoryTreeModel;
class ManualUpdatesObjectEditorModel;
class UserChartImportSearcher;

// The manual-updates page: its models, the periodic clean-up of old manual updates, and the
// user chart's export to and import from removable media.
class ManualUpdates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList importUserChartPathes READ importUserChartPathes WRITE setImportUserChartPathes NOTIFY
                   importUserChartPathesChanged)
    Q_PROPERTY(bool importSearchInProcess READ importSearchInProcess WRITE setImportSearchInProcess NOTIFY
                   importSearchInProcessChanged)
    // An import reads its file on the pool: the page shows it busy and offers to cancel it.
    Q_PROPERTY(bool importInProcess READ importInProcess NOTIFY importInProcessChanged)
public:
    // A manual update older than this is dropped by the clean-up.
    static constexpr qint64 kMaxAgeMs = 7'889'400'000;
    static constexpr int kPurgeIntervalMs = 6 * 60 * 60 * 1000;
    // Passes after failed deletions stop once more failures than this were counted.
    static constexpr int kMaxPurgeFailures = 10;

    explicit ManualUpdates(QObject* parent = nullptr);
    ~ManualUpdates() override;

    // Publishes this object and its models to `context`; a missing one is logged.
    void setQmlContext(QQmlContext* context);
    // Starts the periodic clean-up; its first run is one interval later.
    bool initialize();

    ManualUpdatesDatasetTableModel* getManualUpdatesDatasetTableModel() const { return m_datasetTable; }
    // The object editor with its dictionary, attribute and slave models; null when missing.
    ManualUpdatesObjectEditorModel* getManualUpdatesObjectEditorModel() const { return m_objectEditor; }
    ManualUpdatesHistoryTreeModel* getManualUpdatesHistoryTreeModel() const { return m_historyTree; }

    QStringList importUserChartPathes() const { return m_importUserChartPathes; }
    bool importSearchInProcess() const { return m_importSearchInProcess; }
    bool importInProcess() const { return m_importInProcess; }
    // Waits for an import started by the page; for tests and the destructor.
    void waitForImport();

    // One clean-up, on the calling thread: passes until one deletes without failure or more
    // than kMaxPurgeFailures failed. Returns the number of passes made.
    int purgeOldManualUpdates();
    // The clean-up's clock (ms since the epoch, also the export file's time), the pause between
    // passes and the timer's interval; for tests.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setPurgePause(std::function<void()> pause) { m_pause = std::move(pause); }
    void setPurgeInterval(int ms) { m_purgeIntervalMs = ms; }
    QTimer* purgeTimer() const { return m_purgeTimer; }
    // The export media in place of the mounted volumes; for tests.
    void setMediaSource(std::function<QStringList()> source) { m_media = std::move(source); }
    // Waits for a clean-up started by the timer.
    void waitForPurge();

public slots:
    // Starts the import of the file at `index` off the GUI thread; true when it was started. Its
    // end shows its result through showInfo.
    bool importUserChart(int index);
    // The running import stops reading and adds nothing.
    void cancelImport();
    bool exportUserChart(const QString& media);
    QStringList getExportMedia() const;
    void scanUserChartsImport();
    void setImportUserChartPathes(const QStringList& pathes);
    void setImportSearchInProcess(bool inProcess);

signals:
    void showInfo(QString info);
    void startSearch();
    void stopImportSearch();
    void importUserChartPathesChanged(QStringList importUserChartPathes);
    void importSearchInProcessChanged(bool importSearchInProcess);
    void importInProcessChanged(bool importInProcess);

private:
    // Stops the search, waits for its thread and deletes both (GUI thread).
    void endImportSearch();
    void publishEditor(QQmlContext* context);
    void onPurgeDue();
    void importFinished(bool done, bool cancelled, const QString& refusal);
    qint64 now() const;

    ManualUpdatesDatasetTableModel* m_datasetTable = nullptr;
    ManualUpdatesObjectEditorModel* m_objectEditor = nullptr;
    ManualUpdatesHistoryTreeModel* m_historyTree = nullptr;
    QStringList m_importUserChartPathes;
    QThread* m_searchThread = nullptr;
    UserChartImportSearcher* m_searcher = nullptr;
    bool m_importSearchInProcess = false;
    QTimer* m_purgeTimer = nullptr;

    std::function<qint64()> m_clock;
    std::function<void()> m_pause;
    std::function<QStringList()> m_media;
    int m_purgeIntervalMs = kPurgeIntervalMs;
    std::atomic<bool> m_purging{false};
    QFuture<NoResult> m_purge;
    bool m_importInProcess = false;
    // The running import's cancel flag, shared with its task.
    std::shared_ptr<std::atomic<bool>> m_importCancelled;
    QFuture<NoResult> m_import;
};

}  // namespace korvel::ecs::gui
