#pragma once
#include <any>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace korvel::bam {

// Alert priority (`IAlert::priority`, `raise`).
enum AlertPriority : int {
    Caution = 0,
    Warning = 1,
    Alarm = 2,
    EmergencyAlarm = 3,
};

// Alert category (`raise`).
enum AlertCategory : int {
    CategoryA = 0,
    CategoryB = 1,
};

// `IAlert::state`.
enum AlertState : int {
    Normal = 0,
    ResponsibilityTransferred = 1,
    Acknowledged = 2,
    RectifiedUnacknowledged = 3,
    Silenced = 4,
    Unacknowledged = 5,
};

// Why event 11 was published (`AlertEventInfo::reason`).
enum AlertChangedReason : unsigned {
    ReasonRaised = 0,
    ReasonUpdated = 1,  // a repeated raise or a text change; the status bar is not refreshed
    ReasonRectified = 2,
    ReasonRemoved = 3,
    ReasonEscalated = 4,
    ReasonAcknowledged = 5,
    ReasonSilenced = 6,
    ReasonSilenceExpired = 7,
    ReasonResponsibilityTransferred = 8,
};

// Filter property: alerts in this `AlertState` are left out.
inline constexpr unsigned kFilterExcludedState = 3;

class IAlertKey
{
public:
    virtual ~IAlertKey() = default;
    virtual unsigned id() const = 0;
    virtual std::string mnemonic() const = 0;
    virtual bool equals(const std::shared_ptr<IAlertKey>& other) const = 0;
};

class IAlert
{
public:
    virtual ~IAlert() = default;
    virtual std::shared_ptr<IAlertKey> key() const = 0;  // may be empty
    virtual int state() const = 0;
    virtual int priority() const = 0;
    virtual std::string title() const = 0;  // UTF-8
    virtual std::wstring message() const = 0;  // the description
    virtual int64_t raisedTime() const = 0;  // s since the epoch
    virtual bool isAcknowledged() const = 0;
    virtual bool isSilenced() const = 0;
    virtual bool isExcluded() const = 0;  // kept out of the unacknowledged list
    virtual bool isActive() const = 0;
    virtual void setUserData(std::any data) = 0;
    virtual std::any userData() const = 0;  // empty if never set
};

class IProperties
{
public:
    virtual bool setProperty(unsigned id, const std::any& value) = 0;
    virtual bool getProperty(unsigned id, std::any& value) const = 0;
    virtual ~IProperties() = default;
};

class IAlertFilter : public IProperties
{
public:
    virtual bool isAllowed(const std::shared_ptr<IAlert>& alert) const = 0;
};

class ISilenceState
{
public:
    virtual ~ISilenceState() = default;
    virtual bool isSilenced() const = 0;
};

// The alert manager of one source.
class IAlertsManager
{
public:
    virtual ~IAlertsManager() = default;
    // Equal (title, id) pairs give equal keys; empty on failure. `source` is always "".
    virtual std::shared_ptr<IAlertKey> createKey(const std::string& source, const std::string& title, int alertId) = 0;
    virtual std::shared_ptr<IAlertFilter> createFilter(int first, int second) = 0;
    // Raising a standing key keeps one alert.
    virtual bool raise(const std::shared_ptr<IAlertKey>& key, int priority, int category, const std::wstring& shortText,
                       const std::wstring& description, const std::wstring& translatedDescription) = 0;
    virtual bool raiseWithEscalation(const std::shared_ptr<IAlertKey>& key, int priority, int category,
                                     const std::wstring& shortText, const std::wstring& description,
                                     const std::wstring& translatedDescription, int reserved, int64_t escalationMs,
                                     std::shared_ptr<IAlertKey> followUpKey) = 0;
    // Harmless for a key never raised or an empty key.
    virtual bool rectify(const std::shared_ptr<IAlertKey>& key) = 0;
    virtual void silenceAll() = 0;
    virtual void acknowledge(const std::shared_ptr<IAlertKey>& key) = 0;
    // Removes the alert whatever its state; harmless when absent.
    virtual void terminate(const std::shared_ptr<IAlertKey>& key) = 0;
    // An empty filter gives every active alert; most dangerous first.
    virtual std::deque<std::shared_ptr<IAlert>> getAlerts(std::shared_ptr<IAlertFilter> filter) = 0;
    virtual std::shared_ptr<IAlert> findAlert(const std::shared_ptr<IAlertKey>& key) = 0;
    virtual std::shared_ptr<ISilenceState> getSilenceState() = 0;
};

// Payload of event 11.
struct AlertEventInfo
{
    unsigned reason = ReasonRaised;  // AlertChangedReason
    std::shared_ptr<IAlert> alert;
};

}  // namespace korvel::bam
