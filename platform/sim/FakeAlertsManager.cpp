/*
 * Keeps a table of alerts and takes them through raising, silencing, acknowledging, rectifying and
 * removal. Operations that alter an alert run inside change(), which holds m_mutex while the table
 * is edited and collects the changes, then lets publish() tell the log book, the observers and the
 * event dispatcher once the lock is free. Silence periods and escalations end only when tick()
 * runs, either from the ticker thread or called directly. Time comes from a clock that can be
 * replaced. Where both locks are needed, m_mutex is taken before an alert's own mutex.
 */
#include "FakeAlertsManager.h"

#include <pthread.h>
#include <QString>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "FakeEventDispatcher.h"
#include "FakeLogBook.h"
#include "RunRecord.h"
#include "korvel/event_dispatch/Events.h"

namespace sim {

using namespace korvel::bam;

namespace {

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// Any value other than the three named ones, an emergency alarm included, is logged as 'E'.
char priorityChar(int priority)
{
    switch (priority) {
    case Caution: return 'C';
    case Warning: return 'W';
    case Alarm: return 'A';
    default: return 'E';
    }
}

// Removal wins over the state, so an alert that has left the table is logged as 'N' whatever state
// is passed.
char stateChar(int state, bool removed)
{
    if (removed)
        return 'N';
    switch (state) {
    case Unacknowledged: return 'V';
    case Silenced: return 'S';
    case Acknowledged: return 'A';
    case ResponsibilityTransferred: return 'O';
    case RectifiedUnacknowledged: return 'U';
    default: return 'N';
    }
}

FakeAlertsManager::Call named(const char* op)
{
    FakeAlertsManager::Call call;
    call.op = op;
    return call;
}

FakeAlertsManager::Call raiseCall(const char* op, int priority, int category, const std::wstring& shortText,
                                  const std::wstring& description, const std::wstring& translated)
{
    auto call = named(op);
    call.priority = priority;
    call.category = category;
    call.shortText = shortText;
    call.description = description;
    call.translated = translated;
    return call;
}

}  // namespace

// ---- keys, alerts, filters ----

FakeAlertKey::FakeAlertKey(std::string title, unsigned id) : m_title(std::move(title)), m_id(id) {}

unsigned FakeAlertKey::id() const
{
    return m_id;
}

std::string FakeAlertKey::mnemonic() const
{
    return m_title;
}

// Keys are compared by value, so two key objects made apart for the same id and title are equal.
// Null equals nothing.
bool FakeAlertKey::equals(const std::shared_ptr<IAlertKey>& other) const
{
    return other && other->id() == m_id && other->mnemonic() == m_title;
}

std::shared_ptr<IAlertKey> FakeAlert::key() const
{
    // Alerts are handed out to callers who read them without the manager's lock, so the getters
    // take the alert's own mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key;
}

int FakeAlert::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int FakeAlert::priority() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_priority;
}

std::string FakeAlert::title() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key ? m_key->mnemonic() : std::string();
}

std::wstring FakeAlert::message() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_description;
}

int64_t FakeAlert::raisedTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raisedTime;
}

bool FakeAlert::isAcknowledged() const
{
    // Goes through state(), which locks. Taking m_mutex here as well would deadlock, as it is not
    // recursive.
    return state() == Acknowledged;
}

bool FakeAlert::isSilenced() const
{
    return state() == Silenced;
}

bool FakeAlert::isExcluded() const
{
    return false;  // the stand-in keeps every alert in the unacknowledged list
}

bool FakeAlert::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Silenced, acknowledged and transferred alerts still count as active; rectified, normal and
    // removed ones do not.
    return !m_removed && m_state != RectifiedUnacknowledged && m_state != Normal;
}

void FakeAlert::setUserData(std::any data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userData = std::move(data);
}

std::any FakeAlert::userData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userData;
}

int FakeAlert::category() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_category;
}

std::wstring FakeAlert::shortText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shortText;
}

std::wstring FakeAlert::translatedDescription() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_translated;
}

bool FakeAlert::isRemoved() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_removed;
}

// Takes any id and any type without a check. A value of a type isAllowed() does not know simply
// has no effect there.
bool FakeAlertFilter::setProperty(unsigned id, const std::any& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_properties[id] = value;
    return true;
}

bool FakeAlertFilter::getProperty(unsigned id, std::any& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_properties.find(id);
    // A missing property leaves the caller's value untouched.
    if (it == m_properties.end())
        return false;
    value = it->second;
    return true;
}

// Looks at one property only, the excluded state. Without it every alert passes, inactive ones
// included.
bool FakeAlertFilter::isAllowed(const std::shared_ptr<IAlert>& alert) const
{
    if (!alert)
        return false;
    std::any excluded;
    if (!getProperty(kFilterExcludedState, excluded))
        return true;
    // The state may have been stored as a plain int or as the enum; std::any matches the exact
    // type, so both have to be tried.
    if (const int* state = std::any_cast<int>(&excluded))
        return alert->state() != *state;
    if (const AlertState* state = std::any_cast<AlertState>(&excluded))
        return alert->state() != *state;
    return true;
}

// ---- the manager ----

std::string FakeAlertsManager::Call::text() const
{
    // Calls that carry no priority print just the key, such as acknowledge(key 5 "LOST").
    // Priority, category and texts follow when the priority is not negative, and the escalation
    // when its time is above zero.
    std::string out = op + "(key " + std::to_string(alertId) + " \"" + title + "\"";
    if (priority >= 0)
        out += ", prio " + std::to_string(priority) + ", cat " + std::to_string(category) + ", \"" + utf8(shortText) +
               "\", \"" + utf8(description) + "\", \"" + utf8(translated) + "\"";
    if (escalationMs > 0)
        out += ", " + std::to_string(escalationMs) + " ms, follow-up " + std::to_string(followUpId) + " \"" +
               followUpTitle + "\"";
    return out + ")";
}

FakeAlertsManager::FakeAlertsManager()
    : m_clock([] {
          using namespace std::chrono;
          // Milliseconds since the epoch by the wall clock, the same unit that setClock() expects.
          return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
      })
{
}

FakeAlertsManager::~FakeAlertsManager()
{
    // A std::thread destroyed while joinable ends the program, and the ticker uses this object's
    // members, so it is stopped first.
    stopTicking();
}

void FakeAlertsManager::startTicking(std::chrono::milliseconds period)
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    // A second start keeps the running ticker and its old period; stopTicking() has to come first
    // to change it.
    if (m_ticker.joinable())
        return;
    m_tickStop = false;
    m_ticker = std::thread([this, period] {
        pthread_setname_np(pthread_self(), "sim alerts");
        std::unique_lock<std::mutex> wait(m_tickMutex);
        // A timeout with no stop request returns false and leads to a tick; a stop request returns
        // true and ends the thread. The request is tested before waiting, so one made during a
        // tick is noticed without another full period.
        while (!m_tickWake.wait_for(wait, period, [this] { return m_tickStop; })) {
            // tick() runs listeners, which may call stopTicking() or isTicking(); both need this
            // mutex.
            wait.unlock();
            tick();
            wait.lock();
        }
    });
}

void FakeAlertsManager::stopTicking()
{
    // The thread is moved out under the lock but joined after it, because the ticker must take
    // m_tickMutex again to leave its wait. Joining with the mutex held would deadlock.
    std::thread ticker;
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        m_tickStop = true;
        ticker.swap(m_ticker);
    }
    m_tickWake.notify_all();
    // A listener called from tick() may stop the ticker from the ticker's own thread. A thread
    // cannot join itself, so it is detached and leaves its loop at the next test.
    if (ticker.joinable() && ticker.get_id() != std::this_thread::get_id())
        ticker.join();
    else if (ticker.joinable())
        ticker.detach();
}

bool FakeAlertsManager::isTicking() const
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    return m_ticker.joinable();
}

// Takes no lock, since the methods here call it with m_mutex already held. The clock function
// therefore must not call back into the manager.
int64_t FakeAlertsManager::nowMs() const
{
    return m_clock();
}

// The caller holds m_mutex. With a null key the title and id already in the call stay, which
// createKey() relies on.
void FakeAlertsManager::record(Call call, const Key& key)
{
    if (key) {
        call.title = key->mnemonic();
        call.alertId = key->id();
    }
    call.timeMs = nowMs();
    call.thread = std::this_thread::get_id();
    // Raises are also tallied by title and id. They are recorded before they are tried, so a
    // refused raise counts too.
    if (call.op == "raise" || call.op == "raiseWithEscalation") {
        auto it = std::find_if(m_raised.begin(), m_raised.end(),
                               [&](const Raised& r) { return r.title == call.title && r.alertId == call.alertId; });
        if (it == m_raised.end())
            it = m_raised.insert(m_raised.end(), Raised{call.title, call.alertId, 0, {}});
        ++it->count;
        // The tally keeps the description of the latest raise only.
        it->description = call.description;
    }
    makeRoom(m_journal);
    m_journal.push_back(std::move(call));
}

std::vector<FakeAlertsManager::Raised> FakeAlertsManager::raised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raised;
}

// The one way in for operations that must be announced. The body runs under m_mutex and adds its
// changes to pending; publishing waits until the lock is released, so a listener may call the
// manager again. The body must use the Locked helpers, as the public methods would lock a second
// time.
template<class Body> bool FakeAlertsManager::change(Body body)
{
    std::vector<Pending> pending;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ok = body(pending);
        // Worked out even when the body reports failure, so the silence state follows the table
        // after every change.
        updateSilenceLocked();
    }
    publish(pending);
    return ok;
}

// Gives back the same key object for a repeated title and id. The map's operator[] makes an empty
// entry the first time, which is filled here.
std::shared_ptr<FakeAlertKey> FakeAlertsManager::keyLocked(const std::string& title, unsigned alertId)
{
    auto& key = m_keys[{title, alertId}];
    if (!key)
        key = std::make_shared<FakeAlertKey>(title, alertId);
    return key;
}

// The table holds at most one alert for a key, because raiseLocked() and preload() add one only
// after this search finds none.
std::shared_ptr<FakeAlert> FakeAlertsManager::findLocked(const Key& key) const
{
    if (!key)
        return {};
    for (const auto& alert : m_alerts)
        if (key->equals(alert->m_key))
            return alert;
    return {};
}

std::shared_ptr<FakeAlert> FakeAlertsManager::addLocked(const Key& key)
{
    auto alert = std::make_shared<FakeAlert>();
    alert->m_key = key;
    alert->m_state = Normal;  // until the raise sets it
    // Raised time is kept in whole seconds: a clock reading of 12345 ms becomes 12.
    alert->m_raisedTime = nowMs() / 1000;
    // Numbers grow with each alert added; getAlerts() uses them to put newer alerts first.
    alert->m_sequence = ++m_sequence;
    m_alerts.push_back(alert);
    return alert;
}

// Matches the key of the alert being watched, not the follow-up key.
void FakeAlertsManager::dropEscalationsLocked(const Key& key)
{
    m_escalations.erase(std::remove_if(m_escalations.begin(), m_escalations.end(),
                                       [&](const Escalation& e) { return e.key->equals(key); }),
                        m_escalations.end());
}

// Sets the state and queues one change, even if the state stays the same, so that an update of
// texts or priority is announced too. The caller holds m_mutex but not the alert's mutex, which is
// taken here. A negative previousPriority means that the priority did not change.
void FakeAlertsManager::setState(const std::shared_ptr<FakeAlert>& alert, int state, unsigned reason,
                                 std::vector<Pending>& pending, int previousPriority)
{
    Change change{reason, alert->m_key->id(), alert->m_key->mnemonic()};
    {
        std::lock_guard<std::mutex> lock(alert->m_mutex);
        change.previousState = alert->m_state;
        alert->m_state = state;
        change.state = state;
        change.priority = alert->m_priority;
        change.previousPriority = previousPriority < 0 ? alert->m_priority : previousPriority;
        change.removed = alert->m_removed;
    }
    makeRoom(m_changes);
    m_changes.push_back(change);
    // The log record is filled in now, so it shows the alert as it was at this change. The alert
    // object queued with it is the live one and may have moved on by the time listeners read it.
    LogRecordAlarm record;
    record.type = LogRecordType::Alarms;
    record.time = nowMs();
    record.alertId = static_cast<uint16_t>(alert->m_key->id());
    // Any category other than B is logged as 'A'.
    record.category = alert->category() == CategoryB ? 'B' : 'A';
    record.priority = priorityChar(alert->priority());
    record.state = stateChar(state, alert->isRemoved());
    record.secondText = utf8(alert->shortText());
    record.description = utf8(alert->message());
    pending.push_back({change, alert, record});
}

// The caller must pass its own shared pointer and not an element of m_alerts, since erasing shifts
// the elements under a reference.
void FakeAlertsManager::removeLocked(const std::shared_ptr<FakeAlert>& alert, unsigned reason,
                                     std::vector<Pending>& pending)
{
    {
        std::lock_guard<std::mutex> lock(alert->m_mutex);
        // Set before setState(), which copies the flag into the change and derives the logged
        // state from it.
        alert->m_removed = true;
    }
    m_alerts.erase(std::remove(m_alerts.begin(), m_alerts.end(), alert), m_alerts.end());
    // An alert that is gone must not bring up its follow-up later.
    dropEscalationsLocked(alert->m_key);
    setState(alert, Normal, reason, pending);
}

// Searches the whole table again instead of counting, so no path can leave the flag behind. The
// silence object itself stays the same, and callers who hold it see the new value.
void FakeAlertsManager::updateSilenceLocked()
{
    bool silenced = false;
    for (const auto& alert : m_alerts)
        silenced = silenced || alert->state() == Silenced;
    m_silence->m_silenced = silenced;
}

void FakeAlertsManager::publish(const std::vector<Pending>& pending)
{
    if (pending.empty())
        return;
    std::shared_ptr<FakeEventDispatcher> dispatcher;
    std::shared_ptr<FakeLogBook> logBook;
    std::vector<Observer> observers;
    {
        // The listeners are copied under the lock and called without it. The shared pointers also
        // keep the dispatcher and the log book alive until the loop is done.
        std::lock_guard<std::mutex> lock(m_mutex);
        dispatcher = m_dispatcher.lock();
        logBook = m_logBook.lock();
        observers = m_observers;
    }
    // Changes go out in the order they were made, and for each one the log book comes first, then
    // the observers, then the event. A dispatcher or log book that is unset or gone is passed
    // over.
    for (const auto& item : pending) {
        if (logBook)
            logBook->writeAlarm(item.record);
        for (const auto& observer : observers)
            observer(item.change);
        if (dispatcher)
            dispatcher->deliver(static_cast<int>(Events::AlertsChanged), korvel::event_dispatch::EventIdentity::empty(),
                                AlertEventInfo{item.change.reason, item.alert});
    }
}

FakeAlertsManager::Key FakeAlertsManager::createKey(const std::string& source, const std::string& title, int alertId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Call call = named("createKey");
    call.title = title;
    // The id is held unsigned, so -1 becomes the largest unsigned value here and in the key alike.
    call.alertId = static_cast<unsigned>(alertId);
    record(call, {});
    // The call is in the journal even when it is made to fail.
    if (m_failCreateKey)
        return {};
    return keyLocked(title, static_cast<unsigned>(alertId));
}

std::shared_ptr<IAlertFilter> FakeAlertsManager::createFilter(int, int)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record(named("createFilter"), {});
    // A new filter has no properties and so lets every alert through, unlike passing no filter,
    // which leaves only the active ones.
    return std::make_shared<FakeAlertFilter>();
}

// Adds an alert or refreshes the one standing under the same key. newReason is used for an added
// alert only; a standing one is always reported as updated. The caller holds m_mutex.
bool FakeAlertsManager::raiseLocked(const Key& key, int priority, int category, const std::wstring& shortText,
                                    const std::wstring& description, const std::wstring& translated, unsigned newReason,
                                    std::vector<Pending>& pending)
{
    // Refused before anything is touched, so a failed raise leaves the table and pending as they
    // were.
    if (!key || m_failRaise || priority < Caution || priority > EmergencyAlarm)
        return false;
    auto alert = findLocked(key);
    const bool standing = alert != nullptr;
    if (!standing)
        alert = addLocked(key);
    int state;
    int previousPriority;
    {
        // The old priority is read before it is overwritten, and the state is copied out, because
        // setState() takes this mutex itself.
        std::lock_guard<std::mutex> lock(alert->m_mutex);
        previousPriority = alert->m_priority;
        alert->m_priority = priority;
        alert->m_category = category;
        alert->m_shortText = shortText;
        alert->m_description = description;
        alert->m_translated = translated;
        state = alert->m_state;
    }
    if (!standing)
        setState(alert, Unacknowledged, newReason, pending, previousPriority);
    else  // the condition is back: a rectified alert wants attention again
        setState(alert, state == RectifiedUnacknowledged ? int(Unacknowledged) : state, ReasonUpdated, pending,
                 previousPriority);
    return true;
}

bool FakeAlertsManager::raise(const Key& key, int priority, int category, const std::wstring& shortText,
                              const std::wstring& description, const std::wstring& translatedDescription)
{
    return change([&](std::vector<Pending>& pending) {
        record(raiseCall("raise", priority, category, shortText, description, translatedDescription), key);
        return raiseLocked(key, priority, category, shortText, description, translatedDescription, ReasonRaised,
                           pending);
    });
}

// Raises the alert and notes when the follow-up is due. Raised at 1000 ms with 30000 ms to go, it
// is due at 31000; raising it again at 20000 does not move that. Acknowledging or removing the
// alert drops the entry.
bool FakeAlertsManager::raiseWithEscalation(const Key& key, int priority, int category, const std::wstring& shortText,
                                            const std::wstring& description, const std::wstring& translatedDescription,
                                            int, int64_t escalationMs, Key followUpKey)
{
    return change([&](std::vector<Pending>& pending) {
        Call call = raiseCall("raiseWithEscalation", priority, category, shortText, description, translatedDescription);
        call.escalationMs = escalationMs;
        if (followUpKey) {
            call.followUpTitle = followUpKey->mnemonic();
            call.followUpId = followUpKey->id();
        }
        record(call, key);
        const bool ok =
            raiseLocked(key, priority, category, shortText, description, translatedDescription, ReasonRaised, pending);
        // A repeated raise keeps the first deadline, or the alert would never escalate.
        const bool known = std::any_of(m_escalations.begin(), m_escalations.end(),
                                       [&](const Escalation& e) { return e.key->equals(key); });
        // A refused raise or a null follow-up key leaves nothing to escalate.
        if (ok && followUpKey && !known)
            m_escalations.push_back({key, followUpKey, nowMs() + escalationMs});
        return ok;
    });
}

// Tells that the condition has ended. A key with no alert is still a success; only a null key
// gives false.
bool FakeAlertsManager::rectify(const Key& key)
{
    return change([&](std::vector<Pending>& pending) {
        record(named("rectify"), key);
        if (!key)
            return false;
        if (const auto alert = findLocked(key)) {
            const int state = alert->state();
            // Cautions need no acknowledgement and an acknowledged alert already has it, so both
            // leave the table at once. Others stay as rectified until acknowledge() removes them.
            if (alert->priority() == Caution || state == Acknowledged)
                removeLocked(alert, ReasonRemoved, pending);
            else if (state != RectifiedUnacknowledged)
                setState(alert, RectifiedUnacknowledged, ReasonRectified, pending);
        }
        return true;
    });
}

void FakeAlertsManager::silenceAll()
{
    change([&](std::vector<Pending>& pending) {
        record(named("silenceAll"), {});
        // One end time for the whole call, so the alerts silenced together become audible in the
        // same tick.
        const int64_t until = nowMs() + kSilenceMs;
        for (const auto& alert : m_alerts) {
            // Alerts that are already silenced are skipped too, so a second call does not lengthen
            // their silence.
            if (alert->priority() == Caution || alert->state() != Unacknowledged)
                continue;
            {
                std::lock_guard<std::mutex> alertLock(alert->m_mutex);
                alert->m_silencedUntilMs = until;
            }
            setState(alert, Silenced, ReasonSilenced, pending);
        }
        return true;
    });
}

void FakeAlertsManager::acknowledge(const Key& key)
{
    change([&](std::vector<Pending>& pending) {
        record(named("acknowledge"), key);
        const auto alert = findLocked(key);
        // Cautions cannot be acknowledged. The search gives null for a null or unknown key, and
        // the call then does nothing but get recorded.
        if (alert && alert->priority() != Caution) {
            const int state = alert->state();
            if (state == RectifiedUnacknowledged) {
                // The condition was already over, so the acknowledgement was the last thing the
                // alert waited for.
                removeLocked(alert, ReasonAcknowledged, pending);
            } else if (state == Unacknowledged || state == Silenced) {
                // Once someone has acknowledged the alert its follow-up is no longer wanted.
                dropEscalationsLocked(key);
                setState(alert, Acknowledged, ReasonAcknowledged, pending);
            }
        }
        return true;
    });
}

// Removes the alert whatever its state or priority, without waiting for an acknowledgement.
void FakeAlertsManager::terminate(const Key& key)
{
    change([&](std::vector<Pending>& pending) {
        record(named("terminate"), key);
        if (const auto alert = findLocked(key))
            removeLocked(alert, ReasonRemoved, pending);
        return true;
    });
}

std::deque<std::shared_ptr<IAlert>> FakeAlertsManager::getAlerts(std::shared_ptr<IAlertFilter> filter)
{
    // The table is copied so that sorting and filtering can run without the lock; alerts added
    // meanwhile do not show up in this answer.
    std::vector<std::shared_ptr<FakeAlert>> table;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record(named("getAlerts"), {});
        table = m_alerts;
    }
    // Highest priority first, newest first within a priority: alarm 2, warning 5 and alarm 4 come
    // out as alarm 4, alarm 2, warning 5.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) {
        if (a->priority() != b->priority())
            return a->priority() > b->priority();
        return a->m_sequence > b->m_sequence;
    });
    // The filter is the caller's code: it runs without the table's lock.
    std::deque<std::shared_ptr<IAlert>> out;
    for (const auto& alert : table)
        if (filter ? filter->isAllowed(alert) : alert->isActive())
            out.push_back(alert);
    return out;
}

std::shared_ptr<IAlert> FakeAlertsManager::findAlert(const Key& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record(named("findAlert"), key);
    // Gives the live alert, which goes on changing with later calls, or null when the key has
    // none.
    return findLocked(key);
}

std::shared_ptr<ISilenceState> FakeAlertsManager::getSilenceState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_silence;
}

void FakeAlertsManager::setEventDispatcher(std::weak_ptr<FakeEventDispatcher> dispatcher)
{
    // Only a weak reference is kept, so the manager does not hold the dispatcher alive; publish()
    // checks it each time.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dispatcher = std::move(dispatcher);
}

void FakeAlertsManager::setLogBook(std::weak_ptr<FakeLogBook> logBook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logBook = std::move(logBook);
}

void FakeAlertsManager::setClock(std::function<int64_t()> msSinceEpoch)
{
    // Silences and escalations are stored as absolute times of the clock in use, so a new clock
    // also shifts when those already pending fall due.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(msSinceEpoch);
}

void FakeAlertsManager::setFailCreateKey(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failCreateKey = fail;
}

void FakeAlertsManager::setFailRaise(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failRaise = fail;
}

// Puts an alert straight into the given state with no journal entry, change or event, though the
// silence state does follow. An alert already standing under this key is altered in place and
// keeps its texts.
std::shared_ptr<FakeAlert> FakeAlertsManager::preload(const std::string& title, unsigned alertId, int priority,
                                                      int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = keyLocked(title, alertId);
    auto alert = findLocked(key);
    if (!alert)
        alert = addLocked(key);
    {
        std::lock_guard<std::mutex> alertLock(alert->m_mutex);
        alert->m_priority = priority;
        alert->m_state = state;
    }
    updateSilenceLocked();
    return alert;
}

// Handles what depends on time: silences that have run out, then escalations that are due. It can
// be called by hand with a replaced clock, without the ticker thread.
void FakeAlertsManager::tick()
{
    change([&](std::vector<Pending>& pending) {
        const int64_t now = nowMs();
        for (const auto& alert : m_alerts) {
            // A time equal to now has run out. silenceAll() writes the end time with m_mutex held,
            // so it can be read here without the alert's lock.
            if (alert->state() == Silenced && alert->m_silencedUntilMs <= now)
                setState(alert, Unacknowledged, ReasonSilenceExpired, pending);
        }
        // Due entries are taken off the list before any follow-up is raised, so each one fires
        // once, even if its follow-up is refused.
        std::vector<Escalation> due;
        for (auto it = m_escalations.begin(); it != m_escalations.end();) {
            if (it->dueMs <= now) {
                due.push_back(*it);
                it = m_escalations.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& escalation : due) {
            const auto alert = findLocked(escalation.key);
            // Acknowledging drops the escalation, but a later raiseWithEscalation() enters a new
            // one while the alert stays acknowledged. This test keeps that one from firing.
            if (!alert || alert->state() == Acknowledged)
                continue;
            // The follow-up takes over the category and texts at alarm priority, and the first
            // alert stays in the table. It is not recorded as a call, so it appears in changes()
            // but not in journal() or raised().
            raiseLocked(escalation.followUp, Alarm, alert->category(), alert->shortText(), alert->message(),
                        alert->translatedDescription(), ReasonEscalated, pending);
        }
        return true;
    });
}

// Applies to an alert in any state; an unknown key is recorded and otherwise ignored.
void FakeAlertsManager::transferResponsibility(const Key& key)
{
    change([&](std::vector<Pending>& pending) {
        record(named("transferResponsibility"), key);
        if (const auto alert = findLocked(key))
            setState(alert, ResponsibilityTransferred, ReasonResponsibilityTransferred, pending);
        return true;
    });
}

void FakeAlertsManager::addObserver(Observer observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Observers stay for the manager's lifetime and run on whichever thread made the change, the
    // ticker's included.
    m_observers.push_back(std::move(observer));
}

std::vector<std::shared_ptr<FakeAlert>> FakeAlertsManager::alerts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list is a copy, but the alerts in it are the live ones.
    return m_alerts;
}

std::shared_ptr<FakeAlert> FakeAlertsManager::alert(const std::string& title, unsigned alertId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike findAlert(), this needs no key object and leaves no entry in the journal.
    for (const auto& alert : m_alerts)
        if (alert->m_key->id() == alertId && alert->m_key->mnemonic() == title)
            return alert;
    return {};
}

std::vector<FakeAlertsManager::Call> FakeAlertsManager::journal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

size_t FakeAlertsManager::count(const std::string& op, unsigned alertId, size_t from) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    // from is an index into the journal, so its earlier size limits the count to calls made since;
    // an index past the end gives 0.
    for (size_t i = from; i < m_journal.size(); ++i)
        if (m_journal[i].op == op && m_journal[i].alertId == alertId)
            ++n;
    return n;
}

std::vector<FakeAlertsManager::Change> FakeAlertsManager::changes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changes;
}

// Forgets the recorded calls, tallies and changes. The alerts, keys and pending escalations stay.
void FakeAlertsManager::clearJournal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journal.clear();
    m_raised.clear();
    m_changes.clear();
}

// Makes one readable line of a change: reason 0 with priority 1, id 5 and title LOST gives: alert
// raised 5 "LOST" warning.
std::string alertChangeLine(const FakeAlertsManager::Change& change)
{
    // Both tables are indexed by the enum values, so their order has to follow the enums.
    static const char* const kReasons[] = {"raised",       "updated",  "rectified",     "removed",    "escalated",
                                           "acknowledged", "silenced", "audible again", "transferred"};
    static const char* const kPriorities[] = {"caution", "warning", "alarm", "emergency alarm"};
    // A repeated raise that altered neither state nor priority gives an empty line, which callers
    // have to expect.
    if (change.reason == ReasonUpdated && change.state == change.previousState &&
        change.priority == change.previousPriority)
        return {};
    // A reason beyond the table is told as "changed" instead of reading past its end.
    std::string verb = change.reason < std::size(kReasons) ? kReasons[change.reason] : "changed";
    // An update that brings back a rectified alert is news, so it gets its own wording.
    // Acknowledging a rectified alert reads "acknowledged and removed".
    if (change.reason == ReasonUpdated && change.previousState == RectifiedUnacknowledged)
        verb = "raised again";
    else if (change.removed && change.reason != ReasonRemoved)
        verb += " and removed";
    const char* priority =
        change.priority >= 0 && change.priority <= EmergencyAlarm ? kPriorities[change.priority] : "unknown";
    return "alert " + verb + " " + std::to_string(change.alertId) + " \"" + change.title + "\" " + priority;
}

// ---- the plug-in ----

InterfaceInfo FakeAlertManagerPlugin::interfaceInfo() const
{
    return {"1", korvel::ids::kAlertManager, "IAlertManagerPlugin", "v0.0.1", "Alert manager shared interface", {}};
}

std::weak_ptr<IAlertsManager> FakeAlertManagerPlugin::getAlertsManager()
{
    {
        // The lock covers just the list of calls and is released before the manager is fetched.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("getAlertsManager");
    }
    // The caller gets a weak reference and must lock it for use and cope with the manager being
    // gone.
    return m_manager.get();
}

void FakeAlertManagerPlugin::setSource(const std::string& source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The source is only noted in the list of calls; it does not reach the manager.
    m_calls.push_back("setSource " + source);
}

std::vector<std::string> FakeAlertManagerPlugin::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

}  // namespace sim
