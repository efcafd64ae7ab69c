/*
 * Holds the one selected target, watches the engine's targets from a worker thread and passes
 * chart clicks on to the radar plug-in. A selection goes through clearSelection(), which unmarks
 * the old target in its owner, then selectTargetInt(), which stores and announces the new one,
 * then the click handler of its type, which marks it. Each pass drops a selection that is gone,
 * updates the lost-target alerts and counts targets against the capacity limits. m_mutex
 * serialises the passes and guards m_running; m_selectionMutex guards the selection, which is used
 * from both sides.
 */
#include "targets/Targets.h"

#include <pthread.h>

#include <QtQml>

#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ITarget.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "targets/TargetAlarms.h"
#include "targets/UswRadioStationHandler.h"

namespace korvel::ecs::vessel {

namespace {

constexpr int kCapacityFullAlertId = 3042;
constexpr int kCapacityAlmostFullAlertId = 3043;
// count() leaves an id with this bit out of the plain AIS figure.
constexpr unsigned long kBit63 = 1ul << 63;

std::wstring translated(const char* text)
{
    return QObject::tr(text).toStdWString();
}

// A manager of the engine; null after the line naming what is missing.
template<class Manager>
Manager* managerOf(const std::shared_ptr<ISdkManager>& sdk, Manager* (ISdkManager::*get)(), const char* missing)
{
    // A null sdk returns without a log line here, since the lookup that produced it decides
    // whether to log. pass() relies on this to stay silent while there is no engine.
    if (!sdk)
        return nullptr;
    Manager* manager = ((*sdk).*get)();
    if (!manager)
        LOG_E << missing;
    return manager;
}

IAisManager* aisOf(const std::shared_ptr<ISdkManager>& sdk)
{
    return managerOf(sdk, &ISdkManager::aisManager, "ais sdk is nullptr");
}

// Marks the selection in its owner and tells the owner it was selected.
template<class Manager> void markSelected(Manager* manager, const std::shared_ptr<ITarget>& selected, bool flag)
{
    unsigned long id = 0;
    if (manager && selected && selected->getId(id)) {
        manager->setSelected(id, flag);
        manager->notifyTargetSelected(id);
    }
}

// The low 32 bits of an id, as signals and QML carry it.
int foidOf(unsigned long id)
{
    // The cast keeps the bit pattern, so an id of 2^32 + 5 becomes 5 and low halves from 2^31 up
    // become negative. setTargetActive() casts back to uint32_t before it compares.
    return static_cast<int>(static_cast<uint32_t>(id));
}

}  // namespace

// ---- capacity alerts ----

Targets::TargetCapacityAlerts::Processor::Processor(settings::TargetsSettings::E_TargetsSettings limitKey,
                                                    const char* fullText, const char* almostFullText)
    : m_key(limitKey), m_full(QString::fromLatin1(fullText).toStdWString()), m_fullTranslated(translated(fullText)),
      m_almostFull(QString::fromLatin1(almostFullText).toStdWString()),
      m_almostFullTranslated(translated(almostFullText))
{
}

void Targets::TargetCapacityAlerts::Processor::process(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                                                       const settings::TargetsSettings* settings)
{
    if (!alerts || !settings)
        return;
    // The limit is read again at each call, so a changed setting takes effect at the next pass.
    const int limit = settings->getSetting(m_key).toInt();
    const std::string number = std::to_string(static_cast<int>(m_key));
    // The keys are created at first use and then kept; a failed creation is tried again at the
    // next call. The setting's number in the name keeps the processors' alerts apart.
    if (!m_fullKey)
        m_fullKey = alerts->createKey("", "ais100_" + number, kCapacityFullAlertId);
    if (!m_almostFullKey)
        m_almostFullKey = alerts->createKey("", "ais95_" + number, kCapacityAlmostFullAlertId);
    if (!m_fullKey || !m_almostFullKey)
        return;
    // A negative limit, taken as unsigned, is never reached.
    const auto unsignedLimit = static_cast<uint64_t>(static_cast<int64_t>(limit));
    // At most one of the two alerts stands: reaching the limit raises the full one and rectifies
    // the other, and falling below it does the reverse. A limit of 0 counts as reached even with
    // no targets.
    if (counter >= unsignedLimit) {
        alerts->raise(m_fullKey, korvel::bam::Warning, korvel::bam::CategoryA, L"Targets limit", m_full,
                      m_fullTranslated);
        alerts->rectify(m_almostFullKey);
        return;
    }
    alerts->rectify(m_fullKey);
    // The cast drops the fraction: a limit of 30 gives 28.5, so the caution starts at 28 targets
    // and gives way to the warning at 30.
    const auto threshold = static_cast<uint64_t>(0.95 * static_cast<double>(unsignedLimit));
    if (counter >= threshold)
        alerts->raise(m_almostFullKey, korvel::bam::Caution, korvel::bam::CategoryA, L"Targets limit", m_almostFull,
                      m_almostFullTranslated);
    else
        alerts->rectify(m_almostFullKey);
}

Targets::TargetCapacityAlerts::TargetCapacityAlerts()
{
    using S = settings::TargetsSettings;
    // count() dereferences the entry of its category directly, so each category it uses must get a
    // processor here.
    m_processors[AisTarget] = std::make_shared<Processor>(
        S::AIS_MAX_CAPACITY_AIS, QT_TR_NOOP("AIS targets capacity has been exceeded - 100%"),
        QT_TR_NOOP("AIS targets capacity is about to be exceeded - 95%"));
    m_processors[AisSynthetic] = std::make_shared<Processor>(
        S::AIS_MAX_CAPACITY_AIS_SYNTH, QT_TR_NOOP("AIS synth targets capacity has been exceeded - 100%"),
        QT_TR_NOOP("AIS synth targets capacity is about to be exceeded - 95%"));
    m_processors[AisAsm] =
        std::make_shared<Processor>(S::AIS_MAX_CAPACITY_ASM, QT_TR_NOOP("AIS ASM capacity has been exceeded - 100%"),
                                    QT_TR_NOOP("AIS ASM capacity is about to be exceeded - 95%"));
}

void Targets::TargetCapacityAlerts::reset()
{
    // The counters only grow in count(), so they must be zeroed before each new count or the
    // passes would add up.
    for (auto& entry : m_processors)
        entry.second->counter = 0;
}

void Targets::TargetCapacityAlerts::count(unsigned long id)
{
    // The order decides the category: an id with both the ASM and the synthetic bit counts as ASM,
    // and the plain figure takes just the ids with none of the three bits.
    if (id & kAisAsmBit)
        ++m_processors[AisAsm]->counter;
    else if (id & kAisSyntheticBit)
        ++m_processors[AisSynthetic]->counter;
    else if (!(id & kBit63))
        ++m_processors[AisTarget]->counter;
}

void Targets::TargetCapacityAlerts::process(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                                            const settings::TargetsSettings* settings)
{
    for (auto& entry : m_processors)
        entry.second->process(alerts, settings);
}

// ---- life ----

Targets::Targets(QObject* parent) : Targets(std::chrono::seconds(2), parent) {}

Targets::Targets(std::chrono::milliseconds period, QObject* parent) : QObject(parent), m_period(period)
{
    qmlRegisterUncreatableType<Targets>("tolvek.targets", 1, 0, "Targets", QString());
    // Started last, when the members the worker uses are ready. The first pass comes after one
    // full period, not at once.
    m_thread = std::thread([this] { asyncProcessTargets(); });
}

Targets::~Targets()
{
    stop();
}

void Targets::stop()
{
    {
        // The flag changes under the mutex so that the worker cannot test it, miss the
        // notification and sleep on for a whole period. Since a pass holds the same mutex, this
        // also waits for a running one to end.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    // After the first join the thread is no longer joinable, so a second stop(), such as the
    // destructor's, skips this. A thread cannot join itself, hence the id check.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

std::string Targets::workerName()
{
    char name[16] = {};
    if (!m_thread.joinable() || pthread_getname_np(m_thread.native_handle(), name, sizeof(name)) != 0)
        return {};
    return name;
}

void Targets::asyncProcessTargets()
{
    // Linux limits a thread name to 16 bytes with its terminator; this one takes 13. workerName()
    // reads it back into a buffer of that size.
    pthread_setname_np(pthread_self(), "Targets proc");
    // Held through each pass and released only during the wait, which is when processTargets() can
    // get in.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        // Only a stop request ends the wait early; after it, no pass runs.
        m_wake.wait_for(lock, m_period, [this] { return !m_running; });
        if (!m_running)
            break;
        pass();
    }
}

void Targets::processTargets()
{
    // Runs a pass at once on the caller's thread, after any pass of the worker has ended. Once
    // stop() has cleared m_running it does nothing.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        pass();
}

// ---- selection ----

void Targets::storeSelection(std::shared_ptr<ITarget> target)
{
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    m_selected = std::move(target);
}

std::shared_ptr<ITarget> Targets::getSelectedTarget() const
{
    // The returned shared_ptr is a copy, so the target stays alive for the caller even if the
    // selection changes right after.
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    return m_selected;
}

void Targets::selectTarget(std::shared_ptr<ITarget> target)
{
    if (!target) {
        selectTargetInt(nullptr);
        return;
    }
    emit setAISActivateVisible(false, 0, 0, 0, false);
    // The selected target chosen again: the selection goes.
    const bool again = target->isEqual(getSelectedTarget());
    // clearSelection() must be the first operand: it has to run for a different target too, or the
    // old one would stay marked in its owner. It also empties the selection, which is why the
    // comparison is made before it. When clearing fails, the target is selected even if it is the
    // same one.
    if (clearSelection() && again)
        return;
    // Stored before the handlers below run, because they read the target back through
    // getSelectedTarget().
    selectTargetInt(target);
    switch (target->getType()) {
    case ITarget::Ais: onAISClicked(true); break;
    case ITarget::Arpa: onArpaClicked(true); break;
    case ITarget::RadioStation: onUSWClicked(true); break;
    default: break;
    }
}

void Targets::selectTargetInt(std::shared_ptr<ITarget> target)
{
    storeSelection(target);
    if (!target) {
        emit targetSelected(-1, 0);
        return;
    }
    unsigned long id = 0;
    // A target whose id cannot be read is stored all the same, but no signal is sent for it.
    if (target->getId(id))
        emit targetSelected(target->getType(), foidOf(id));
}

bool Targets::clearSelection()
{
    const auto sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return false;
    // True is returned only when there was a selection and it has been emptied. If the owner
    // cannot be reached, the result is false and the selection stays, so it does not part from the
    // mark its owner still holds.
    const auto selected = getSelectedTarget();
    unsigned long id = 0;
    if (!selected || !selected->getId(id))
        return false;
    switch (selected->getType()) {
    case -1: return false;
    case ITarget::Ais: {
        IAisManager* ais = aisOf(sdk);
        if (!ais)
            return false;
        ais->setSelected(id, false);
        break;
    }
    case ITarget::Arpa: {
        IArpaManager* arpa = managerOf(sdk, &ISdkManager::arpaManager, "arpa_sdk is nullptr");
        if (!arpa)
            return false;
        arpa->setSelected(id, false);
        break;
    }
    case ITarget::RadioStation: {
        auto* usw = lookup::uswRadioStationHandler("uswHandler is nullptr");
        if (!usw)
            return false;
        usw->setTargetSelection(selected, false);
        break;
    }
    // Any other type has no owner to tell, and the selection is just emptied.
    default: break;
    }
    selectTargetInt(nullptr);
    return true;
}

void Targets::onAISClicked(bool flag)
{
    markSelected(aisOf(lookup::sdkManager("sdk is nullptr")), getSelectedTarget(), flag);
}

void Targets::onArpaClicked(bool flag)
{
    markSelected(managerOf(lookup::sdkManager("sdk is nullptr"), &ISdkManager::arpaManager, "arpa_sdk is nullptr"),
                 getSelectedTarget(), flag);
}

void Targets::onUSWClicked(bool flag)
{
    auto* usw = lookup::uswRadioStationHandler("uswHandler is nullptr");
    if (!usw)
        return;
    // The handler takes the target itself, not its id as the AIS and ARPA managers do; the id is
    // read here only to check that the target has one.
    const auto selected = getSelectedTarget();
    unsigned long id = 0;
    if (selected && selected->getId(id))
        usw->setTargetSelection(selected, flag);
}

int Targets::isTargetSelected()
{
    const auto selected = getSelectedTarget();
    // The answer is a type, not a yes or no: -1 means nothing is selected, as in the
    // targetSelected signal.
    return selected ? selected->getType() : -1;
}

void Targets::setTargetActive(int foid, bool active)
{
    IAisManager* ais = aisOf(lookup::sdkManager("sdk is nullptr"));
    if (!ais)
        return;
    // The button knows the low 32 bits only: the full id is the selected target's when they
    // match, else that of an AIS target whose id ends in them, a plain MMSI first.
    const auto low = static_cast<uint32_t>(foid);
    unsigned long id = 0;
    bool found = false;
    const auto selected = getSelectedTarget();
    // The type is checked as well, since a radar target's id could have the same low 32 bits.
    // Whatever getId() leaves in id after a failed match is overwritten before use, because found
    // is then set only together with a new id.
    if (selected && selected->getType() == ITarget::Ais && selected->getId(id) && static_cast<uint32_t>(id) == low) {
        found = true;
    } else {
        std::shared_ptr<ITarget> plain;
        if (ais->getTarget(low, plain)) {
            id = low;
            found = true;
        } else {
            // Reached for an id with bits above the low 32: a foid of 5 would find 2^32 + 5 here.
            // The first match in the engine's order is taken.
            std::vector<std::shared_ptr<ITarget>> all;
            if (ais->getAllTargets(all, nullptr)) {
                for (const auto& target : all) {
                    unsigned long candidate = 0;
                    if (target && target->getId(candidate) && static_cast<uint32_t>(candidate) == low) {
                        id = candidate;
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    if (!found) {
        LOG_W << "no AIS target " << low << " to " << (active ? "activate" : "deactivate");
        return;
    }
    ais->setActive(id, active);
}

bool Targets::resetTargetsPastTrack()
{
    const auto sdk = lookup::sdkManager("sdk is nullptr");
    IAisManager* ais = aisOf(sdk);
    if (!ais)
        return false;
    std::vector<std::shared_ptr<ITarget>> targets;
    if (ais->getAllTargets(targets, nullptr)) {
        for (const auto& target : targets)
            target->resetPastTrack();
    }
    IArpaManager* arpa = managerOf(sdk, &ISdkManager::arpaManager, "arpa sdk is nullptr");
    // The AIS tracks have already been reset at this point, so false can also mean that half of
    // the work was done.
    if (!arpa)
        return false;
    targets.clear();
    if (arpa->getAllTargets(targets)) {
        for (const auto& target : targets)
            target->resetPastTrack();
    }
    return true;
}

// ---- the radar plug-in ----

bool Targets::createTrackerData(const QGeoCoordinate& position, double radius, ClickedPosInfo& info)
{
    if (!lookup::app(lookup::quiet))
        return false;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return false;
    OwnShip* ownShip = lookup::ownShip("component is nullptr");
    if (!ownShip || !lookup::guiRoot("gui is nullptr"))
        return false;
    IScene* scene = lookup::scene(QStringLiteral("main"), "scene is nullptr");
    if (!scene)
        return false;
    ISDKScene* sdkScene = lookup::present(scene->sdkScene(), "sdk scene is nullptr");
    if (!sdkScene)
        return false;
    double scale = 0;
    sdkScene->getScale(scale);
    const double heading = ownShip->hdg();
    // A NaN heading would otherwise spread into the relative bearing sent to the radar.
    if (std::isnan(heading)) {
        LOG_E << "hdg is not valid";
        return false;
    }
    double distance = 0, bearing = 0;
    if (!vessel::bearingDistanceFromOwnShip(position, bearing, distance)) {
        LOG_E << "failed to calculate inverse gc";
        return false;
    }
    // info is filled only after all the checks have passed, so a false return leaves it untouched.
    info.lat = position.latitude();
    info.lon = position.longitude();
    info.distance = distance;
    info.bearing = bearing;
    // The difference can leave the circle: a bearing of 10 with a heading of 350 gives -340, which
    // the outer normalizeAngle() has to bring back into range.
    info.relativeBearing = ecsUtils::normalizeAngle(bearing - ecsUtils::normalizeAngle(heading));
    info.scale = scale;
    info.radius = radius;
    return true;
}

bool Targets::aquireTrackerTarget(const QGeoCoordinate& position, double radius)
{
    return askRadar(&IRadarPlugin::acquireTarget, position, radius);
}

bool Targets::cancelTrackerTarget(const QGeoCoordinate& position, double radius)
{
    return askRadar(&IRadarPlugin::cancelTarget, position, radius);
}

bool Targets::askRadar(void (IRadarPlugin::*request)(int, const ClickedPosInfo&), const QGeoCoordinate& position,
                       double radius)
{
    const auto radar = lookup::radarPlugin("radarPlugin in nullptr");
    if (!radar)
        return false;
    ClickedPosInfo info;
    const bool filled = createTrackerData(position, radius, info);
    // The result says that the position data was complete and the request was passed on, not that
    // the radar acted on it.
    if (filled)
        ((*radar).*request)(-1, info);
    return filled;
}

// ---- the monitoring pass ----

void Targets::checkSelection(ISdkManager& sdk, IAisManager& ais)
{
    const auto selected = getSelectedTarget();
    if (!selected)
        return;
    unsigned long id = 0;
    std::shared_ptr<ITarget> found;
    // Gone is the starting assumption: an unreadable id, an unknown type or a missing ARPA manager
    // or radio station handler also clears the selection. Only a successful lookup by the owner
    // keeps it.
    bool gone = true;
    if (selected->getId(id)) {
        switch (selected->getType()) {
        case ITarget::Ais: gone = !ais.getTarget(id, found); break;
        case ITarget::Arpa:
            if (IArpaManager* arpa = sdk.arpaManager())
                gone = !arpa->getTarget(id, found);
            else
                LOG_E << "arpa_sdk is nullptr";
            break;
        case ITarget::RadioStation:
            if (auto* usw = lookup::uswRadioStationHandler("usw is nullptr"))
                gone = !usw->getTarget(id, found);
            break;
        default: break;
        }
    }
    if (!gone)
        return;
    // Only the target found gone is cleared: the officer may have chosen another meanwhile.
    bool cleared = false;
    {
        std::lock_guard<std::mutex> lock(m_selectionMutex);
        if (m_selected == selected) {
            m_selected.reset();
            cleared = true;
        }
    }
    // Sent after m_selectionMutex is released, so a directly connected slot can read or change the
    // selection. The pass still holds m_mutex, so such a slot must not call processTargets() or
    // stop().
    if (cleared)
        emit targetSelected(-1, 0);
}

void Targets::raiseLostTarget(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts,
                              const std::shared_ptr<ITarget>& target, const settings::TargetsSettings& settings)
{
    using S = settings::TargetsSettings;
    QVariant value;
    if (!target->getAttributeValue(TA_Lost, value) || !value.toBool())
        return;
    if (!target->getAttributeValue(TA_AisKind, value))
        return;
    const int kind = value.toInt();
    // The range test relies on the order of the enumeration: each kind from ATK_Sart to
    // ATK_VirtualAton passes, and below all of them except ATK_Sart follow the AtoN setting.
    if (kind < ATK_Sart || kind > ATK_VirtualAton)
        return;
    if (!target->getAttributeValue(TA_Mmsi, value))
        return;
    const int mmsi = value.toInt();
    // One alert per MMSI: while its key is held, later passes do not raise it again. pass()
    // removes the key once the engine no longer knows the target.
    if (m_lostKeys.count(mmsi))
        return;
    const bool wanted = settings.getSetting(kind == ATK_Sart ? S::AIS_SART_ALERT : S::AIS_ATON_ALERT).toBool();
    if (!wanted || !target->getAttributeValue(TA_Distance, value))
        return;
    // Only a distance known to be beyond the limit keeps quiet; an unknown one alerts.
    if (value.toDouble() > settings.getSetting(S::AIS_ATON_SART_ALERT_DISTANCE).toDouble())
        return;
    const std::string n = std::to_string(mmsi);
    // kindOf() in TargetAlarms.cpp finds the target from this id and from the digits after "Lost",
    // so the title and the table row there must change together.
    const auto key = alerts->createKey("", "Lost" + n, targets::kLostTargetAlertId);
    if (!key) {
        LOG_E << "no alert key for the lost target " << n;
        return;
    }
    const std::wstring wn = QString::fromStdString(n).toStdWString();
    // Kept only when the alert stands, so that a refused one is raised at the next pass.
    if (alerts->raise(key, korvel::bam::Warning, korvel::bam::CategoryB, L"Lost target", L"Lost target " + wn,
                      (tr("Lost target") + QLatin1Char(' ')).toStdWString() + wn))
        m_lostKeys[mmsi] = key;
    else
        LOG_E << "the lost target alert for " << n << " was refused";
}

void Targets::pass()
{
    // Expects m_mutex to be held, as both callers do; m_lostKeys and m_capacity have no other
    // guard.
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    // An engine not bound yet, or gone at the end, is no fault: the next pass looks again.
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IAisManager* ais = aisOf(sdk);
    if (!ais)
        return;
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return;
    const settings::TargetsSettings* targetsSettings = settings->targetsSettings();
    if (!targetsSettings) {
        LOG_E << "targetsSettings is nullptr";
        return;
    }

    // aisOf() returns null for a null sdk, so a non-null ais proves that sdk can be dereferenced
    // here.
    checkSelection(*sdk, *ais);

    // The engine dropping a lost target ends nothing the officer has not seen: the warning is
    // rectified, so it stays until acknowledged.
    for (auto it = m_lostKeys.begin(); it != m_lostKeys.end();) {
        std::shared_ptr<ITarget> still;
        // The MMSI serves as the AIS id. Going through unsigned first keeps a negative int from
        // being sign-extended into the upper 32 bits.
        if (ais->getTarget(static_cast<unsigned long>(static_cast<unsigned>(it->first)), still)) {
            ++it;
            continue;
        }
        alerts->rectify(it->second);
        // erase() returns the next element, so the iterator is advanced by hand only for the keys
        // that stay.
        it = m_lostKeys.erase(it);
    }

    std::vector<std::shared_ptr<ITarget>> targets;
    // Leaving before the counters are reset keeps the capacity alerts as they stand; a count of
    // zero after a failed read could rectify them wrongly.
    if (!ais->getAllTargets(targets, nullptr)) {
        LOG_E << "failed to get targets";
        return;
    }
    m_capacity.reset();
    for (const auto& target : targets) {
        if (!target)
            continue;
        unsigned long id = 0;
        // A target without a readable id is left out of the count but is still checked for being
        // lost.
        if (target->getId(id))
            m_capacity.count(id);
        raiseLostTarget(alerts, target, *targetsSettings);
    }
    // Runs after the loop because the limits are compared with the complete count.
    m_capacity.process(alerts, targetsSettings);
}

}  // namespace korvel::ecs::vessel
