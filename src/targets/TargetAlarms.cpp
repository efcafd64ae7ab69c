/*
 * Connects alerts and targets in both directions through the alert's key. kindOf() matches the
 * key's id and title against kTargetAlertKinds and yields the number in the title; alertSubject(),
 * alertBeganAt() and standingTargetAlarms() build on it, and alertTarget() and showAlertTarget()
 * go on from there to the live target. alarmTargetOf() works the other way, giving the AlarmTarget
 * under which a target appears in the map of standing alarms. No state is kept here: the managers
 * and the radio station handler are looked up when needed.
 */
#include "targets/TargetAlarms.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ITarget.h"
#include "targets/TargetReads.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

namespace korvel::ecs::targets {

namespace {

// The alerts raised about a target, by their identifier and the start of their title, the number
// of the target following it; the most pressing reason first.
struct TargetAlertKind
{
    unsigned id;
    const char* prefix;
    bool radar;
    // Decides where knownTarget() looks the number up.
    int type;
    // Only marked for translation here; the text is translated at use, in the same context
    // "TargetAlarms".
    const char* reason;
};
// The row index is the rank that orders alerts of equal priority, so moving a row changes the
// order of the reasons. "CPA" does not catch "CPA-ARPA12", because numberAfter() wants nothing but
// digits after the prefix.
const TargetAlertKind kTargetAlertKinds[] = {
    {UswRadioStationHandler::kAlertId, "USW", false, ITarget::RadioStation, QT_TRANSLATE_NOOP("TargetAlarms", "SOS")},
    {kActiveSartAlertId, "SART", false, ITarget::Ais, QT_TRANSLATE_NOOP("TargetAlarms", "SART")},
    {kDangerousTargetAlertId, "CPA-ARPA", true, ITarget::Arpa, QT_TRANSLATE_NOOP("TargetAlarms", "CPA/TCPA")},
    {kDangerousTargetAlertId, "CPA", false, ITarget::Ais, QT_TRANSLATE_NOOP("TargetAlarms", "CPA/TCPA")},
    {kLostVesselAlertId, "LostVessel-ARPA", true, ITarget::Arpa, QT_TRANSLATE_NOOP("TargetAlarms", "Lost")},
    {kLostVesselAlertId, "LostVessel", false, ITarget::Ais, QT_TRANSLATE_NOOP("TargetAlarms", "Lost")},
    {kLostTargetAlertId, "Lost", false, ITarget::Ais, QT_TRANSLATE_NOOP("TargetAlarms", "Lost")},
};

// The number after `prefix` in `title`; false unless the rest is all digits.
bool numberAfter(const std::string& title, const std::string& prefix, unsigned long& number)
{
    // An empty rest must fail here, since all_of() accepts an empty string and stoul() would throw
    // on it. With at most 19 digits the value stays below 2^64, so it fits a 64-bit unsigned long.
    if (title.size() <= prefix.size() || title.size() > prefix.size() + 19 ||
        title.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = title.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    number = std::stoul(digits);
    return true;
}

const TargetAlertKind* kindOf(const bam::IAlertKey& key, unsigned long& number)
{
    const std::string title = key.mnemonic();
    for (const TargetAlertKind& kind : kTargetAlertKinds)
        if (key.id() == kind.id && numberAfter(title, kind.prefix, number))
            return &kind;
    return nullptr;
}

// "SOS" and the nature of the ship's distress, as its record holds it.
QString distressReason(unsigned long mmsi)
{
    QString reason = QCoreApplication::translate("TargetAlarms", "SOS");
    std::shared_ptr<ITarget> ship;
    QVariant code;
    auto* station = lookup::uswRadioStationHandler(lookup::quiet);
    // The reason stays plain "SOS" when the handler or the ship's record is missing, the code
    // cannot be read, or the code is -1.
    if (station && station->getTarget(mmsi, ship) && ship && ship->getAttributeValue(TA_DistressCode, code) &&
        code.toInt() != -1)
        reason += QLatin1Char(' ') + distressNatureText(code.toInt());
    return reason;
}

std::shared_ptr<ITarget> knownTarget(int type, unsigned long number)
{
    std::shared_ptr<ITarget> target;
    if (type == ITarget::RadioStation) {
        auto* station = lookup::uswRadioStationHandler(lookup::quiet);
        return station && station->getTarget(number, target) ? target : nullptr;
    }
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return nullptr;
    if (type == ITarget::Arpa) {
        IArpaManager* arpa = sdk->arpaManager();
        return arpa && arpa->getTarget(number, target) ? target : nullptr;
    }
    // A type other than RadioStation and Arpa ends up here and is looked up as AIS.
    IAisManager* ais = sdk->aisManager();
    return ais && ais->getTarget(number, target) ? target : nullptr;
}

}  // namespace

bool alertSubject(const bam::IAlertKey& key, AlertSubject& subject)
{
    unsigned long number = 0;
    const TargetAlertKind* kind = kindOf(key, number);
    if (!kind)
        return false;
    // Written only once the kind is known, so a false return leaves the caller's subject as it
    // was.
    subject.target = {kind->radar, number};
    subject.type = kind->type;
    subject.reason = kind->reason;
    return true;
}

std::map<AlarmTarget, TargetAlarm> standingTargetAlarms()
{
    struct Found
    {
        int priority;
        size_t rank;  // of its kind in the table
        QString reason;
    };
    std::map<AlarmTarget, std::vector<Found>> found;
    if (auto alerts = lookup::alertsManager(lookup::quiet)) {
        for (const auto& alert : alerts->getAlerts({})) {
            // An inactive alert gets a null key and is skipped below like one that is about no
            // target.
            const auto key = alert && alert->isActive() ? alert->key() : nullptr;
            unsigned long number = 0;
            const TargetAlertKind* kind = key ? kindOf(*key, number) : nullptr;
            if (!kind)
                continue;
            const QString reason = kind->type == ITarget::RadioStation
                                       ? distressReason(number)
                                       : QCoreApplication::translate("TargetAlarms", kind->reason);
            // AIS and DSC alerts with the same MMSI share one entry, as both have radar false. The
            // pointer difference is the row's index in the table.
            found[{kind->radar, number}].push_back(
                {alert->priority(), size_t(kind - std::begin(kTargetAlertKinds)), reason});
        }
    }
    std::map<AlarmTarget, TargetAlarm> standing;
    for (auto& [target, alarms] : found) {
        // Higher priority first, then the earlier table row. Equal texts are dropped afterwards:
        // LostVessel (row 5) and Lost (row 6) about the same ship give "Lost" once.
        std::sort(alarms.begin(), alarms.end(), [](const Found& a, const Found& b) {
            return a.priority != b.priority ? a.priority > b.priority : a.rank < b.rank;
        });
        QStringList reasons;
        for (const Found& f : alarms)
            if (!reasons.contains(f.reason))
                reasons << f.reason;
        // Each vector was created by a push_back(), so front() exists, and after the sort it holds
        // the highest priority.
        standing[target] = {alarms.front().priority, reasons.join(QStringLiteral(", "))};
    }
    return standing;
}

bool alarmTargetOf(const ITarget& target, AlarmTarget& named)
{
    if (target.getType() == ITarget::Arpa) {
        unsigned long id = 0;
        if (!target.getId(id))
            return false;
        named = {true, id};
        return true;
    }
    // AIS and DSC targets are both named by MMSI, which matches the table rows with radar false.
    // ok stays false when the attribute is missing or does not convert.
    QVariant mmsi;
    bool ok = false;
    const qulonglong number = target.getAttributeValue(TA_Mmsi, mmsi) ? mmsi.toULongLong(&ok) : 0;
    if (!ok)
        return false;
    named = {false, static_cast<unsigned long>(number)};
    return true;
}

std::shared_ptr<ITarget> alertTarget(const bam::IAlertKey& key)
{
    AlertSubject subject;
    if (!alertSubject(key, subject))
        return nullptr;
    if (subject.target.radar)
        return knownTarget(ITarget::Arpa, subject.target.number);
    // A ship's AIS and DSC targets are the same ship: the other one when the alert's is gone.
    const int other = subject.type == ITarget::RadioStation ? ITarget::Ais : ITarget::RadioStation;
    // The alert's own kind goes first, so a distress alert finds the DSC target even when the ship
    // also has an AIS one.
    if (auto target = knownTarget(subject.type, subject.target.number))
        return target;
    return knownTarget(other, subject.target.number);
}

int64_t alertBeganAt(const bam::IAlert& alert)
{
    const auto key = alert.key();
    unsigned long number = 0;
    const TargetAlertKind* kind = key ? kindOf(*key, number) : nullptr;
    // A call time of 0 counts as unknown and falls through to the raising time, as does a missing
    // handler.
    if (kind && kind->type == ITarget::RadioStation)
        if (auto* station = lookup::uswRadioStationHandler(lookup::quiet))
            if (const uint64_t called = station->distressCalledAt(number))
                return int64_t(called);
    return alert.raisedTime();
}

bool showAlertTarget(const bam::IAlertKey& key)
{
    const std::shared_ptr<ITarget> target = alertTarget(key);
    if (!target)
        return false;
    // Chosen again when already selected would take the selection away.
    if (auto* targets = lookup::targets("targets is nullptr");
        targets && !target->isEqual(targets->getSelectedTarget()))
        targets->selectTarget(target);
    QGeoCoordinate position;
    // Centring is optional: without a valid position or a main scene the target is still selected
    // and the result is still true.
    if (target->getPosition(position) && position.isValid())
        if (ISDKScene* scene = targetSdkScene(QStringLiteral("main"), "main scene is nullptr"))
            scene->setCenter(position);
    return true;
}

}  // namespace korvel::ecs::targets
