#pragma once
// Stand-in for the engine's chart manager: the installed datasets, and, with a data root set,
// installation and deletion into a writable chart storage (ChartStorage.h). Any thread may
// call it; installations and deletions run one at a time.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QJsonValue>

#include "CallJournal.h"
#include "ChartArchive.h"
#include "ChartData.h"
#include "ChartInstaller.h"
#include "ChartStorage.h"
#include "Gate.h"
#include "sdk/ISencManager.h"

namespace sim {

class FakeSDKScene;

// The run report's "charts": [{"cell", "edition", "update"}] of every installed cell.
QJsonValue chartsSection(const std::shared_ptr<const ChartStore>& store);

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
    // "hideCells", "getObjectInspectorInfo") that answers false at once.
    void setFailing(const QString& operation, bool failing);
    // The operation throws instead (a failing engine call that escapes).
    void setThrowing(const QString& operation, bool throwing);
    // Callers of the operation wait at the gate (null removes it).
    void setGate(const QString& operation, std::shared_ptr<Gate> gate);
    void setArchiveLimits(const ArchiveLimits& limits);
    void setCommitFault(ChartStorage::Fault fault);
    // The end dates (ms) of the SA certificates encrypted data is checked against.
    // LATER(certificates): the installed certificates take this list's place.
    void setCertificateExpiries(std::vector<qint64> endMs);
    void setClock(std::function<qint64()> clock);

private:
    bool failing(const char* operation) const;
    void passGate(const char* operation);
    SaCertificates certificates() const;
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
    std::vector<qint64> m_certificateEnds;
    std::function<qint64()> m_clock;
    std::atomic<bool> m_fail{false};
    // One change of the storage at a time.
    std::mutex m_changeMutex;
};

}  // namespace sim
