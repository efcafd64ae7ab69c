#pragma once
#include <QAbstractTableModel>
#include <QDateTime>
#include <QGeoCoordinate>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "korvel/routes/Route.h"
#include "planning/RoutesEventModel.h"
#include "routes/Routes.h"

class IGroundCheckManager;
class IRouteBuilder;
class ISdkManager;
struct RouteElement;

namespace korvel::ecs::gui {

class RouteHazardsModel;

// The route editor: the table of the edited route, one row per waypoint, and the owner of the
// edit. The route is edited as a copy stored beside its source ("EditableRoute_" + uid); every
// change goes to the copy and to the engine's builder, so the chart shows it at once.
// The length, schedule, XTD and check tasks work on snapshots on the global pool; their results
// are applied here on the GUI thread while the same edit, unchanged since, is open.
class RoutesEditModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(double fullDistance READ fullDistance WRITE setFullDistance NOTIFY fullDistanceChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,  // 257
        CoordRole,
        DataRole,
        TimeRole,
        TextRole,
        PosiXRole,
        LatRole,  // 263
        LonRole,
        TurnRadiusRole,
        DevPortRole,
        DevStarRole,
        PlannedSpeedRole,
        LegGeometryRole,
        LegDistRole,  // 270
        LegBearRole,
        ArrivalTimeRole,
        IndexRole,  // 273
        MinDepthRole = IndexRole + 2,  // 275
        IsStreamUpRole,
        EtaRole,
        EtdRole,
        StayTimeRole,
        DangerRole,  // 280
    };
    static constexpr const char* kEditablePrefix = "EditableRoute_";
    // What the route tables show for a time that is not set.
    static QString noTimeText() { return QStringLiteral("--.--.---- --:--"); }
    // What the check settings page accepts.
    static constexpr int kMaxCatzoc = 999;
    static constexpr int kMaxMinDistance = 9260;
    static constexpr double kMaxSkp = 99.9;

    explicit RoutesEditModel(QObject* parent = nullptr);
    ~RoutesEditModel() override;
    void initialize();
    // The time a new route is named by and a save and a departure are stamped with.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Owned by the editor; virtual so that a test can take one away.
    virtual RoutesEventModel* eventModel() const { return m_events; }
    virtual RouteHazardsModel* hazardsModel() const { return m_hazards; }

    QObject* scene() const { return m_scene; }
    Routes* routes() const { return m_routes; }

    void setEditRoute(std::shared_ptr<Route> route);
    std::shared_ptr<Route> editableRoute() const { return m_route; }
    const std::vector<WaypointSchedule>* routeWaypointSchedule() const { return &m_schedule; }
    const std::vector<std::shared_ptr<WaypointCheckResult>>& checkResults() const { return m_checkResults; }
    std::shared_ptr<IRouteBuilder> builder() const { return m_builder; }

    void selectPoint(const RouteElement& element);
    void insertWaypoint(unsigned index, const QGeoCoordinate& position);
    bool movePoint(const RouteElement& element, bool finished);
    bool deletePoint(const RouteElement& element);
    bool cancelEditRoute();
    bool saveEditableRoute();
    bool resetRouteCheckStatus();
    void calculateEditableRoute();
    void startBusy();
    void finishBusy();

    double fullDistance() const { return m_fullDistance; }
    void setFullDistance(double distance);
    bool isBusy() const { return m_isBusy; }

    Q_INVOKABLE QString editRouteName() const;
    Q_INVOKABLE void setEditRouteName(const QString& name);
    Q_INVOKABLE void startEventMarkEdit(int index);
    Q_INVOKABLE void stopEventMarkEdit();
    Q_INVOKABLE void wpCenterMap(int index);
    Q_INVOKABLE bool isEditing() const { return static_cast<bool>(m_route); }
    Q_INVOKABLE QVariantMap getRouteCheckSettings() const;
    Q_INVOKABLE QStringList getOffCheckSettings() const;
    // The texts of the classes a check with these settings leaves out, in the settings page's
    // order, then the safe-water buoys.
    static QStringList offCheckSettings(const RouteCheckSettingsParams& params);
    Q_INVOKABLE void calculateXTD();
    Q_INVOKABLE int getHazardsWpIndex() const;

    // The leg's sample points: the start, nine steps of a tenth along the initial bearing, the
    // end; false without the engine or when the inverse calculation fails.
    static bool getLegGeometry(ISdkManager* sdk, const Waypoint& from, const Waypoint& to,
                               std::vector<QGeoCoordinate>& points);
    // The worst CATZOC along the leg: 10 without manager or geometry, 6 when a query fails.
    static int getLegCatzoc(ISdkManager* sdk, const Waypoint& from, const Waypoint& to, IGroundCheckManager* manager);
    // The position accuracy in metres a CATZOC value stands for; `manual` beyond 2.
    static int catzocAccuracy(int catzoc, int manual);
    // Length in NM and schedule of a route, as the length-and-schedule task makes them.
    static void routeLengthAndSchedule(const Route& route, double& lengthNm, std::vector<WaypointSchedule>& schedule);

public slots:
    void btnSaveEditRouteClicked();
    bool btnCancelEditRouteClicked();
    void btnCreateWpClicked();
    bool btnDeleteWpClicked(const QVariantList& list);
    void wpDataNewValue(const QVariantList& rows, const QString& roleString, const QVariant& data);
    QString getWpName(int index) const;
    void btnCheckRouteClicked();
    void btnShowDangersClicked(int wpIndex);
    void setRouteCheckSettings(int catzoc, int minDist, double skp, bool isBouy, const QVariantMap& checkSettings);
    int getXtdStatus(bool isLeft, int index) const;
    bool getTurnRadiusStatus(int index) const;
    qint64 getEtaSeconds(int index) const;

signals:
    void selectWp(int index);
    void routeLoaded();
    void fullDistanceChanged();
    void cancelEditRouteSignal();
    void isBusyChanged();

private:
    struct RuleOutcome
    {
        bool geometryChanged = false;
        bool applied = false;
    };
    void setBusy(bool busy);
    void repaint();
    void signalAllRows(const QVector<int>& roles);
    int rowOfNumber(unsigned number) const;
    void removeWaypointRow(int row);
    RuleOutcome applyRule(int row, int role, const QVariant& data);
    bool applyCoordinate(int row, int role, const QString& text);
    bool applyEtd(int row, const QVariant& data);
    // Runs `work` on the pool under the busy counter; `apply` gets its result on the GUI thread
    // while the edit it was started on is still open and unchanged.
    template<class Result>
    void runTask(bool serialised, std::function<Result(const std::shared_ptr<Route>&)> work,
                 std::function<void(Result&, bool current)> apply);
    // The copy of an edit whose Save stored it: a stored route holds what the copy holds.
    bool isSavedCopy(const Route& copy) const;
    QString uniqueUid(QString uid) const;
    static double vesselSetting(int key, bool* present = nullptr);

    RoutesEventModel* m_events = nullptr;
    RouteHazardsModel* m_hazards = nullptr;
    QPointer<QObject> m_scene;
    QPointer<Routes> m_routes;
    std::vector<std::shared_ptr<WaypointCheckResult>> m_checkResults;
    std::shared_ptr<Route> m_route;
    std::shared_ptr<IRouteBuilder> m_builder;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    double m_fullDistance = 0.0;
    // Serialises the length-and-schedule and XTD tasks; shared with them so it outlives the model.
    std::shared_ptr<std::mutex> m_taskMutex = std::make_shared<std::mutex>();
    bool m_isBusy = false;
    std::atomic<int> m_busyCount{0};
    int m_hazardsWpIndex = -1;
    std::vector<WaypointSchedule> m_schedule;
    // Moves on with every recalculation and every edit opened or closed: older results are stale.
    quint64 m_generation = 0;
};

}  // namespace korvel::ecs::gui
