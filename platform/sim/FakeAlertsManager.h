#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Droppable.h"
#include "korvel/bam/IAlertManagerPlugin.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/logbook/LogRecords.h"

namespace sim {

class FakeEventDispatcher;
class FakeLogBook;

class FakeAlertKey : public korvel::bam::IAlertKey
{
public:
    FakeAlertKey(std::string title, unsigned id);
    unsigned id() const override;
    std::string mnemonic() const override;
    bool equals(const std::shared_ptr<korvel::bam::IAlertKey>& other) const override;

private:
    const std::string m_title;
    const unsigned m_id;
};

// One alert of the stand-in's table. The manager changes it; the module only reads it.
class FakeAlert : public korvel::bam::IAlert
{
public:
    std::shared_ptr<korvel::bam::IAlertKey> key() const override;
    int state() const override;
    int priority() const override;
    std::string title() const override;
    std::wstring message() const override;
    int64_t raisedTime() const override;
    bool isAcknowledged() const override;
    bool isSilenced() const override;
    bool isExcluded() const override;
    bool isActive() const override;
    void setUserData(std::any data) override;
    std::any userData() const override;

    int category() const;
    std::wstring shortText() const;
    std::wstring translatedDescription() const;
    bool isRemoved() const;

private:
    friend class FakeAlertsManager;

    mutable std::mutex m_mutex;
    std::shared_ptr<korvel::bam::IAlertKey> m_key;
    int m_state = korvel::bam::Unacknowledged;
    bool m_removed = false;
    int m_priority = 0;
    int m_category = 0;
    std::wstring m_shortText;
    std::wstring m_description;
    std::wstring m_translated;
    int64_t m_raisedTime = 0;  // s
    int64_t m_silencedUntilMs = 0;
    uint64_t m_sequence = 0;  // raise order, for "newest first"
    std::any m_userData;
};

// Filter of createFilter: property kFilterExcludedState leaves out alerts in that state.
class FakeAlertFilter : public korvel::bam::IAlertFilter
{
public:
    bool setProperty(unsigned id, const std::any& value) override;
    bool getProperty(unsigned id, std::any& value) const override;
    bool isAllowed(const std::shared_ptr<korvel::bam::IAlert>& alert) const override;

private:
    mutable std::mutex m_mutex;
    std::map<unsigned, std::any> m_properties;
};

class FakeSilenceState : public korvel::bam::ISilenceState
{
public:
    bool isSilenced() const override { return m_silenced; }

private:
    friend class FakeAlertsManager;
    std::atomic<bool> m_silenced{false};
};

// The alert manager stand-in: one in-memory table of alerts keyed by (title, id), with the
// host's states. Every change is published as event 11 through the dispatcher (in the
// dispatcher's delivery mode) and written to the logbook as an alarm record, both after the
// table's lock is released. Timed changes (escalation, end of silence) happen in tick(), which a
// thread of the manager's own runs once per period with the clock, as a host's manager keeps its
// timers; it runs once started (the demo host starts it), until stopTicking or destruction.
class FakeAlertsManager : public korvel::bam::IAlertsManager
{
public:
    using Key = std::shared_ptr<korvel::bam::IAlertKey>;

    struct Call
    {
        std::string op;
        std::string title;  // of the key; empty for an empty key
        unsigned alertId = 0;
        int priority = -1;
        int category = -1;
        std::wstring shortText;
        std::wstring description;
        std::wstring translated;
        int64_t escalationMs = 0;
        std::string followUpTitle;
        unsigned followUpId = 0;
        int64_t timeMs = 0;
        std::thread::id thread;

        std::string text() const;  // e.g. raise(key 3031 "Anchor watch", prio 2, cat 0, …)
    };

    struct Change
    {
        unsigned reason;  // korvel::bam::AlertChangedReason
        unsigned alertId;
        std::string title;
        int priority = 0;
        int state = 0;  // after the change
        bool removed = false;
        int previousState = 0;  // 0 for a new alert
        int previousPriority = 0;
    };
    using Observer = std::function<void(const Change&)>;

    static constexpr int64_t kSilenceMs = 30000;

    FakeAlertsManager();
    ~FakeAlertsManager() override;
    FakeAlertsManager(const FakeAlertsManager&) = delete;
    FakeAlertsManager& operator=(const FakeAlertsManager&) = delete;

    Key createKey(const std::string& source, const std::string& title, int alertId) override;
    std::shared_ptr<korvel::bam::IAlertFilter> createFilter(int first, int second) override;
    bool raise(const Key& key, int priority, int category, const std::wstring& shortText,
               const std::wstring& description, const std::wstring& translatedDescription) override;
    bool raiseWithEscalation(const Key& key, int priority, int category, const std::wstring& shortText,
                             const std::wstring& description, const std::wstring& translatedDescription, int reserved,
                             int64_t escalationMs, Key followUpKey) override;
    bool rectify(const Key& key) override;
    void silenceAll() override;
    void acknowledge(const Key& key) override;
    void terminate(const Key& key) override;
    std::deque<std::shared_ptr<korvel::bam::IAlert>>
    getAlerts(std::shared_ptr<korvel::bam::IAlertFilter> filter) override;
    std::shared_ptr<korvel::bam::IAlert> findAlert(const Key& key) override;
    std::shared_ptr<korvel::bam::ISilenceState> getSilenceState() override;

    // Wiring and controls.
    void setEventDispatcher(std::weak_ptr<FakeEventDispatcher> dispatcher);
    void setLogBook(std::weak_ptr<FakeLogBook> logBook);
    void setClock(std::function<int64_t()> msSinceEpoch);
    void setFailCreateKey(bool fail);
    void setFailRaise(bool fail);
    // A stale alert already standing before the module starts: no event, no journal entry.
    std::shared_ptr<FakeAlert> preload(const std::string& title, unsigned alertId, int priority,
                                       int state = korvel::bam::Unacknowledged);
    // Escalations that are due and silences that have run out.
    void tick();
    void startTicking(std::chrono::milliseconds period = std::chrono::milliseconds(250));
    void stopTicking();
    bool isTicking() const;
    // Another station takes the alert over: state 1, reason 8.
    void transferResponsibility(const Key& key);
    // Told of every change after the table's lock is released, on the changing thread.
    void addObserver(Observer observer);

    // Inspection.
    std::vector<std::shared_ptr<FakeAlert>> alerts() const;  // the table, in raise order
    std::shared_ptr<FakeAlert> alert(const std::string& title, unsigned alertId) const;
    // The newest calls (RunRecord.h), as are the changes.
    std::vector<Call> journal() const;
    // The raises of each key over the whole run, in the order first raised, with the last
    // description given.
    struct Raised
    {
        std::string title;
        unsigned alertId = 0;
        int count = 0;
        std::wstring description;
    };
    std::vector<Raised> raised() const;
    // Calls of `op` for `alertId` from journal position `from` on.
    size_t count(const std::string& op, unsigned alertId, size_t from = 0) const;
    std::vector<Change> changes() const;
    void clearJournal();

private:
    struct Escalation
    {
        Key key;
        Key followUp;
        int64_t dueMs;
    };
    struct Pending
    {
        Change change;
        std::shared_ptr<FakeAlert> alert;
        LogRecordAlarm record;  // taken when the change happened
    };

    int64_t nowMs() const;
    void record(Call call, const Key& key);
    // Runs `body` on the table under the lock, then publishes what it changed without the lock.
    template<class Body> bool change(Body body);
    std::shared_ptr<FakeAlertKey> keyLocked(const std::string& title, unsigned alertId);
    std::shared_ptr<FakeAlert> findLocked(const Key& key) const;
    std::shared_ptr<FakeAlert> addLocked(const Key& key);
    void dropEscalationsLocked(const Key& key);
    bool raiseLocked(const Key& key, int priority, int category, const std::wstring& shortText,
                     const std::wstring& description, const std::wstring& translated, unsigned newReason,
                     std::vector<Pending>& pending);
    void setState(const std::shared_ptr<FakeAlert>& alert, int state, unsigned reason, std::vector<Pending>& pending,
                  int previousPriority = -1);
    void removeLocked(const std::shared_ptr<FakeAlert>& alert, unsigned reason, std::vector<Pending>& pending);
    void updateSilenceLocked();
    void publish(const std::vector<Pending>& pending);

    mutable std::mutex m_mutex;
    std::function<int64_t()> m_clock;
    std::map<std::pair<std::string, unsigned>, std::shared_ptr<FakeAlertKey>> m_keys;
    std::vector<std::shared_ptr<FakeAlert>> m_alerts;
    std::vector<Escalation> m_escalations;
    std::vector<Call> m_journal;
    std::vector<Raised> m_raised;
    std::vector<Change> m_changes;
    std::vector<Observer> m_observers;
    uint64_t m_sequence = 0;
    bool m_failCreateKey = false;
    bool m_failRaise = false;
    std::shared_ptr<FakeSilenceState> m_silence = std::make_shared<FakeSilenceState>();
    std::weak_ptr<FakeEventDispatcher> m_dispatcher;
    std::weak_ptr<FakeLogBook> m_logBook;

    mutable std::mutex m_tickMutex;
    std::condition_variable m_tickWake;
    bool m_tickStop = false;
    std::thread m_ticker;
};

// One line for a person watching the alerts ("alert raised 3031 \"Crossing safety contour\" alarm");
// empty for a repeated raise that changed neither state nor priority.
std::string alertChangeLine(const FakeAlertsManager::Change& change);

// Records setSource and getAlertsManager in call order.
class FakeAlertManagerPlugin : public korvel::bam::IAlertManagerPlugin
{
public:
    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<korvel::bam::IAlertsManager> getAlertsManager() override;
    void setSource(const std::string& source) override;

    std::shared_ptr<FakeAlertsManager> manager() const { return m_manager.get(); }
    // The manager disappears: references handed out expire.
    void dropManager() { m_manager.drop(); }
    std::vector<std::string> calls() const;  // "setSource EI", "getAlertsManager"

private:
    Droppable<FakeAlertsManager> m_manager;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

}  // namespace sim
