/*
 * Gathers AIS, ARPA and radio station targets into one table and serves it to the views through a
 * proxy that sorts and filters it. A refresh collects the targets, pairs them with their standing
 * alarms, replaces the rows, looks up the selected target and announces the new values, in that
 * order, because the proxy has to re-sort before the selected row can be given as the view counts
 * it. Targets, alarms and cached figures lie in three vectors that share one index and are
 * replaced together. Two row numberings are in use, the source row in those vectors and the proxy
 * row on screen, and a number of one kind must be mapped before it serves as the other. Alert and
 * selection changes are put off while the table is hidden.
 */
#include "targets/TargetsTableModel.h"

#include <QGeoCoordinate>
#include <QQmlContext>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/IDictionaryManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ITarget.h"
#include "targets/TargetReads.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kColumns = 12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leaves out AIS targets without an id and application-specific messages.
class TargetsFilter : public ITargetsFilter
{
public:
    bool isExcluded(std::shared_ptr<ITarget> target) const override
    {
        unsigned long id = 0;
        return !target || !target->getId(id) || (id & kAisAsmBit) != 0;
    }
};

// NaN when absent, 0 when present but not a number.
double tableNumber(const ITarget& target, int code)
{
    // Serves CPA and TCPA. A TCPA that is present but unreadable becomes 0 and sorts as a value,
    // while an absent one is NaN and goes to the bottom.
    QVariant value;
    if (!target.getAttributeValue(code, value))
        return kNaN;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

// NaN when absent or not a number.
double engineNumber(const ITarget& target, int code)
{
    QVariant value;
    bool ok = false;
    // ok stays false when the attribute is absent, so the one test below covers both an absent and
    // an unreadable value.
    const double number = target.getAttributeValue(code, value) ? value.toDouble(&ok) : kNaN;
    return ok ? number : kNaN;
}

// An invalid QVariant is what lessThan() and the views take as "no value", so NaN is turned into
// one here.
QVariant known(double value)
{
    return std::isnan(value) ? QVariant() : QVariant(value);
}

// CPA and TCPA of a passed target are below 0.
bool isPassedOrUnknown(double value, bool passable)
{
    // passable keeps ordinary negatives in the sort: a longitude of -70 is a value like any other,
    // a TCPA of -3 is a passed target.
    return std::isnan(value) || (passable && value < 0);
}

// The role each column of the view sorts by; 0 for a column without one (the row buttons).
int sortRoleOf(int column)
{
    using T = TargetsTableModel;
    // Indexed by the view's column numbers, which are separate from the model's own columns.
    // Column 2 gives NameRole, the order set at the start; a negative column or one from 14 up
    // gives 0, and setSortColumn() then leaves the sort as it was.
    static const int kRoles[] = {T::NumberRole, T::AlarmRole,      T::NameRole,       T::CallSignRole, T::DistRole,
                                 T::BrgRole,    T::CpaRole,        T::TcpaRole,       T::CogRole,      T::SogRole,
                                 T::HdgRole,    T::LatDegreesRole, T::LonDegreesRole, T::SourceRole};
    return column >= 0 && column < int(std::size(kRoles)) ? kRoles[column] : 0;
}

// The detail page's unit of a figure the dictionary gives none where the module knows what it
// holds: the bearings read as bearings, the last report as a moment (5, seconds since the epoch).
int detailUnit(int code, int unit)
{
    switch (code) {
    case TA_TrueBearing:
    case TA_RelativeBearing: return 0;
    case TA_LastReport: return 5;
    default: return unit;
    }
}

}  // namespace

void TargetsTableProxyModel::initialize(TargetsTableModel* model)
{
    setSourceModel(model);
    setDynamicSortFilter(true);
    setSortColumn(2);  // by name
    // Qt's own order stays ascending for good, and column 0 only carries the sort. The role picks
    // the values and m_sortAsc the direction, which lessThan() applies itself; a descending order
    // here would also turn round the alarms and the missing values that must keep their place.
    sort(0, Qt::AscendingOrder);
}

void TargetsTableProxyModel::setIsSelectedOnly(bool selectedOnly)
{
    if (m_selectedOnly == selectedOnly)
        return;
    m_selectedOnly = selectedOnly;
    emit isSelectedOnlyChanged(selectedOnly);
    invalidateFilter();
}

void TargetsTableProxyModel::setSortColumn(int column)
{
    const int role = sortRoleOf(column);
    if (role == 0)
        return;
    // The same column again reverses the direction. The role is unchanged then, so setSortRole()
    // would do nothing and the proxy has to be told to sort anew.
    if (column == m_sortColumn) {
        m_sortAsc = !m_sortAsc;
        invalidate();
        return;
    }
    // Column and direction are set before the role, since setSortRole() sorts at once and
    // lessThan() reads m_sortAsc while it does.
    m_sortColumn = column;
    m_sortAsc = true;
    setSortRole(role);
    emit sortColumnChanged(column);
}

bool TargetsTableProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_selectedOnly)
        return true;
    const auto* table = qobject_cast<const TargetsTableModel*>(sourceModel());
    // With nothing selected the row is -1, which no source row equals, so the filtered view is
    // empty. The answer depends on a member of the table, so the filter must be invalidated
    // whenever that row changes; refresh() does this.
    return table && sourceRow == table->selectedSourceRow();
}

bool TargetsTableProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The targets in an alarm first, whatever the order, then those of a warning: they are the
    // ones to look at.
    const int leftAlarm = sourceModel()->data(left, TargetsTableModel::AlarmPriorityRole).toInt();
    const int rightAlarm = sourceModel()->data(right, TargetsTableModel::AlarmPriorityRole).toInt();
    // To be "less" is to stand nearer the top, so the greater priority has to compare as less. The
    // chosen column decides only between targets of equal priority.
    if (leftAlarm != rightAlarm)
        return leftAlarm > rightAlarm;
    // TcpaRole is display text, by which 10 minutes would come before 2; the comparison uses the
    // number behind it.
    int role = sortRole();
    if (role == TargetsTableModel::TcpaRole)
        role = TargetsTableModel::TcpaDoubleRole;
    QVariant a = sourceModel()->data(left, role);
    QVariant b = sourceModel()->data(right, role);
    if (role == TargetsTableModel::NumberRole) {
        // MMSI or radar number by value; "N/D" is none.
        bool ok = false;
        // The role gives text, by which "1000" would come before "99". A nine-digit MMSI fits a
        // double exactly, so nothing is lost on the way to the numeric comparison below.
        const qulonglong l = a.toString().toULongLong(&ok);
        a = ok ? QVariant(double(l)) : QVariant();
        const qulonglong r = b.toString().toULongLong(&ok);
        b = ok ? QVariant(double(r)) : QVariant();
    }
    if (role == TargetsTableModel::NameRole || role == TargetsTableModel::CallSignRole ||
        role == TargetsTableModel::SourceRole || role == TargetsTableModel::AlarmRole) {
        const std::wstring l = a.toString().toStdWString();
        const std::wstring r = b.toString().toStdWString();
        // The left side is tested first so that two empty texts give false both ways and count as
        // equal; the sort needs such a consistent order. Empty texts stay below the others in
        // either direction. The comparison itself is by character code, so case matters.
        if (l.empty())
            return false;
        if (r.empty())
            return true;
        return m_sortAsc ? l < r : l > r;
    }
    // A value that is missing, NaN or (by CPA and TCPA) a passed target stays at the bottom both
    // ways.
    const bool passable = role == TargetsTableModel::CpaRole || role == TargetsTableModel::TcpaDoubleRole;
    const double l = a.isValid() ? a.toDouble() : kNaN;
    const double r = b.isValid() ? b.toDouble() : kNaN;
    // As with the texts, left comes first so that two unknowns are equal. NaN must not reach the
    // plain comparison, where it would seem equal to every number. With TCPA -3 and 5, the 5
    // stands above in both directions.
    if (isPassedOrUnknown(l, passable))
        return false;
    if (isPassedOrUnknown(r, passable))
        return true;
    return m_sortAsc ? l < r : r < l;
}

// The proxy has this model as its parent. The allocation gives null on failure instead of
// throwing, so users of proxyModel() test it first.
TargetsTableModel::TargetsTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_proxy(new (std::nothrow) TargetsTableProxyModel(this))
{
}

TargetsTableModel::~TargetsTableModel() = default;

bool TargetsTableModel::initialize(QQmlContext* context)
{
    if (auto* proxy = proxyModel()) {
        proxy->initialize(this);
        // A sort moves the rows, not the selection: the selected row goes with its target.
        connect(proxy, &QAbstractItemModel::layoutChanged, this, &TargetsTableModel::followSelection,
                Qt::UniqueConnection);
        if (context)
            context->setContextProperty("TargetsTableProxyModel", proxy);
    } else {
        LOG_E << "Failed create TargetsTableProxyModel";
    }
    setAisMessagesLogicEnabled(true);
    // m_connected keeps a repeated call from connecting twice. It stays false while there is no
    // Targets object, so a later call can still make the connection.
    if (auto* targets = lookup::targets(lookup::quiet); targets && !m_connected) {
        m_connected = true;
        // Queued when the monitoring worker changes the selection.
        connect(targets, &vessel::Targets::targetSelected, this, &TargetsTableModel::outdated);
    }
    followOwnShip();
    return true;
}

int TargetsTableModel::rowCount(const QModelIndex& parent) const
{
    // A table: rows only under the root.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int TargetsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> TargetsTableModel::roleNames() const
{
    return {{NameRole, "NameRole"},
            {CallSignRole, "CallSignRole"},
            {DistRole, "DistRole"},
            {BrgRole, "BrgRole"},
            {CpaRole, "CpaRole"},
            {TcpaRole, "TcpaRole"},
            {TcpaDoubleRole, "TcpaDoubleRole"},
            {CogRole, "CogRole"},
            {SogRole, "SogRole"},
            {HdgRole, "HdgRole"},
            {LatRole, "LatRole"},
            {LonRole, "LonRole"},
            {SourceRole, "SourceRole"},
            {IndexRole, "IndexRole"},
            {HasDetailedInfoRole, "HasDetailedInfoRole"},
            {NumberRole, "NumberRole"},
            {HasUnreadMessageRole, "HasUnreadMessageRole"},
            {DangerousRole, "DangerousRole"},
            {LatDegreesRole, "LatDegreesRole"},
            {LonDegreesRole, "LonDegreesRole"},
            {AlarmRole, "AlarmRole"},
            {AlarmPriorityRole, "AlarmPriorityRole"}};
}

// Takes a source row. A row out of range gives null, so callers test the result and need no range
// check of their own.
TargetsTableModel::ITargetSP TargetsTableModel::target(int row) const
{
    return row >= 0 && row < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(row)] : nullptr;
}

// The answer depends on row and role alone; the index's column plays no part. An unknown role or a
// missing row gives an invalid value.
QVariant TargetsTableModel::data(const QModelIndex& index, int role) const
{
    const ITargetSP item = index.isValid() ? target(index.row()) : nullptr;
    if (!item)
        return {};
    const ITarget& t = *item;
    const int kind = t.getType();
    const auto attribute = [&t](int code) {
        QVariant value;
        return t.getAttributeValue(code, value) ? value : QVariant();
    };
    // Absent and unreadable both become invalid here, never 0, so a missing course is not shown as
    // north.
    const auto number = [&attribute](int code) -> QVariant {
        const QVariant value = attribute(code);
        bool ok = false;
        const double n = value.isValid() ? value.toDouble(&ok) : 0.0;
        return ok ? QVariant(n) : QVariant();
    };
    const int row = index.row();
    switch (role) {
    case NameRole: {
        const QVariant name = attribute(TA_Name);
        return name.isValid() ? QVariant(name.toString()) : QVariant();
    }
    case CallSignRole: {
        const QVariant sign = kind == ITarget::Ais ? attribute(TA_CallSign) : QVariant();
        return sign.isValid() ? QVariant(sign.toString()) : QVariant();
    }
    case DistRole: return known(figure(row, t, Distance));
    case BrgRole: return known(figure(row, t, Bearing));
    case CogRole: return number(TA_Cog);
    case SogRole: return number(TA_Sog);
    case HdgRole: return number(TA_Heading);
    case CpaRole: {
        // A passed target gets -1 as a mark, not as a distance, and lessThan() keeps it at the
        // bottom by it. An unknown TCPA is NaN, which is not below 0, so the CPA itself is still
        // given.
        const double tcpa = figure(row, t, Tcpa);
        return tcpa < 0 ? QVariant(-1) : QVariant(figure(row, t, Cpa));
    }
    case TcpaRole: {
        const double tcpa = figure(row, t, Tcpa);
        if (std::isnan(tcpa))
            return tr("N/D");
        if (tcpa < 0)
            return QStringLiteral("---");
        // TCPA is in minutes: 2.5 gives 2 min 30 sec. Rounding can reach 60 seconds, which is
        // carried over: 4.995 leaves 0.995, that is 59.7 seconds, rounded to 60, and reads 5 min 0
        // sec.
        auto minutes = static_cast<long long>(tcpa);
        auto seconds = static_cast<long long>(std::round((tcpa - static_cast<double>(minutes)) * 60.0));
        if (seconds > 59) {
            ++minutes;
            seconds = 0;
        }
        return QString::number(minutes) + tr("min") + " " + QString::number(seconds) + tr("sec");
    }
    case TcpaDoubleRole: return figure(row, t, Tcpa);
    case LatRole:
    case LonRole: {
        QGeoCoordinate position;
        // A ship that called for help without a position is listed all the same.
        if (!t.getPosition(position))
            return kind == ITarget::RadioStation && attribute(TA_Mmsi).isValid()
                       ? QVariant(role == LatRole ? tr("position unknown") : QString())
                       : QVariant();
        return role == LatRole ? ecsUtils::latToStr(position.latitude()) : ecsUtils::lonToStr(position.longitude());
    }
    case SourceRole: return t.getSourceName();
    // The source row, also when read through the proxy. The methods that take a row without
    // mapping it, centerOnTarget() and openTargetDetailedInfoPageByIndex(), need this number.
    case IndexRole: return index.row();
    case HasDetailedInfoRole: return kind == ITarget::Ais || kind == ITarget::Arpa;
    case NumberRole: {
        // ARPA targets are known by their radar number, the other kinds by MMSI.
        const QVariant value = attribute(kind == ITarget::Arpa ? TA_ArpaNumber : TA_Mmsi);
        bool ok = false;
        const qulonglong n = value.isValid() ? value.toULongLong(&ok) : 0;
        return ok ? QString::number(n) : tr("N/D");
    }
    case HasUnreadMessageRole: return kind == ITarget::Ais && attribute(TA_UnreadMessages).toBool();
    case DangerousRole:
    case AlarmRole:
    case AlarmPriorityRole: {
        const auto row = static_cast<size_t>(index.row());
        const targets::TargetAlarm alarm = row < m_alarms.size() ? m_alarms[row] : targets::TargetAlarm();
        if (role == AlarmRole)
            return alarm.reasons;
        return role == DangerousRole ? QVariant(alarm.priority >= 0) : QVariant(alarm.priority);
    }
    case LatDegreesRole:
    case LonDegreesRole: {
        QGeoCoordinate position;
        if (!t.getPosition(position))
            return {};
        return role == LatDegreesRole ? position.latitude() : position.longitude();
    }
    default: return {};
    }
}

// Gives one figure of a row, read from the target at most once for each own ship fix while the
// cache is in use. A sort asks for the same figure of a row many times over, and this spares the
// repeated reads.
double TargetsTableModel::figure(int row, const ITarget& target, Figure which) const
{
    const auto read = [&target, which] {
        const bool arpa = target.getType() == ITarget::Arpa;
        switch (which) {
        case Distance: return engineNumber(target, TA_Distance);
        case Bearing: return engineNumber(target, TA_TrueBearing);
        case Cpa: return tableNumber(target, arpa ? TA_ArpaCpa : TA_AisCpa);
        default: return tableNumber(target, arpa ? TA_ArpaTcpa : TA_AisTcpa);
        }
    };
    const auto at = static_cast<size_t>(row);
    // Without own ship's fixes to key them by, a figure kept could be older than its position.
    if (!m_fixFollowed || at >= m_figures.size())
        return read();
    Figures& kept = m_figures[at];
    // A new fix number makes all four figures stale at once. Clearing the bits is enough, since a
    // value whose bit is not set is not used.
    if (kept.fix != m_fix) {
        kept.fix = m_fix;
        kept.read = 0;
    }
    double& value = which == Distance  ? kept.distance
                    : which == Bearing ? kept.bearing
                    : which == Cpa     ? kept.cpa
                                       : kept.tcpa;
    // Each Figure is a bit in the read mask, so the four are filled separately and a view that
    // asks for distance alone costs no CPA read. A NaN result is kept too and not asked for again.
    if (!(kept.read & which)) {
        value = read();
        kept.read |= which;
    }
    return value;
}

void TargetsTableModel::followOwnShip()
{
    // Called on every refresh as well, because own ship may not exist at initialisation. Once
    // connected the call ends here, until own ship is destroyed and the next refresh looks for
    // another.
    vessel::OwnShip* ownShip = m_fixFollowed ? nullptr : lookup::ownShip(lookup::quiet);
    if (!ownShip)
        return;
    m_fixFollowed = true;
    // Direct: the figures are stale from the moment own ship moves, before any view hears of it.
    connect(ownShip, &vessel::OwnShip::positionChanged, this, &TargetsTableModel::ownShipFixed);
    connect(ownShip, &vessel::OwnShip::cogChanged, this, &TargetsTableModel::ownShipFixed);
    connect(ownShip, &vessel::OwnShip::sogChanged, this, &TargetsTableModel::ownShipFixed);
    // Gone with own ship: read from the engine again.
    connect(ownShip, &QObject::destroyed, this, [this] { m_fixFollowed = false; });
}

void TargetsTableModel::replaceItems(std::vector<ITargetSP> items, std::vector<targets::TargetAlarm> alarms)
{
    const int before = static_cast<int>(m_items.size());
    const int after = static_cast<int>(items.size());
    // The three vectors change in one step and before the end call, during which the proxy may
    // already read the new rows to filter and sort them.
    const auto take = [&] {
        m_items = std::move(items);
        m_alarms = std::move(alarms);
        // The targets' own reports since the last refresh are read anew too.
        m_figures.assign(m_items.size(), Figures());
    };
    // The views hear of the rows that come or go around the replacement itself.
    if (after > before) {
        // Only the difference in count is announced, at the end of the table: from 5 to 7 targets,
        // rows 5 and 6 are inserted. The rows before them may hold other targets than they did, so
        // the caller has to emit dataChanged afterwards.
        beginInsertRows({}, before, after - 1);
        take();
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        take();
        endRemoveRows();
    } else {
        take();
    }
}

void TargetsTableModel::outdated()
{
    // Nobody sees a hidden table: at a full bridge the alerts change many times a second, and
    // each rebuild reads and sorts every target for no one.
    if (m_shown)
        refresh();
    else
        m_outdated = true;
}

void TargetsTableModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // The rebuild comes before the signal, so whoever reacts to shownChanged finds current rows.
    if (m_shown && m_outdated)
        refresh();
    emit shownChanged();
}

bool TargetsTableModel::refresh()
{
    // Cleared before the work, so a change reported while the rebuild runs can mark the table
    // again.
    m_outdated = false;
    // shutdown() clears m_active, so a refresh that was still queued leaves the table empty and
    // does not touch the SDK.
    if (!m_active) {
        replaceItems({}, {});
        return true;
    }
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager("sdk is nullptr");
    // Without the SDK the present rows stay as they are.
    if (!sdk)
        return true;
    followOwnShip();
    std::vector<ITargetSP> items;
    if (IAisManager* ais = sdk->aisManager())
        ais->getAllTargets(items, std::make_shared<TargetsFilter>());
    else
        LOG_E << "sdk ais is nullptr";
    if (IArpaManager* arpa = sdk->arpaManager()) {
        std::vector<ITargetSP> tracked;
        arpa->getAllTargets(tracked);
        items.insert(items.end(), tracked.begin(), tracked.end());
    } else {
        LOG_E << "sdk arpa is nullptr";
    }
    if (auto* station = lookup::uswRadioStationHandler("UswRadioStationHandler is nullptr"))
        station->getAllTargets(items);
    // The alert manager's account: every target an alert stands about, whatever its kind.
    const std::map<targets::AlarmTarget, targets::TargetAlarm> standing = targets::standingTargetAlarms();
    // One entry for each target at the same index; a target without a standing alert, or one that
    // cannot be named as an alarm target, keeps the default alarm.
    std::vector<targets::TargetAlarm> alarms(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        targets::AlarmTarget named;
        if (!items[i] || !targets::alarmTargetOf(*items[i], named))
            continue;
        if (const auto it = standing.find(named); it != standing.end())
            alarms[i] = it->second;
    }
    // items and alarms are moved from here; the code below works on the members.
    replaceItems(std::move(items), std::move(alarms));

    int sourceRow = -1;
    auto* targets = lookup::targets(lookup::quiet);
    TargetsTableProxyModel* proxy = proxyModel();
    if (targets && proxy) {
        // The match is by isEqual() and not by pointer, and the first one wins. Without a match
        // the row stays -1.
        if (const ITargetSP selected = targets->getSelectedTarget()) {
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i] && m_items[i]->isEqual(selected)) {
                    sourceRow = static_cast<int>(i);
                    break;
                }
        }
    }
    const bool filterMoved = sourceRow != m_selectedSourceRow;
    // Stored before the filter is invalidated, because filterAcceptsRow() reads it during that
    // call.
    m_selectedSourceRow = sourceRow;
    if (proxy && filterMoved && proxy->isSelectedOnly())
        proxy->invalidateFilter();
    // The new values re-sort the view first: the highlighted row is where the target is now.
    if (!m_items.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
    // Called directly as well, since a refresh that leaves the order as it was need not bring a
    // layoutChanged.
    followSelection();
    return true;
}

void TargetsTableModel::alertsChanged()
{
    // A burst of alerts gives one rebuild: the first call sets the flag and posts, the others
    // return until the posted work has begun.
    if (m_refreshQueued.exchange(true))
        return;
    postTo(this, [this] {
        // Cleared before the rebuild, so an alert that arrives during it queues another and is not
        // lost.
        m_refreshQueued = false;
        outdated();
    });
}

void TargetsTableModel::followSelection()
{
    const TargetsTableProxyModel* proxy = proxyModel();
    int proxyRow = -1;
    // The range check matters while rows are being replaced: a layout change may arrive when the
    // table has shrunk and the selected row has not been looked up again. A selected row that the
    // filter hides maps to -1.
    if (m_selectedSourceRow >= 0 && m_selectedSourceRow < rowCount() && proxy) {
        const QModelIndex mapped = proxy->mapFromSource(index(m_selectedSourceRow, 0));
        proxyRow = mapped.isValid() ? mapped.row() : -1;
    }
    setSelectedRow(proxyRow);
}

void TargetsTableModel::setSelectedRow(int row)
{
    if (m_selectedRow == row)
        return;
    m_selectedRow = row;
    emit selectedRowChanged();
}

void TargetsTableModel::selectTargetFromTable(uint row)
{
    const TargetsTableProxyModel* proxy = proxyModel();
    const int rows = proxy ? proxy->rowCount() : rowCount();
    // The row is the proxy's. A -1 from the view arrives as a huge unsigned number and is refused
    // here too.
    if (row >= static_cast<uint>(rows))
        return;
    auto* targets = lookup::targets("targets is nullptr");
    if (!targets)
        return;
    int sourceRow = static_cast<int>(row);
    if (proxy) {
        const QModelIndex mapped = proxy->mapToSource(proxy->index(sourceRow, 0));
        if (!mapped.isValid())
            return;
        sourceRow = mapped.row();
    }
    if (const ITargetSP item = target(sourceRow))
        targets->selectTarget(item);
    // Direct and not through outdated(), so the selected row is renewed even while the table is
    // hidden.
    refresh();
}

void TargetsTableModel::centerOnTarget(int rowIndex)
{
    const ITargetSP item = target(rowIndex);
    QGeoCoordinate position;
    if (!item || !item->getPosition(position))
        return;
    if (ISDKScene* scene = targets::targetSdkScene(QStringLiteral("main"), "main scene is nullptr"))
        scene->setCenter(position);
}

QStringList TargetsTableModel::getTargetDetailedInfo(ITargetSP target)
{
    QStringList info;
    const std::shared_ptr<IVesselDictionary> dictionary = targets::vesselDictionary("Vessel dictionary is nullptr");
    if (!dictionary || !target)
        return info;
    // An attribute is listed when the target has a value and the dictionary has both its
    // information and its name; the rest are skipped. The order of the page is the order of the
    // codes.
    for (int code = TA_Cog; code <= 52449; ++code) {
        QVariant value;
        int unit = -1;
        std::wstring name;
        if (!target->getAttributeValue(code, value) || !dictionary->getAttributeInfo(code, unit) ||
            !dictionary->getAttributeName(code, name))
            continue;
        const QString title = QString::fromStdWString(name);
        bool isInt = false;
        const int coded = value.toInt(&isInt);
        std::wstring text;
        // A coded value is shown by its dictionary text and its unit field stays empty. Other
        // values carry their unit number: 12.5 with unit 3 becomes "title;12.50;3".
        if (isInt && dictionary->getValueText(code, coded, text)) {
            info << title + ";" + QString::fromStdWString(text) + ";";
            continue;
        }
        // A bearing is rounded once, by the page to its tenth: one rounded here first to two
        // places reads 350.6 for 350.651.
        const int decimals = code == TA_TrueBearing || code == TA_RelativeBearing ? 6 : 2;
        const QString shown =
            value.type() == QVariant::Double ? QString::number(value.toDouble(), 'f', decimals) : value.toString();
        info << title + ";" + shown + ";" + QString::number(detailUnit(code, unit));
    }
    return info;
}

void TargetsTableModel::setMode(int mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

void TargetsTableModel::setAisMessagesLogicEnabled(bool enabled)
{
    if (m_aisMessagesLogicEnabled == enabled)
        return;
    m_aisMessagesLogicEnabled = enabled;
    emit aisMessagesLogicEnabledChanged(enabled);
}

void TargetsTableModel::openTargetDetailedInfoPageByIndex(int index)
{
    const ITargetSP item = target(index);
    if (!item)
        return;
    setMode(1);
    // Holding the target itself, not its row, lets ownShipMoved() renew the page after the table
    // has been sorted or rebuilt.
    m_detailed = item;
    emit targetDetailedInfoChanged(getTargetDetailedInfo(item));
}

void TargetsTableModel::openSelectedTargetDetailedInfo()
{
    // Opened from another page while the table was hidden: the selected row as of now.
    if (m_outdated)
        refresh();
    if (m_selectedRow == -1)
        return;
    setMode(1);
    const TargetsTableProxyModel* proxy = proxyModel();
    // m_selectedRow counts the rows on screen, so it has to be mapped back before target() can
    // take it.
    const QModelIndex source = proxy ? proxy->mapToSource(proxy->index(m_selectedRow, 0)) : index(m_selectedRow, 0);
    if (const ITargetSP item = source.isValid() ? target(source.row()) : nullptr) {
        m_detailed = item;
        emit targetDetailedInfoChanged(getTargetDetailedInfo(item));
    }
}

void TargetsTableModel::ownShipMoved()
{
    // Names only the roles that depend on own ship, so a view need not read names, positions or
    // alarms again.
    if (!m_items.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                         {DistRole, BrgRole, CpaRole, TcpaRole, TcpaDoubleRole});
    if (m_mode == 1 && m_detailed)
        emit targetDetailedInfoChanged(getTargetDetailedInfo(m_detailed));
}

void TargetsTableModel::shutdown()
{
    // Comes first, so that no later refresh fills the table again. Clearing the vectors and
    // m_detailed gives up this model's hold on the targets.
    m_active = false;
    beginResetModel();
    m_items.clear();
    m_alarms.clear();
    m_figures.clear();
    m_detailed.reset();
    // Reset before endResetModel(), since the proxy and the views may read the model during that
    // call. The row on screen follows after it, when the table is already empty.
    m_selectedSourceRow = -1;
    endResetModel();
    setSelectedRow(-1);
}

}  // namespace korvel::ecs::gui
