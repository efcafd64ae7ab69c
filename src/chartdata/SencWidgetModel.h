#pragma once
// The chart-data page: its child models, the media scan, chart installation and the results
// of installations and deletions.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QStringList>

#include "chartdata/SencTreeModel.h"
#include "core/RowListModel.h"
#include "sdk/SencRecords.h"

// The installed SA certificates. LATER(certificates): the list and its deletion.
class SACertsModel : public korvel::ecs::gui::RowListModel
{
    Q_OBJECT
public:
    explicit SACertsModel(QObject* parent = nullptr) : RowListModel({"name", "issuer", "expires"}, parent) {}
};

namespace korvel::ecs::gui {

// The chart installation journal.
// LATER(installation journal): its rows.
class JournalTable : public RowTableModel
{
    Q_OBJECT
public:
    explicit JournalTable(QObject* parent = nullptr) : RowTableModel({"time", "operation", "dataset", "result"}, parent)
    {
    }
};

// The records of one chart update.
class UpdateRecordsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit UpdateRecordsModel(QObject* parent = nullptr) : RowListModel({"cell", "update", "status"}, parent) {}
};

// The update history of one cell; owns the records of the selected update.
// LATER(chart update history): the rows of both and their rejection.
class SencUpdateListModel : public RowListModel
{
    Q_OBJECT
public:
    explicit SencUpdateListModel(QObject* parent = nullptr);
    // Virtual so that a test can take it away.
    virtual UpdateRecordsModel* getUpdateRecordsModel() const { return m_records; }

    void prepareDatasetUpdateHistory(std::shared_ptr<IChartCell> cell);
    std::shared_ptr<IChartCell> cell() const { return m_cell; }
    Q_INVOKABLE QString cellName() const;

private:
    UpdateRecordsModel* m_records = nullptr;
    std::shared_ptr<IChartCell> m_cell;
};

class SencWidgetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isReportLoading READ isReportLoading WRITE setIsReportLoading NOTIFY isReportLoadingChanged)
    Q_PROPERTY(bool isSearching READ isSearching WRITE setIsSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isInstalling READ isInstalling WRITE setIsInstalling NOTIFY isInstallingChanged)
public:
    enum SearchType : int { Charts = 0, Certificates = 2 };
    Q_ENUM(SearchType)
    // What a journal record says was done.
    enum InstallActions : int {
        ChartInstallation = 0,
        ChartDeletion = 1,
        CertificateInstallation = 5,
        CertificateDeletion = 6,
        UpdateRejection = 7,
    };

    explicit SencWidgetModel(QObject* parent = nullptr);
    // Waits for its scan and installation tasks (a running scan is told to stop).
    ~SencWidgetModel() override;
    void initialize();

    // Owned by this model; virtual so that a test can take one away.
    virtual SACertsModel* GetSACertsModel() const { return m_certs; }
    virtual SencTreeModel* GetSencTreeModel() const { return m_tree; }
    virtual JournalTable* GetJournalTable() const { return m_journal; }
    virtual SencUpdateListModel* GetSencUpdateListModel() const { return m_updates; }

    Q_INVOKABLE bool isReportLoading() const { return m_isReportLoading; }
    bool isSearching() const { return m_isSearching; }
    bool isInstalling() const { return m_isInstalling; }
    void setIsReportLoading(bool loading);
    void setIsSearching(bool searching);
    void setIsInstalling(bool installing);

    Q_INVOKABLE void btnScanEncsClicked();
    Q_INVOKABLE void btnScanCertsClicked();
    Q_INVOKABLE void cancelSearch();
    // True when the installation task was started.
    Q_INVOKABLE bool installCharts(const QString& path, const QString& dsName);
    Q_INVOKABLE void loadDatasets();

    // Runs the scan of that type over the roots on the calling thread.
    void searchFile(int type, const QStringList& roots);
    void processChartInstallResult(const QString& dsName, const ChartInstallationResults& results, int action);
    void writeInstallationResultToLogbook(int action, const QStringList& lines);
    static bool isInstallationResultError(InstallationResult result);
    QString getInstallationMessageText(bool warnings, bool errors) const;

    // UTC "now" of the journal records; tests set it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

public slots:
    void prepareDatasetUpdateHistory(const QModelIndex& index);

signals:
    void isReportLoadingChanged();
    void isSearchingChanged();
    void isInstallingChanged();
    void fileFounded(int type, const QString& info);
    void reportReceived(bool isValidReport);
    void showInfo(const QString& text);

private:
    void startScan(SearchType type);
    // Walks the roots as the scans do (no links; the flag read before each root and after each
    // step); `visit` answers false to stop. False when stopped.
    bool walkMedia(const QStringList& roots, const std::function<bool(const QFileInfo&)>& visit) const;
    void searchCharts(const QStringList& roots);
    void searchNames(const QStringList& roots, const QString& pattern);
    void runInstallation(const QString& path, const QString& dsName);
    QStringList installationLines(const QString& dsName, const ChartInstallationResults& results, bool& warnings,
                                  bool& errors) const;
    QString tableText(InstallationResult result, const QString& name) const;
    // Runs the task on the global pool, then `last` whatever the task did; the destructor
    // waits for both.
    void startTask(std::function<void()> task, std::function<void()> last);
    bool insideMediaRoot(const QString& path) const;

    SACertsModel* m_certs = nullptr;
    SencTreeModel* m_tree = nullptr;
    JournalTable* m_journal = nullptr;
    SencUpdateListModel* m_updates = nullptr;
    bool m_isReportLoading = false;
    std::atomic<bool> m_continueSearch{false};
    bool m_isSearching = false;
    bool m_isInstalling = false;
    SencReport m_report;
    QHash<InstallationResult, QString> m_messages;

    std::function<QDateTime()> m_clock;
    std::mutex m_tasksMutex;
    std::condition_variable m_tasksDone;
    int m_tasks = 0;
};

}  // namespace korvel::ecs::gui
