#pragma once
// The alert panel's list: the host alert manager's alerts, sorted, with the most dangerous
// unacknowledged one, acknowledging and silencing, and the chart objects behind the grounding
// alerts for the navigational-hazards page.
#include <QAbstractListModel>
#include <QGeoCoordinate>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "korvel/bam/IAlertsManager.h"
#include "sdk/IChartObject.h"

namespace korvel::bam {

// Admits the alerts that still need the officer's attention.
class AllUnackAlertsFilter : public IAlertFilter
{
public:
    bool setProperty(unsigned, const std::any&) override { return false; }
    bool getProperty(unsigned, std::any&) const override { return false; }
    bool isAllowed(const std::shared_ptr<IAlert>& alert) const override;
};

}  // namespace korvel::bam

namespace korvel::ecs::gui {

// A chart object behind a grounding alert, as the hazards page reads it.
struct AlertHazard
{
    Q_GADGET
    Q_PROPERTY(QString className MEMBER className)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString info MEMBER info)
    Q_PROPERTY(int alertPriority MEMBER alertPriority)
public:
    QString className;
    QString name;
    QString info;
    std::vector<QGeoCoordinate> points;
    int alertPriority = 0;
    IChartObjectSP object;
};

class AlertModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        AlertDataRole = Qt::UserRole + 1,
        AlertIdRole,
        AlertTextRole,
        AlertRaisedTimeRole,
        AlertIsAcknoledgedRole,
        AlertTargetRole,  // bool: the alert is about a target, which the row offers to go to
        AlertKeyRole,  // the alert's identifier and title: the row of one alert across rebuilds
    };
    enum SortOrder { ByPriority = 0, OldestFirst, NewestFirst, UnacknowledgedFirst, AcknowledgedFirst };

    explicit AlertModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void initialize();
    // The most dangerous alert that waits for the officer; one still active before any rectified.
    std::shared_ptr<korvel::bam::IAlert> getMostDangerous() const;
    std::shared_ptr<korvel::bam::IAlertFilter> getFilter();
    // Rebuilds the rows now, on the model's thread.
    void updateAlertsWidgetData();
    int sortOrder() const { return m_sortOrder; }
    // In that order, on one read of each alert: other threads change them meanwhile.
    static void sortAlerts(std::deque<std::shared_ptr<korvel::bam::IAlert>>& alerts, int order);

    Q_INVOKABLE QVariantList getAlertsCount() const;
    Q_INVOKABLE QVariantList getAlertHazards();

public slots:
    void muteAll();
    void acknoledgeMostDangerous();
    void markAsReadCaution();
    void acknoledge(int index);
    // The banner's jump for the row's alert: its target selected and the chart centred on it;
    // false when the alert is about no target the console knows.
    bool showTarget(int index);
    void setDefaultSort();
    void setSortByTime(bool incriment);
    void setSortByAckn(bool incriment);
    // Any thread: the rebuild is queued to the model's thread, one per burst of changes.
    void onAlertsChanged(const korvel::bam::AlertEventInfo& info);
    QStringList getMostDangerousInfo() const;
    // The alert the alert views show: the highest priority among the active alerts, the
    // unacknowledged one first. An acknowledged alarm stays shown, steady, until it is rectified,
    // unless an alert of its priority or above waits for the officer. A rectified alert that
    // waits for acknowledgement is shown only while no alert is active. The seven texts of
    // getMostDangerousInfo and an eighth, "1" when it is the one the acknowledge and read
    // buttons act on (the most dangerous unacknowledged alert), else "0"; empty for none.
    QStringList getShownAlertInfo() const;
    void highlightHazard(uint row);
    void clearHighlightHazard();

    // A grounding check ended: hazardsChanged when its hazards differ from the last check's.
    void onGroundingCheckFinished();

signals:
    void mostDangerousAlertChanged();
    // The grounding check's hazards changed (found, gone, rectified): the hazards page reads
    // them again, so that it never lists what the chart no longer marks.
    void hazardsChanged();

private:
    // An alert by its key and the time its situation began (`targets::alertBeganAt`): the manager
    // may hand out a new object for it.
    using AlertId = std::tuple<std::string, unsigned, int64_t>;
    struct ShipTime
    {
        qint64 ms;
        bool known;  // the ship's time was known when it was stamped
    };

    void setSortOrder(int order);
    void queueRebuild();
    // The ship's time at which the alert's situation began (a distress alarm's the call, which
    // a restart raises again), stamped when it is first seen: the offset in force then, not the
    // one at a later showing (the console clock may have been set from GNSS meanwhile). One
    // first seen before the ship's time was known takes it once it is.
    qint64 shipTimeOf(const std::shared_ptr<korvel::bam::IAlert>& alert) const;
    static AlertId idOf(const korvel::bam::IAlert& alert, int64_t began);

    mutable std::mutex m_listLock;  // guards m_alerts; never held across an alert-manager call
    std::deque<std::shared_ptr<korvel::bam::IAlert>> m_alerts;
    mutable std::map<AlertId, ShipTime> m_shipTimes;  // guarded by m_listLock
    std::atomic<int> m_sortOrder{ByPriority};
    std::shared_ptr<korvel::bam::IAlertFilter> m_managerFilter;  // model's thread
    std::shared_ptr<korvel::bam::AllUnackAlertsFilter> m_unackFilter;
    std::atomic<bool> m_rebuildQueued{false};
    QVariantList m_hazards;  // model's thread
    std::vector<IChartObjectSP> m_checkedHazards;  // the last check's, model's thread
};

}  // namespace korvel::ecs::gui

Q_DECLARE_METATYPE(korvel::ecs::gui::AlertHazard)
Q_DECLARE_METATYPE(korvel::bam::AlertChangedReason)
