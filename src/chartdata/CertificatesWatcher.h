#pragma once
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::ecs {

// Watches the chart certificates on a worker thread.
class CertificatesWatcher : public QObject
{
    Q_OBJECT
public:
    explicit CertificatesWatcher(QObject* parent = nullptr);
    ~CertificatesWatcher() override;

    void updateCertificates();
    // Ends the worker; updateCertificates does not start it again.
    void stop();

    bool isRunning() const;
    int wakeCount() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_pending = false;
    bool m_stopped = false;
    int m_wakeCount = 0;
};

}  // namespace korvel::ecs
