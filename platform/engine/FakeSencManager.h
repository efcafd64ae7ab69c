#pragma once
// Stand-in for the engine's chart manager: the installed datasets, and, with a data root set,
// installation and deletion into a writable chart storage (ChartStorage.h). Any thread may
// call it; installations and deletions run one at a time.
#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QJsonValue>

#include "CallJournal.h"
#include "CertificateStore.h"
#include "ChartArchive.h"
#include "ChartData.h"
#include "ChartInstaller.h"
#include "ChartStorage.h"
#include "Gate.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "sdk/ISencManager.h"

namespace sim {

class FakeSDKScene;

// The run report's "charts": [{"cell", "edition", "update"}] of every installed cell.
QJsonValue chartsSection(const std::shared_ptr<const ChartStore>& store);

class FakeSencManager;
// The run report's "certificates": how many SA certificates are installed at the end.
QJsonValue certificatesSection(FakeSencManager* senc);

class FakeSencManager : public ISencManager
{
public:
    explicit FakeSencManager(CallJournal& journal) : m_journal(journal) {}

    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    bool getDatasets(std::vector<std::shared_ptr<IChartDataSet>>& datasets) override;
    bool checkChartSource(const std::wstring& directory, std::shared_ptr<IChartSourceInfo>& info) override;
    bool installChartData(const std::wstring& path, const std::wstring& datasetName,
                          ChartInstallationResults& results) override;
    bool deleteCharts(const std::shared_ptr<IChartDataSet>& dataset, const IChartCellSP& cell,
                      ChartInstallationResults& results) override;
    bool showCells(const std::vector<IChartCellSP>& cells) override;
    bool hideCells(const std::vector<IChartCellSP>& cells) override;
    // The visible cells whose extent meets the rectangle, best first, and their features met
    // by it, with the attributes kept by acronym.
    bool getObjectInspectorInfo(ISDKScene* scene, const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                ObjectInspectorInfo& info) override;
    // The scene given to setScenes by that name draws the records of the updates first..last
    // (not rejected) of the installed cell; false without such a scene, cell or record.
    bool showCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell, uint32_t firstUpdate,
                        uint32_t lastUpdate) override;
    bool hideCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell) override;
    // Rebuilds the cell from the base and updates kept beside it, up to the one before; that
    // update and every later one are kept in the history as rejected. Committed like an
    // installation. False, nothing changed, for an unknown or rejected update or a base.
    bool rejectUpdate(const IChartCellSP& cell, const DatasetUpdateInfo& update) override;
    // Certificates live under the data root (CertificateStore.h); without one none are kept.
    bool getCertificates(std::vector<SACertificate>& certificates) override;
    bool readCertificate(const std::wstring& path, SACertificate& certificate) override;
    // True for result 40 only; 21 for a certificate expired at the stand-in's clock.
    bool installCertificateFile(const std::wstring& path, SACertInstallationResults& results) override;
    // 44, or false with 41 when no equal certificate is installed.
    bool deleteCertificate(const SACertificate& certificate, SACertInstallationResults& results) override;
    // "<html><body>…</body></html>": one table of the datasets' cells with edition, update, issue
    // and update dates and currency; texts from the chart data escaped.
    bool buildReport(int type, const std::vector<std::wstring>& excludedDatasets, SencReport& report) override;

    // The chart data: the shared default store unless one is set; a set store also goes to
    // the scenes given by setScenes, and so does every store an installation makes.
    void setChartStore(std::shared_ptr<const ChartStore> store);
    std::shared_ptr<const ChartStore> chartStore() const;
    // Makes `root` (its "enc_storage") the writable chart storage: what an interrupted change
    // left there is removed, the datasets are loaded. Without one, the data is read-only.
    void setDataRoot(const QString& root, QStringList* errors = nullptr);
    QString dataRoot() const;

    // Test controls.
    void setDatasetsFail(bool fail) { m_fail = fail; }
    // An operation ("checkChartSource", "installChartData", "deleteCharts", "showCells",
    // "hideCells", "getObjectInspectorInfo", "showCellUpdate", "hideCellUpdate", "rejectUpdate",
    // "getCertificates", "readCertificate", "installCertificateFile", "deleteCertificate",
    // "buildReport") that answers false at once.
    void setFailing(const QString& operation, bool failing);
    // The operation throws instead (a failing engine call that escapes).
    void setThrowing(const QString& operation, bool throwing);
    // Callers of the operation wait at the gate (null removes it).
    void setGate(const QString& operation, std::shared_ptr<Gate> gate);
    void setArchiveLimits(const ArchiveLimits& limits);
    void setCommitFault(ChartStorage::Fault fault);
    // getCertificates appends to the caller's list (as an engine may); a failing read then
    // leaves the first certificate in it.
    void setCertificatesAppend(bool append);
    // "Now" of certificate expiry, encrypted data and the report.
    void setClock(std::function<qint64()> clock);

    // Where host event 41 goes (sim::HostEventSink has this form): published after each
    // certificate installed or deleted, and by `announceCertificates`.
    using EventSink =
        std::function<void(int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity)>;
    void setEventSink(EventSink sink);
    // Event 41 once, as the host publishes it when its certificate store is up.
    void announceCertificates();

private:
    bool failing(const char* operation) const;
    void passGate(const char* operation);
    SaCertificates certificates() const;
    CertificateStore certificateStore() const;
    qint64 now() const;
    std::shared_ptr<FakeSDKScene> sceneNamed(const std::wstring& name) const;
    // The installed cell of that dataset and name, null when there is none.
    std::shared_ptr<FakeChartCell> installedCell(const IChartCellSP& cell) const;
    // A copy of the writable storage (and the archive limits); null, with the log line, when
    // the data is read-only.
    std::unique_ptr<ChartStorage> writableStorage(ChartInstallationResults& results,
                                                  ArchiveLimits* limits = nullptr) const;
    // Puts the store in place (visibility carried over by cell) and gives it to the scenes.
    void swapIn(std::shared_ptr<const ChartStore> store);
    std::vector<std::shared_ptr<FakeSDKScene>> scenes() const;
    bool setVisible(const std::vector<IChartCellSP>& cells, bool visible, const char* operation);

    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::shared_ptr<const ChartStore> m_store;
    std::unique_ptr<ChartStorage> m_storage;
    std::vector<std::weak_ptr<FakeSDKScene>> m_scenes;
    std::set<QString> m_failing;
    std::set<QString> m_throwing;
    std::map<QString, std::shared_ptr<Gate>> m_gates;
    ArchiveLimits m_limits;
    ChartStorage::Fault m_commitFault;
    bool m_certificatesAppend = false;
    std::function<qint64()> m_clock;
    EventSink m_sink;
    std::atomic<bool> m_fail{false};
    // One change of the storage at a time.
    std::mutex m_changeMutex;
};

}  // namespace sim
