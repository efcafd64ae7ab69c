/*
 * Holds a list of certificates and sorts each by the time left until its end, reporting those that
 * are close to it or past it. An update swaps in a new list under the mutex, then starts the
 * worker thread or wakes it. The worker checks the list, sleeps until the next boundary of the
 * local day, and repeats until stopped. Warnings are posted to the watcher object, so the signal
 * is not emitted from the worker itself.
 */
#include "chartdata/CertificatesWatcher.h"

#include <algorithm>
#include <chrono>
#include <sys/prctl.h>

#include <QDate>
#include <QDateTime>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace korvel::ecs {

namespace {

constexpr qint64 kHourMs = 3'600'000;
constexpr qint64 kDayMs = 24 * kHourMs;

// Start of the local day holding `now`, its noon (start plus twelve hours of elapsed time) and
// the next local midnight.
struct LocalDay
{
    qint64 start;
    qint64 noon;
    qint64 midnight;
};

// Midnight comes from the calendar, not from adding 24 hours, so a day on which the clocks change
// is 23 or 25 hours long here. Noon stays twelve elapsed hours after the start and may then differ
// from 12:00 on the wall clock.
LocalDay localDayOf(qint64 now)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime).date();
    const qint64 start = date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    return {start, start + 43'200'000, date.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch()};
}

// The moment itself is outside the window: for 12:00 it runs from 11:00:00.000 to 11:59:59.999.
bool hourBefore(qint64 now, qint64 moment)
{
    return moment - kHourMs <= now && now <= moment - 1;
}

}  // namespace

CertificatesWatcher::CertificatesWatcher(QObject* parent) : QObject(parent)
{
    // Qt must know both types by name to carry them as arguments of a queued connection.
    qRegisterMetaType<SACertificate>("SACertificate");
    qRegisterMetaType<CertificateStatus>("CertificatesWatcher::CertificateStatus");
}

CertificatesWatcher::~CertificatesWatcher()
{
    stop();
}

qint64 CertificatesWatcher::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void CertificatesWatcher::updateCertificates()
{
    if (!lookup::app(lookup::quiet))
        return;
    const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "senc manager is nullptr";
        return;
    }
    // A fresh list: an engine that appends, or fails half-way, leaves the watched one whole.
    std::vector<SACertificate> read;
    if (!senc->getCertificates(read)) {
        LOG_E << "failed to get certificates";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set in the same locked section as the swap, so a worker busy with a check
        // still finds it before it waits and does not miss the new list.
        m_certificates.swap(read);
        m_listChanged = true;
    }
    if (m_running)
        m_wake.notify_one();
    else
        start();
}

void CertificatesWatcher::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The exchange lets just one caller create the thread, and m_stopped makes a stop final.
    if (m_stopped || m_running.exchange(true))
        return;
    m_thread = std::thread([this] { monitorLoop(); });
}

void CertificatesWatcher::stop()
{
    {
        // Cleared under the mutex: the thread sees it before it waits, or is woken.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_running.exchange(false);
    }
    m_wake.notify_all();
    // A thread cannot join itself, so a call from the worker skips the wait.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CertificatesWatcher::shouldNotifyForLess7Days(qint64 now)
{
    const LocalDay day = localDayOf(now);
    // On an ordinary day this is true from 00:00 up to 04:00, from 11:00 up to 12:00 and from
    // 23:00 up to midnight.
    return now - day.start <= 14'399'999 || hourBefore(now, day.noon) || hourBefore(now, day.midnight);
}

bool CertificatesWatcher::shouldNotifyForMore7Days(qint64 now)
{
    return hourBefore(now, localDayOf(now).noon);
}

// At 10:20 the hour step gives 11:20, but 11:00 comes first and wins. Candidates must lie strictly
// after now; otherwise a check at exactly 11:00 would get its own time back and the worker would
// not sleep.
qint64 CertificatesWatcher::calculateNextCheckTime(qint64 now)
{
    const LocalDay day = localDayOf(now);
    qint64 next = now + kHourMs;
    for (const qint64 candidate : {day.noon - kHourMs, day.noon, day.midnight - kHourMs, day.midnight}) {
        if (candidate > now)
            next = std::min(next, candidate);
    }
    return next;
}

// The bands exclude their upper limit: exactly seven days left falls in the 30-day band. Forcing
// bypasses the time-of-day windows, which apply to the two longer bands alone; the two urgent
// results are returned at any hour.
std::optional<CertificatesWatcher::CertificateStatus> CertificatesWatcher::classify(qint64 end, qint64 now, bool forced)
{
    const qint64 diff = end - now;
    if (diff < 0)
        return CertificateStatus::Expired;
    if (diff < kDayMs)
        return CertificateStatus::ExpiresIn24Hours;
    if (diff < 7 * kDayMs)
        return forced || shouldNotifyForLess7Days(now) ? std::optional(CertificateStatus::ExpiresIn7Days)
                                                       : std::nullopt;
    if (diff < 30 * kDayMs)
        return forced || shouldNotifyForMore7Days(now) ? std::optional(CertificateStatus::ExpiresIn30Days)
                                                       : std::nullopt;
    return std::nullopt;
}

void CertificatesWatcher::checkCertificate(const SACertificate& certificate, qint64 now, bool forced)
{
    // Emitted on the GUI thread, where its receivers are: Qt's copy of a queued signal's
    // certificate would cross threads unseen by the thread checker.
    if (const auto status = classify(certificate.endMs, now, forced))
        postTo(this, [this, certificate, status = *status] { emit notification(certificate, status); });
}

void CertificatesWatcher::checkAllCertificates(bool forced)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One moment serves the whole list, so certificates with the same end get the same result.
    const qint64 at = now();
    for (const SACertificate& certificate : m_certificates)
        checkCertificate(certificate, at, forced);
}

void CertificatesWatcher::monitorLoop()
{
    ::prctl(PR_SET_NAME, "CertWatcher", 0, 0, 0);
    try {
        checkAllCertificates(true);
        while (m_running) {
            checkAllCertificates(false);
            const qint64 at = now();
            const qint64 next = calculateNextCheckTime(at);
            std::unique_lock<std::mutex> lock(m_mutex);
            // The length of the sleep comes from now(), which may be a substituted clock, but it
            // is measured out on the system clock.
            const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(next - at);
            // The predicate keeps a spurious wake-up from ending the sleep early. The lock is
            // released at the end of the iteration, before the next check takes the same mutex.
            m_wake.wait_until(lock, deadline, [this] { return !m_running || m_listChanged; });
            if (!m_running)
                return;
            m_listChanged = false;
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread function would terminate the process.
        LOG_E << "certificates watcher failed: " << e.what();
    }
}

}  // namespace korvel::ecs
