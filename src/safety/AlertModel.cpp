/*
 * Lists the alert manager's alerts, picks the one most in need of the officer, and passes
 * acknowledging, silencing and hazard highlighting on. A reported change queues a rebuild on the
 * model's thread, which fetches, sorts and stamps a fresh list and swaps it in within a model
 * reset. m_listLock guards the list and the ship-time stamps; the manager is called outside it,
 * because it may call back. For cautions the alert's user data holds a read flag that the filter
 * goes by. Hazards come from the grounding check, and a row to highlight refers to the last
 * getAlertHazards() result.
 */
#include "safety/AlertModel.h"

#include <QQmlEngine>
#include <QThread>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "safety/GroundingCheck.h"
#include "sdk/IDictionaryManager.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "targets/TargetAlarms.h"

namespace korvel::bam {

// Lets through what still waits for the officer. Outside cautions that is decided by the state,
// and a silenced alert still counts as waiting, since silencing is not acknowledging.
bool AllUnackAlertsFilter::isAllowed(const std::shared_ptr<IAlert>& alert) const
{
    if (!alert || alert->isExcluded())
        return false;
    if (alert->priority() != Caution) {
        const int state = alert->state();
        return state == RectifiedUnacknowledged || state == Silenced || state == Unacknowledged;
    }
    const std::any data = alert->userData();
    // The pointer form of any_cast gives null for empty or differently typed data instead of
    // throwing, so such a caution counts as unread. The pointer reaches into the local copy, which
    // must stay alive beside it.
    const bool* read = std::any_cast<bool>(&data);
    return !(read && *read);
}

}  // namespace korvel::bam

namespace korvel::ecs::gui {

namespace bam = korvel::bam;
using AlertSP = std::shared_ptr<bam::IAlert>;

// Sorts on what each alert said once: the manager changes alerts from other threads, and a
// comparison that changes its mind in the middle of a sort may run off the list.
void AlertModel::sortAlerts(std::deque<AlertSP>& alerts, int order)
{
    struct Seen
    {
        AlertSP alert;
        int priority;
        int64_t raised;
        bool acknowledged;
    };
    std::vector<Seen> seen;
    seen.reserve(alerts.size());
    for (const AlertSP& a : alerts)
        seen.push_back({a, a->priority(), targets::alertBeganAt(*a), a->isAcknowledged()});
    // A stable sort keeps alerts that compare equal in the manager's order, which is what orders
    // each group when sorting by acknowledgement.
    const auto by = [&](auto less) { std::stable_sort(seen.begin(), seen.end(), less); };
    switch (order) {
    case AlertModel::ByPriority:
        by([](const Seen& a, const Seen& b) {
            // Priority decides, then the later start: priorities 2, 3, 2 begun at 10, 5, 20 come
            // out as 3, then 2 from 20, then 2 from 10.
            if (a.priority != b.priority)
                return a.priority > b.priority;
            return a.raised > b.raised;
        });
        break;
    case AlertModel::OldestFirst: by([](const Seen& a, const Seen& b) { return a.raised < b.raised; }); break;
    case AlertModel::NewestFirst: by([](const Seen& a, const Seen& b) { return a.raised > b.raised; }); break;
    case AlertModel::UnacknowledgedFirst:
        by([](const Seen& a, const Seen& b) { return !a.acknowledged && b.acknowledged; });
        break;
    case AlertModel::AcknowledgedFirst:
        by([](const Seen& a, const Seen& b) { return a.acknowledged && !b.acknowledged; });
        break;
    // The list still holds its own pointers here, so an unknown order leaves it complete and as
    // the manager gave it.
    default: return;
    }
    for (size_t i = 0; i < seen.size(); ++i)
        alerts[i] = std::move(seen[i].alert);
}

namespace {

// The main scene's chart-engine scene; the missing link named.
ISDKScene* mainSdkScene()
{
    if (!lookup::guiRoot("gui nullptr"))
        return nullptr;
    IScene* scene = lookup::scene(QStringLiteral("main"), "scene nullptr");
    if (!scene)
        return nullptr;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene)
        LOG_E << "sdkScene nullptr";
    return sdkScene;
}

// A text attribute: a value that does not convert reads as empty; an absent one leaves `field`.
void readText(const IChartObject& object, int code, QString& field)
{
    object.getAttributeValueT<QString>(code, field);
}

}  // namespace

AlertModel::AlertModel(QObject* parent)
    : QAbstractListModel(parent), m_unackFilter(std::make_shared<bam::AllUnackAlertsFilter>())
{
    // A static's initialiser runs once for the whole program, so further models do not register
    // the types again.
    static const bool registered = [] {
        qRegisterMetaType<AlertHazard>("AlertHazard");
        qmlRegisterUncreatableType<AlertHazard>("AlertHazard", 1, 0, "AlertHazard", "MyStruct is a data type");
        return true;
    }();
    Q_UNUSED(registered);
}

int AlertModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_listLock);
    return int(m_alerts.size());
}

QVariant AlertModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0)
        return {};
    // Only the pointer is taken under the lock. The alert is asked after it is released, and
    // shipTimeOf() locks the same mutex, which would deadlock if it were still held.
    AlertSP alert;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        if (size_t(index.row()) >= m_alerts.size())
            return {};
        alert = m_alerts[size_t(index.row())];
    }
    if (!alert)
        return {};
    switch (role) {
    case AlertDataRole:
        // Three values run together, so the text changes when any of them does: priority 2, state
        // 1 and acknowledged read 211.
        return QString::number(alert->priority()) + QString::number(alert->state()) +
               QString::number(alert->isAcknowledged() ? 1 : 0);
    case AlertIdRole: {
        const auto key = alert->key();
        return key ? QString::number(key->id()) : QString();
    }
    case AlertTextRole: return QString::fromStdWString(alert->message());
    // The manager stamps by the console clock; the officer reads the ship's time.
    case AlertRaisedTimeRole: return qlonglong(shipTimeOf(alert));
    case AlertIsAcknoledgedRole: return alert->isAcknowledged();
    case AlertTargetRole: {
        const auto key = alert->key();
        // Only whether the key leads to a subject is answered; the subject itself is discarded.
        targets::AlertSubject subject;
        return key && targets::alertSubject(*key, subject);
    }
    case AlertKeyRole: {
        const auto key = alert->key();
        // Both parts are given because idOf() too tells alerts apart by id and mnemonic together.
        return key ? QString::number(key->id()) + QLatin1Char(' ') + QString::fromStdString(key->mnemonic())
                   : QString();
    }
    default: return {};
    }
}

QHash<int, QByteArray> AlertModel::roleNames() const
{
    return {{AlertDataRole, "alertDataRole"},
            {AlertIdRole, "alertIdRole"},
            {AlertTextRole, "alertTextRole"},
            {AlertRaisedTimeRole, "alertRaisedTimeRole"},
            {AlertIsAcknoledgedRole, "alertIsAcknoledgedRole"},
            {AlertTargetRole, "alertTargetRole"},
            {AlertKeyRole, "alertKeyRole"}};
}

// Can run again: the list is simply rebuilt, and the unique connection keeps the grounding check
// from being connected twice.
void AlertModel::initialize()
{
    qRegisterMetaType<bam::AlertChangedReason>("AlertChangedReason");
    updateAlertsWidgetData();
    // The check ends on a worker: the comparison runs queued, on the model's thread.
    if (GroundingCheckBase* check = lookup::groundingCheck(lookup::quiet))
        connect(check, &GroundingCheckBase::groundingCheckFinished, this, &AlertModel::onGroundingCheckFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void AlertModel::onGroundingCheckFinished()
{
    auto* check = dynamic_cast<GroundingCheck*>(lookup::groundingCheck(lookup::quiet));
    if (!check)
        return;
    std::vector<IChartObjectSP> found;
    for (const IChartObjectSP& object : check->hazardObjects())
        if (object)
            found.push_back(object);
    // With both ends given, equal() compares the lengths too, so a hazard added or gone counts as
    // a change, as does another order. Nulls were left out above, so isEqual() can be called on
    // each object.
    const bool same = std::equal(found.begin(), found.end(), m_checkedHazards.begin(), m_checkedHazards.end(),
                                 [](const IChartObjectSP& a, const IChartObjectSP& b) { return a->isEqual(b); });
    if (same)
        return;
    m_checkedHazards.swap(found);
    emit hazardsChanged();
}

// The filter is made at first need and kept. While there is no manager the answer is null and
// nothing is stored, so a later call tries again.
std::shared_ptr<bam::IAlertFilter> AlertModel::getFilter()
{
    if (m_managerFilter)
        return m_managerFilter;
    auto manager = lookup::alertsManager(lookup::quiet);
    if (!manager)
        return {};
    m_managerFilter = manager->createFilter(1, 1);
    if (m_managerFilter)
        m_managerFilter->setProperty(bam::kFilterExcludedState, std::any(bam::AlertState(bam::Normal)));
    return m_managerFilter;
}

// The start time belongs to the identity: the same key raised again later is another alert with
// its own stamp. An alert without a key gets an empty mnemonic and 0.
AlertModel::AlertId AlertModel::idOf(const bam::IAlert& alert, int64_t began)
{
    const auto key = alert.key();
    return {key ? key->mnemonic() : std::string(), key ? key->id() : 0u, began};
}

// The first call fixes an alert's ship time, and later calls return it even if the offset has
// changed: begun at 1000 s with an offset of 3600000 ms it stays 4600000. Only a stamp made before
// the ship's time was known is replaced, once, when it becomes known.
qint64 AlertModel::shipTimeOf(const AlertSP& alert) const
{
    const int64_t began = targets::alertBeganAt(*alert);
    const AlertId id = idOf(*alert, began);
    const bool known = lookup::shipTimeKnown();
    const qint64 ms = qint64(began) * 1000 + lookup::shipTimeOffsetMs();
    // Everything that asks the alert or a lookup is done by now, so the lock covers the map alone.
    std::lock_guard<std::mutex> lock(m_listLock);
    auto it = m_shipTimes.find(id);
    if (it == m_shipTimes.end())
        it = m_shipTimes.emplace(id, ShipTime{ms, known}).first;
    else if (known && !it->second.known)
        it->second = {ms, true};
    return it->second.ms;
}

void AlertModel::updateAlertsWidgetData()
{
    auto manager = lookup::alertsManager(lookup::quiet);
    if (!manager)
        return;
    // Asked and sorted before the lock: the manager may call back into the model.
    std::deque<AlertSP> fresh = manager->getAlerts(getFilter());
    // Nulls must go before the sort: sortAlerts(), the stamping below and getAlertsCount() use
    // each pointer without a test.
    fresh.erase(std::remove(fresh.begin(), fresh.end(), nullptr), fresh.end());
    sortAlerts(fresh, m_sortOrder);
    std::map<AlertId, ShipTime> stamps;
    for (const AlertSP& alert : fresh) {
        shipTimeOf(alert);  // first seen: stamped now
        const AlertId id = idOf(*alert, targets::alertBeganAt(*alert));
        // Taken only after shipTimeOf() has returned, since that locks the same mutex.
        std::lock_guard<std::mutex> lock(m_listLock);
        const auto it = m_shipTimes.find(id);
        // The start time was read twice and the alert may have changed in between. Its stamp is
        // then not found and is made anew at the next reading.
        if (it != m_shipTimes.end())
            stamps.insert(*it);
    }
    // The lock covers the swap but not the reset calls: views that answer the reset come back into
    // rowCount() and data(), which take it themselves.
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        // The old list leaves in the local variable, so its alerts are let go after the lock is
        // released.
        m_alerts.swap(fresh);
        m_shipTimes.swap(stamps);  // the alerts gone take their stamps along
    }
    endResetModel();
    emit mostDangerousAlertChanged();
}

void AlertModel::queueRebuild()
{
    // A burst of changes ends in one rebuild: the first caller finds the flag false and posts, the
    // others return.
    if (m_rebuildQueued.exchange(true))
        return;
    postTo(this, [this] {
        // Cleared before the rebuild, not after it: a change that comes while the list is being
        // fetched then posts another rebuild instead of being lost.
        m_rebuildQueued = false;
        updateAlertsWidgetData();
    });
}

void AlertModel::onAlertsChanged(const bam::AlertEventInfo& info)
{
    // A caution is read once acknowledged, silenced or handed over, and unread again only as a
    // new alert (raised, or escalated to it): its owner raising it again while the situation
    // lasts is no new alert.
    if (info.alert && info.alert->priority() == bam::Caution) {
        const unsigned r = info.reason;
        if (r == bam::ReasonAcknowledged || r == bam::ReasonSilenced || r == bam::ReasonResponsibilityTransferred)
            info.alert->setUserData(true);
        else if (r == bam::ReasonRaised || r == bam::ReasonEscalated)
            info.alert->setUserData(false);
    }
    // The read flag is set before this, so the rebuild and whoever it signals already see it.
    queueRebuild();
}

namespace {

// Rectified but not yet acknowledged: the situation is over, only the officer's word is missing.
bool isRectified(const AlertSP& alert)
{
    return alert && alert->state() == bam::RectifiedUnacknowledged;
}

}  // namespace

// Asks the manager anew on each call and trusts its order within each group. With a rectified
// alert first and an active one second, the second is returned; with rectified ones only, the
// first; with none, null.
AlertSP AlertModel::getMostDangerous() const
{
    auto manager = lookup::alertsManager(lookup::quiet);
    if (!manager)
        return {};
    // An alert still active comes before any that is over, whatever their priorities.
    const auto admitted = manager->getAlerts(m_unackFilter);
    for (const AlertSP& alert : admitted)
        if (alert && !isRectified(alert))
            return alert;
    return admitted.empty() ? AlertSP() : admitted.front();
}

void AlertModel::muteAll()
{
    if (auto manager = lookup::alertsManager(lookup::quiet))
        manager->silenceAll();
}

void AlertModel::acknoledgeMostDangerous()
{
    const AlertSP alert = getMostDangerous();
    auto manager = lookup::alertsManager(lookup::quiet);
    if (alert && manager)
        manager->acknowledge(alert->key());
}

void AlertModel::markAsReadCaution()
{
    const AlertSP alert = getMostDangerous();
    if (!alert)
        return;
    // The flag is looked at for cautions only, so an alert of another priority goes on waiting in
    // spite of it. No rebuild is asked for here, hence the signal of its own.
    alert->setUserData(true);
    emit mostDangerousAlertChanged();
}

void AlertModel::acknoledge(int index)
{
    std::shared_ptr<bam::IAlertKey> key;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        if (index < 0 || size_t(index) >= m_alerts.size())
            return;
        key = m_alerts[size_t(index)]->key();
    }
    // The manager is called with the lock released, because acknowledging may call back into the
    // model.
    if (auto manager = lookup::alertsManager(lookup::quiet))
        manager->acknowledge(key);
}

// Row numbers are those of the last rebuild. A row that is gone, an alert without a key and a
// target that cannot be shown all answer false.
bool AlertModel::showTarget(int index)
{
    std::shared_ptr<bam::IAlertKey> key;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        if (index < 0 || size_t(index) >= m_alerts.size() || !m_alerts[size_t(index)])
            return false;
        key = m_alerts[size_t(index)]->key();
    }
    return key && targets::showAlertTarget(*key);
}

void AlertModel::setSortOrder(int order)
{
    // Kept for the later rebuilds as well, so the chosen order outlasts changes in the alerts.
    m_sortOrder = order;
    updateAlertsWidgetData();
}

void AlertModel::setDefaultSort()
{
    setSortOrder(ByPriority);
}

void AlertModel::setSortByTime(bool incriment)
{
    setSortOrder(incriment ? OldestFirst : NewestFirst);
}

void AlertModel::setSortByAckn(bool incriment)
{
    setSortOrder(incriment ? UnacknowledgedFirst : AcknowledgedFirst);
}

QVariantList AlertModel::getAlertsCount() const
{
    // The places are cautions, warnings and alarms, with emergency alarms counted among the
    // alarms: one caution, one alarm and one emergency alarm give 1, 0, 2. Another priority is
    // counted nowhere.
    unsigned counts[3] = {0, 0, 0};
    std::lock_guard<std::mutex> lock(m_listLock);
    for (const AlertSP& alert : m_alerts) {
        const int priority = alert->priority();
        if (priority == bam::Caution)
            ++counts[0];
        else if (priority == bam::Warning)
            ++counts[1];
        else if (priority == bam::Alarm || priority == bam::EmergencyAlarm)
            ++counts[2];
    }
    return {counts[0], counts[1], counts[2]};
}

namespace {

// Readers get the fields by position, so their order must hold. A null alert gives an empty list,
// by which getShownAlertInfo() knows not to add its last field.
QStringList alertInfo(const AlertSP& alert, qint64 shipTimeMs)
{
    if (!alert)
        return {};
    return {QString::number(shipTimeMs),
            QString::fromStdWString(alert->message()),
            QString::fromStdString(alert->title()),
            QString::number(alert->priority()),
            QString::number(alert->state()),
            QString::number(alert->isAcknowledged() ? 1 : 0),
            QString::number(alert->isSilenced() ? 1 : 0)};
}

}  // namespace

QStringList AlertModel::getMostDangerousInfo() const
{
    const AlertSP alert = getMostDangerous();
    return alertInfo(alert, alert ? shipTimeOf(alert) : 0);
}

// Chooses between the alert waiting for the officer and the highest active one, which may be
// acknowledged already. A waiting priority 2 yields to an acknowledged 3, and the last field is 0;
// at equal priority the waiting one is shown, with 1.
QStringList AlertModel::getShownAlertInfo() const
{
    const AlertSP waiting = getMostDangerous();
    std::deque<AlertSP> listed;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        // Copied so that the alerts can be asked without holding the lock, which shipTimeOf()
        // needs further down.
        listed = m_alerts;
    }
    AlertSP highest;  // the highest priority active alert, acknowledged or not, the latest first
    int64_t highestBegan = 0;
    for (const AlertSP& alert : listed) {
        if (isRectified(alert))
            continue;
        const int64_t began = targets::alertBeganAt(*alert);
        if (!highest || alert->priority() > highest->priority() ||
            (alert->priority() == highest->priority() && began > highestBegan)) {
            highest = alert;
            highestBegan = began;
        }
    }
    // A rectified alert waits in the row only while nothing is active.
    const bool actOn = waiting && (!highest || (!isRectified(waiting) && waiting->priority() >= highest->priority()));
    // Null only if nothing waits and nothing is active, since a waiting alert is taken whenever
    // there is no active one.
    const AlertSP shown = actOn ? waiting : highest;
    QStringList info = alertInfo(shown, shown ? shipTimeOf(shown) : 0);
    if (!info.isEmpty())
        info << QString::number(actOn ? 1 : 0);
    return info;
}

QVariantList AlertModel::getAlertHazards()
{
    // Emptied before any of the early returns, so that highlightHazard() finds no row of an older
    // list after a failure.
    m_hazards.clear();
    GroundingCheckBase* base = lookup::groundingCheck("grounding check base is nullptr");
    if (!base)
        return {};
    auto* check = dynamic_cast<GroundingCheck*>(base);
    if (!check) {
        LOG_E << "grounding check is nullptr";
        return {};
    }
    // Hazards are listed without the dictionary too; their names then come from the object's own
    // attribute.
    std::shared_ptr<IS57Dictionary> names;
    if (auto sdk = lookup::sdkManager(lookup::quiet))
        if (IDictionaryManager* dictionaries = sdk->dictionaryManager())
            names = dictionaries->s57Dictionary();

    std::vector<AlertHazard> found;
    for (const IChartObjectSP& object : check->hazardObjects()) {
        int classCode = 0;
        // An object that cannot tell its feature class is left out. The code serves for this test
        // only.
        if (!object || !object->getFeatureClass(classCode))
            continue;
        AlertHazard hazard;
        std::wstring name;
        if (names && names->getObjectName(object, name))
            hazard.name = QString::fromStdWString(name);
        QVariant priority;
        bool ok = false;
        if (object->getAttributeValue(HAZARD_PRIORITY, priority))
            hazard.alertPriority = priority.toInt(&ok);
        // An absent attribute and a value that is no number both end as 0, which sorts ahead of
        // the positive priorities.
        if (!ok)
            hazard.alertPriority = 0;
        if (hazard.name.isEmpty())
            readText(*object, OBJNAM, hazard.name);
        // NINFOM goes before INFORM, which is read only if the first left the text empty.
        readText(*object, NINFOM, hazard.info);
        if (hazard.info.isEmpty())
            readText(*object, INFORM, hazard.info);
        object->getGeometryPoints(hazard.points);
        hazard.object = object;
        found.push_back(std::move(hazard));
    }
    // The smallest number comes first, the reverse of the alert list. The sort is not stable, so
    // hazards of equal priority have no fixed order among themselves.
    std::sort(found.begin(), found.end(),
              [](const AlertHazard& a, const AlertHazard& b) { return a.alertPriority < b.alertPriority; });
    // Stored in sorted order, so a row in the returned list is the same row that highlightHazard()
    // takes.
    for (const AlertHazard& hazard : found)
        m_hazards.append(QVariant::fromValue(hazard));
    return m_hazards;
}

void AlertModel::highlightHazard(uint row)
{
    // The row is unsigned, so the upper bound is enough; before the first getAlertHazards() call
    // the list is empty and every row is refused.
    if (row >= uint(m_hazards.size()) || m_hazards.at(int(row)).userType() != qMetaTypeId<AlertHazard>())
        return;
    const AlertHazard hazard = m_hazards.at(int(row)).value<AlertHazard>();
    if (ISDKScene* scene = mainSdkScene())
        scene->highlightObject(hazard.object);
}

// Needs no row, so a highlight can be removed even after the hazard list has been emptied or
// replaced.
void AlertModel::clearHighlightHazard()
{
    if (ISDKScene* scene = mainSdkScene())
        scene->clearObjectHighlight();
}

}  // namespace korvel::ecs::gui
