#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "korvel/routes/Route.h"
#include "planning/RouteTranserStruct.h"
#include "planning/RoutesEncsModel.h"

class IRoutesManager;

namespace korvel::ecs {
class Routes;
}

namespace korvel::ecs::gui {

// The route list: one row per stored route (the editor's working copies excepted) in the order
// of their creation, the actions of the list page, the page the route widget shows, and the
// route files found on removable media for import and export.
// Distances and arrival times are worked out on the global pool; the search for route files
// runs on a thread of its own. Both reach the rows and the found files under `m_mutex`.
class RoutesListModel : public QAbstractTableModel
{
    Q_OBJECT
    // The route widget's page: 0 list, 1 route editor, 2 import, 3 export, 4 ENC cells,
    // 5 check settings, 6 hazards, 7 event marks, 8 route exchange, 9 print, 10 print
    // settings, 11 schedule.
    Q_PROPERTY(int widgetMode READ widgetMode WRITE setWidgetMode NOTIFY widgetModeChanged)
    Q_PROPERTY(
        QStringList importRoutePathes READ importRoutePathes WRITE setImportRoutePathes NOTIFY importRoutePathesChanged)
    Q_PROPERTY(QStringList mediaDirs READ mediaDirs WRITE setMediaDirs NOTIFY mediaDirsChanged)
    Q_PROPERTY(int exportRouteId READ exportRouteId WRITE setExportRouteId NOTIFY exportRouteIdChanged)
    Q_PROPERTY(bool isRoute450TransferLogicEnabled READ isRoute450TransferLogicEnabled WRITE
                   setIsRoute450TransferLogicEnabled NOTIFY isRoute450TransferLogicEnabledChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,  // 257
        DistanceRole,
        TimeRole,
        FromRole,  // 260
        ToRole,
        UidRole,
        ShowRole,
        DangerRole,
        EtaRole,  // 265
        EtdRole,
        VersionRole,
        TimeChangedRole,  // 268
    };
    enum WidgetMode {
        ListMode = 0,
        EditorMode = 1,
        ImportMode = 2,
        ExportMode = 3,
        EncsMode = 4,
    };
    struct WidgetRoute
    {
        std::shared_ptr<Route> route;
        bool shown = false;
        double distance = 0.0;  // NM
        int64_t eta = 0;  // s since the epoch, 0 = none
    };
    // Larger route files are not listed or imported: the store's reader takes no more.
    static constexpr qint64 kMaxRouteFileBytes = 32 * 1024 * 1024;
    static constexpr int kSearchTickMs = 500;

    explicit RoutesListModel(QObject* parent = nullptr);
    ~RoutesListModel() override;
    void initialize();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Owned by the list; virtual so that a test can take it away.
    virtual RoutesEncsModel* getEncsModel() const { return m_encs; }
    // Starts the distance-and-time task of that row's route.
    void calculateRouteDistanceEta(int row);
    QString newRouteName() const;
    // The row's record, copied under the lock (an empty record outside the list).
    WidgetRoute rowRecord(int row) const;
    bool getRouteByIndex(int row, std::shared_ptr<Route>& route) const;
    QTimer* searchTimer() { return &m_searchTimer; }
    bool isSearching() const { return m_searching.load(); }
    bool hasSearchWorker() const { return m_worker != nullptr; }

    // The walk of the route-file search, on the worker thread: files below `roots` whose name
    // holds `pattern` in any case, appended to `found` under the lock.
    void searchFile(const QStringList& roots, const QString& pattern, QStringList& found);
    // A file that may be listed and imported: a regular file of at most kMaxRouteFileBytes
    // whose resolved path lies below `root`.
    static bool isImportableFile(const QString& path, const QString& root);

    int widgetMode() const { return m_widgetMode; }
    Q_INVOKABLE void setWidgetMode(int mode);
    Q_INVOKABLE int getPrevWidgetMode() const { return m_prevWidgetMode; }
    Q_INVOKABLE void setPrevWidgetMode(int mode) { m_prevWidgetMode = mode; }

    QStringList importRoutePathes() const;
    void setImportRoutePathes(const QStringList& paths);
    QStringList mediaDirs() const { return m_mediaDirs; }
    void setMediaDirs(const QStringList& dirs);
    int exportRouteId() const { return m_exportRouteId; }
    void setExportRouteId(int id);
    bool isRoute450TransferLogicEnabled() const { return m_isRoute450TransferLogicEnabled; }
    void setIsRoute450TransferLogicEnabled(bool enabled);

public slots:
    void btnShowRouteClicked(int row);
    void btnHideRouteClicked(int row);
    bool btnActivateRouteClicked(int row);
    bool btnDeactivateRouteClicked();
    void btnEditRouteClicked(int row);
    void btnCreateRouteClicked();
    void btnDeleteRouteClicked(int row);
    void btnCheckRouteClicked(int row);
    void btnChartsByRouteClicked(int row);
    void setRouteEtd(int row, const QVariant& time);
    QString getRouteNameByIndex(int row) const;
    int getRouteCheckStatus(int row) const;
    // A leg of the row's route has a cross-track limit of 0 (or none): no corridor to monitor.
    bool hasLegsWithoutXtdLimits(int row) const;
    QStringList getOffCheckSettings(int row) const;
    bool isValidRouteNameByIndex(int row) const;
    void resetAllRoutesCheckStatus();
    void selectedRouteChanged(int row);
    void onRouteAdded(const QString& uid);
    void onRouteDeleted(const QString& uid);

    void btnScanRoutesClicked();
    void btnCancelScanRoutesClicked();
    void btnImportRouteClicked(int index);
    void btnScanMedia();
    void btnExportRouteClicked(int mediaIndex, int routeIndex);
    QString checkIfRouteExist(const RouteTranserStruct& transfer) const;

signals:
    void widgetModeChanged(int mode);
    void showInfo(const QString& info);
    void startCheckRoute();
    void stopCheckRoute();
    void importRoutePathesChanged(const QStringList& importRoutePathes);
    void mediaDirsChanged();
    void exportRouteIdChanged(int exportRouteId);
    void isRoute450TransferLogicEnabledChanged(bool isRoute450TransferLogicEnabled);
    void startImportRoutesSearching();
    void stopImportRoutesSearching();

private:
    // The row of that route object now, or -1; the caller holds the lock.
    int rowOfLocked(const Route* route) const;
    void signalAllRows(const QVector<int>& roles);
    void signalRow(int row, int column, const QVector<int>& roles);
    QString timeText(int64_t seconds) const;
    void onSearchTick();
    void joinWorker();
    bool validRow(int row) const;
    // The row's route; null, logged with `badRow` or "route is nullptr", when there is none.
    std::shared_ptr<Route> routeAt(int row, const char* badRow) const;
    // The same for the chart actions, with the engine's routes manager.
    std::shared_ptr<Route> chartRoute(int row, IRoutesManager*& manager) const;

    QPointer<Routes> m_routes;
    RoutesEncsModel* m_encs = nullptr;
    std::vector<WidgetRoute> m_rows;
    QString m_dateFormat = QStringLiteral("dd.MM.yyyy");
    int m_widgetMode = 0;
    int m_prevWidgetMode = 0;
    bool m_initialized = false;
    // Guards the rows against the distance task and the found files against the search.
    mutable std::mutex m_mutex;
    // Shared with the pool tasks, which reach the model through it while it lives.
    struct TaskGuard;
    std::shared_ptr<TaskGuard> m_guard;

    QStringList m_found;
    QStringList m_mediaDirs;
    std::unique_ptr<std::thread> m_worker;
    std::atomic<bool> m_searching{false};
    QTimer m_searchTimer;
    int m_exportRouteId = -1;
    bool m_isRoute450TransferLogicEnabled = false;
};

}  // namespace korvel::ecs::gui
