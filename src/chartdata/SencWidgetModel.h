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
#include <QVariantMap>

#include "chartdata/JournalTable.h"
#include "chartdata/SACertsModel.h"
#include "chartdata/SencTreeModel.h"
#include "chartdata/SencUpdateListModel.h"
#include "sdk/SencRecords.h"

namespace korvel::ecs::gui {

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

    // SA certificates.
    Q_INVOKABLE QVariantMap getCertificateInfo(const QString& path);
    Q_INVOKABLE bool installCertificate(const QString& path);
    void processCertificateInstallResult(const SACertInstallationResults& results, int action);

    // The chart data report: built on the pool (full or short), held, served with its style
    // block and printed to PDF.
    Q_INVOKABLE void btnReportClicked(bool full);
    Q_INVOKABLE bool isReportFull() const { return m_report.type == 0; }
    Q_INVOKABLE QString getReportHtml() const { return addReportCss(QString::fromStdWString(m_report.html)); }
    QString addReportCss(const QString& html) const;
    const SencReport& report() const { return m_report; }
    // Where the PDF is printed first, before it replaces the target; tests make it fail.
    using PdfPrinter = std::function<bool(const QString& html, const QString& path)>;
    void setPdfPrinter(PdfPrinter printer) { m_pdfPrinter = std::move(printer); }
    // dir + "/senc_report_" + local creation time "hh_mm_dd_MM_yy" + "_full"/"_short" + ".pdf".
    QString reportFileName(const QString& dir) const;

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
    void exportReport(const QString& path);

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
    QString certificateDate(qint64 ms) const;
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
    PdfPrinter m_pdfPrinter;
    QHash<InstallationResult, QString> m_messages;

    std::function<QDateTime()> m_clock;
    std::mutex m_tasksMutex;
    std::condition_variable m_tasksDone;
    int m_tasks = 0;
};

}  // namespace korvel::ecs::gui
