#pragma once
// Warns of SA certificates that have expired or will soon, at fixed times of the local day, from
// a thread of its own ("CertWatcher"). Host event 41 hands it the engine's list and starts it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

#include "sdk/SencRecords.h"

namespace korvel::ecs {

class CertificatesWatcher : public QObject
{
    Q_OBJECT
public:
    enum class CertificateStatus : int { Expired = 0, ExpiresIn30Days = 1, ExpiresIn7Days = 2, ExpiresIn24Hours = 3 };
    Q_ENUM(CertificateStatus)

    explicit CertificatesWatcher(QObject* parent = nullptr);
    // Stops the thread.
    ~CertificatesWatcher() override;

    // Reads the engine's certificates; on success the thread checks the new list (started the
    // first time).
    void updateCertificates();
    // Starts the thread unless it runs or was stopped.
    void start();
    // Ends the thread and waits for it, however far its next check lies; it never starts again.
    void stop();
    bool isRunning() const { return m_running; }

    // "Now" in ms since the epoch; set before the thread starts.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // The windows of the local day, as functions of a moment (ms since the epoch).
    static bool shouldNotifyForLess7Days(qint64 now);
    static bool shouldNotifyForMore7Days(qint64 now);
    // The next of: an hour on, 11:00, 12:00, 23:00 and midnight (as the local day counts them).
    static qint64 calculateNextCheckTime(qint64 now);
    // What a check at `now` reports of a certificate ending at `end`; nothing when it is quiet.
    static std::optional<CertificateStatus> classify(qint64 end, qint64 now, bool forced);

signals:
    // Emitted on the watcher object's thread (the GUI thread), once per certificate and check that
    // calls for a warning.
    void notification(const SACertificate& certificate, korvel::ecs::CertificatesWatcher::CertificateStatus status);

private:
    void checkAllCertificates(bool forced);
    void checkCertificate(const SACertificate& certificate, qint64 now, bool forced);
    void monitorLoop();
    qint64 now() const;

    std::function<qint64()> m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    // Under the mutex.
    std::vector<SACertificate> m_certificates;
    bool m_listChanged = false;
    bool m_stopped = false;
};

}  // namespace korvel::ecs

Q_DECLARE_METATYPE(korvel::ecs::CertificatesWatcher::CertificateStatus)
