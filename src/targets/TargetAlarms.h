#pragma once
// The alerts that stand about targets. The alert manager is the one account of which target is
// in an alarm: its raiser names the target in the alert's title (the chart engine "CPA",
// "LostVessel" and "SART" followed by the MMSI, or by "-ARPA" and the radar target's id; the
// console "Lost" and "USW" followed by the MMSI). The targets table marks the targets behind
// the alerts that stand, and the alert list goes to the target of its row as the SOS banner does.
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

class ITarget;
namespace korvel::bam {
class IAlert;
class IAlertKey;
}  // namespace korvel::bam

namespace korvel::ecs::targets {

// The identifiers of the alerts about targets: the chart engine's dangerous target, lost vessel
// and active SART, the console's lost target.
inline constexpr int kDangerousTargetAlertId = 3050;
inline constexpr int kLostVesselAlertId = 3051;
inline constexpr int kLostTargetAlertId = 3052;
inline constexpr int kActiveSartAlertId = 3053;

// A target as an alert names it: a ship by its MMSI (its AIS and its DSC target alike), a radar
// target by its id.
struct AlarmTarget
{
    bool radar = false;
    unsigned long number = 0;
    bool operator<(const AlarmTarget& other) const
    {
        return std::tie(radar, number) < std::tie(other.radar, other.number);
    }
};

// What an alert is about: the target, the kind of target it was raised for (ITarget::Type) and
// why, untranslated.
struct AlertSubject
{
    AlarmTarget target;
    int type = 0;
    const char* reason = "";
};

// False for an alert about no target.
bool alertSubject(const korvel::bam::IAlertKey& key, AlertSubject& subject);

// The alerts that stand about one target: the highest priority among them, and why, the most
// dangerous first ("SOS" with the nature of distress, "SART", "CPA/TCPA", "Lost").
struct TargetAlarm
{
    int priority = -1;
    QString reasons;
};

// Every target an active alert (acknowledged or not, not rectified) is about, as the manager
// holds them now.
std::map<AlarmTarget, TargetAlarm> standingTargetAlarms();

// How alerts name this target; false when it cannot be read.
bool alarmTargetOf(const ITarget& target, AlarmTarget& named);

// The target the alert is about, as the console knows it now (of the kind the alert was raised
// for first); empty when there is none.
std::shared_ptr<ITarget> alertTarget(const korvel::bam::IAlertKey& key);

// When the situation the alert is about began, s since the epoch: for a ship's distress the call,
// whose alarm a restart raises anew; for any other alert its raising.
int64_t alertBeganAt(const korvel::bam::IAlert& alert);

// The banner's jump: the alert's target selected (its page shows it) and the main chart centred
// on it. False when the console knows no such target.
bool showAlertTarget(const korvel::bam::IAlertKey& key);

}  // namespace korvel::ecs::targets
