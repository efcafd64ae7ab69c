#pragma once
#include <QAbstractListModel>
#include <QFuture>
#include <QPointer>

#include <memory>
#include <vector>

#include "core/utils/HandOver.h"
#include "korvel/routes/Route.h"
#include "sdk/IVoyageParameters.h"

namespace korvel::ecs::voyage {
class VoyageProcessor;
}

namespace korvel::ecs::gui {

// The voyage displays: one row per waypoint of the active voyage, and the figures of the moment
// from the engine's voyage parameters. Lets the officer pick the waypoint to steer to.
class VoyageWidgetModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        StartDistanceRole = Qt::UserRole + 1,
        DistanceRole,
        SpeedRole,
        DepthRole,
        CourseRole,
        NameRole,
        EtdRole,
        EtaRole,
        StayTimeRole,
        DiffCourseRole,
    };

    explicit VoyageWidgetModel(QObject* parent = nullptr);
    ~VoyageWidgetModel() override;

    void initialize();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE double distanceToEnd() const;
    Q_INVOKABLE int wpIndex() const;
    Q_INVOKABLE int nextWpIndex() const;
    Q_INVOKABLE double xtd() const;
    Q_INVOKABLE double xtdPort() const;
    Q_INVOKABLE double xtdStbd() const;
    Q_INVOKABLE double currentLagDirection() const;
    Q_INVOKABLE double nextLagDirection() const;
    Q_INVOKABLE double bearingToNextWp() const;
    Q_INVOKABLE double distanceToWOL() const;
    Q_INVOKABLE int secsToNextPoint() const;
    Q_INVOKABLE int secsToEnd() const;
    Q_INVOKABLE double nextLegDistance() const;
    Q_INVOKABLE QString etaTime() const;
    Q_INVOKABLE QString etaDate() const;
    Q_INVOKABLE double voyageDistance() const;
    Q_INVOKABLE double maxSpeed() const;
    Q_INVOKABLE double maxDepth() const;
    Q_INVOKABLE QStringList getWpList() const;
    Q_INVOKABLE QString voyageName() const;
    Q_INVOKABLE QString destination() const;
    Q_INVOKABLE int voyageCheckStatus() const;
    // Steers to the waypoint the officer chose; false, with the reason shown, for one the voyage
    // cannot steer to.
    Q_INVOKABLE bool newWaypointSelected(uint wpIndex);

signals:
    void voyageParametersChanged();

public slots:
    void onVoyageParametersChanged(IVoyageParametersSP params);
    void onVoyageActivated(bool isActive);

private:
    // The voyage shown, with what its rows need worked out once.
    struct Shown
    {
        std::shared_ptr<const Route> route;
        std::vector<double> legNm;  // leg r: waypoint r to r + 1
        std::vector<double> startNm;  // along the route to waypoint r
        std::vector<double> course;  // of leg r
        double maxSpeed = 0.0;
    };

    void show(std::shared_ptr<const Route> route);
    void startDepthTask();
    void setDepths(const std::shared_ptr<const Route>& route, std::vector<double> depths);
    double number(int code, double fallback) const;
    QString dateTimeAfter(int waypoint, qint64 extraSeconds) const;
    QString etaText(const QString& format) const;
    void resetRows();
    // The waypoint the ship comes from (code 0 - 1) of the voyage shown, or null.
    const Waypoint* lastWaypoint() const;

    QPointer<voyage::VoyageProcessor> m_processor;
    IVoyageParametersSP m_parameters;
    Shown m_shown;
    std::vector<double> m_depths;
    int m_dateFormat = 0;
    std::vector<QFuture<NoResult>> m_tasks;
};

}  // namespace korvel::ecs::gui
