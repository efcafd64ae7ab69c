#pragma once
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

#include "targets/TargetAlarms.h"

class ITarget;
class QQmlContext;

namespace korvel::ecs::gui {

class TargetsTableModel;

// The sort order of the targets table. The proxy itself always sorts column 0 ascending; the
// chosen column's role is the sort role and the direction lives in `lessThan`, so that targets
// behind a standing alert (alarms before warnings) stay at the top and targets without a value
// (and passed ones, by CPA and TCPA) at the bottom both ways. Every column with a caption sorts:
// the number and the position by their values, not their texts.
class TargetsTableProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool isSelectedOnly READ isSelectedOnly WRITE setIsSelectedOnly NOTIFY isSelectedOnlyChanged)
    Q_PROPERTY(int sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
public:
    explicit TargetsTableProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

    void initialize(TargetsTableModel* model);
    bool isSelectedOnly() const { return m_selectedOnly; }
    int sortColumn() const { return m_sortColumn; }

public slots:
    // Only the selected target's row is kept while set.
    void setIsSelectedOnly(bool selectedOnly);
    // The same column again reverses the order; another sorts ascending by its role. A column
    // without a value to sort by is refused and the order stays.
    void setSortColumn(int column);
    bool isSortAsc() const { return m_sortAsc; }

signals:
    void isSelectedOnlyChanged(bool selectedOnly);
    void sortColumnChanged(int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    friend class TargetsTableModel;
    bool m_selectedOnly = false;
    int m_sortColumn = -1;
    bool m_sortAsc = true;
};

// Every AIS target (but application-specific messages), ARPA target and radio-station target in
// one table; rebuilt by `refresh`, which the page's timer, each new selection and each change of
// the alerts call (the last two while a page shows the table, else once it is shown). The cells read the engine's targets when asked; which targets are in an alarm
// is the alert manager's account at the refresh. The figures taken from own ship (distance,
// bearing, CPA, TCPA) are read from the engine once per row, fix of own ship and refresh, so that
// a sort by one of them reads each row's figure once, not at each of its comparisons.
class TargetsTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool aisMessagesLogicEnabled READ aisMessagesLogicEnabled WRITE setAisMessagesLogicEnabled NOTIFY
                   aisMessagesLogicEnabledChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    // Whether a page shows the table; a hidden one is rebuilt when it is shown or read again.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        CallSignRole,
        DistRole,
        BrgRole,
        CpaRole,
        TcpaRole,
        TcpaDoubleRole,
        CogRole,
        SogRole,
        HdgRole,
        LatRole,
        LonRole,
        SourceRole,
        IndexRole,
        HasDetailedInfoRole,
        NumberRole,
        HasUnreadMessageRole,
        // bool: an alert about the target stands in the alert manager (as of the refresh)
        DangerousRole,
        // the position in degrees, for sorting
        LatDegreesRole,
        LonDegreesRole,
        // why the target is in an alarm ("SOS" and the nature of distress, "SART", "CPA/TCPA",
        // "Lost"), empty when it is not
        AlarmRole,
        // the highest priority of the alerts standing about the target, -1 for none
        AlarmPriorityRole,
    };
    Q_ENUM(Roles)
    using ITargetSP = std::shared_ptr<ITarget>;

    explicit TargetsTableModel(QObject* parent = nullptr);
    ~TargetsTableModel() override;

    // Publishes the proxy and follows the target selection; always true.
    bool initialize(QQmlContext* context);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The core's release: the table empties and stays empty.
    virtual void shutdown();

    // Owned by the table; virtual so that a test can take it away.
    virtual TargetsTableProxyModel* proxyModel() const { return m_proxy; }

    int mode() const { return m_mode; }
    bool aisMessagesLogicEnabled() const { return m_aisMessagesLogicEnabled; }
    int selectedRow() const { return m_selectedRow; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The source row of the selected target at the last refresh, or -1.
    int selectedSourceRow() const { return m_selectedSourceRow; }
    ITargetSP target(int row) const;

    Q_INVOKABLE void selectTargetFromTable(uint row);

    // Event 11: a refresh once per burst of changes, on the model's thread.
    void alertsChanged();

public slots:
    bool refresh();
    void centerOnTarget(int rowIndex);
    // "name;value;unit" for every attribute the target answers and the dictionary names.
    QStringList getTargetDetailedInfo(ITargetSP target);
    void setMode(int mode);
    void openTargetDetailedInfoPageByIndex(int index);
    void openSelectedTargetDetailedInfo();
    void setAisMessagesLogicEnabled(bool enabled);
    // Own ship moved: the figures taken from it (distance, bearing, CPA, TCPA) are read again,
    // and the detail page's list anew.
    void ownShipMoved();

signals:
    void modeChanged(int mode);
    void aisMessagesLogicEnabledChanged(bool enabled);
    void selectedRowChanged();
    void shownChanged();
    void targetDetailedInfoChanged(QStringList info);

private:
    // A row's figures taken from own ship, each read at its first use since the fix it was read
    // at; NaN for a figure the engine does not give.
    struct Figures
    {
        quint64 fix = 0;
        unsigned read = 0;  // the figures of `Figure` read at `fix`
        double distance = 0, bearing = 0, cpa = 0, tcpa = 0;
    };
    enum Figure : unsigned { Distance = 1, Bearing = 2, Cpa = 4, Tcpa = 8 };
    double figure(int row, const ITarget& target, Figure which) const;
    // Own ship's fix changed (position, course or speed): every figure is read again.
    void ownShipFixed() { ++m_fix; }
    void followOwnShip();

    void replaceItems(std::vector<ITargetSP> items, std::vector<targets::TargetAlarm> alarms);
    void setSelectedRow(int row);
    // The selected target's row in the proxy's present order.
    void followSelection();
    // A change of the selection or the alerts: the rows again now, or once shown again.
    void outdated();

    std::atomic<bool> m_active{true};
    // Hidden until a page shows it: at a full bridge a table no page ever opened would otherwise be
    // rebuilt and re-sorted at each change of the alerts.
    bool m_shown = false;
    bool m_outdated = true;
    TargetsTableProxyModel* m_proxy = nullptr;
    bool m_aisMessagesLogicEnabled = false;
    std::vector<ITargetSP> m_items;
    std::vector<targets::TargetAlarm> m_alarms;  // beside m_items
    mutable std::vector<Figures> m_figures;  // beside m_items
    // Counts own ship's fixes; while own ship is not followed every read goes to the engine.
    quint64 m_fix = 1;
    bool m_fixFollowed = false;
    ITargetSP m_detailed;  // whose attributes the detail page lists
    int m_mode = 0;
    int m_selectedRow = -1;
    int m_selectedSourceRow = -1;
    bool m_connected = false;
    std::atomic<bool> m_refreshQueued{false};
};

}  // namespace korvel::ecs::gui
