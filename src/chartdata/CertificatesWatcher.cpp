#include "chartdata/CertificatesWatcher.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace korvel::ecs {

CertificatesWatcher::CertificatesWatcher(QObject* parent) : QObject(parent) {}

CertificatesWatcher::~CertificatesWatcher()
{
    stop();
}

void CertificatesWatcher::updateCertificates()
{
    // Without the engine there is nothing to read, and nothing to say.
    const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    if (!sdk->sencManager()) {
        LOG_E << "senc manager is nullptr";
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // LATER(certificates): read the engine's certificate list here once it offers one.
    if (m_stopped)
        return;
    m_pending = true;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    lock.unlock();
    m_wake.notify_one();
}

void CertificatesWatcher::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CertificatesWatcher::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && !m_stopped;
}

int CertificatesWatcher::wakeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wakeCount;
}

void CertificatesWatcher::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_pending || m_stopped; });
        if (m_stopped)
            return;
        m_pending = false;
        // LATER(certificates): the expiry check runs here; the worker only counts its wakes.
        ++m_wakeCount;
    }
}

}  // namespace korvel::ecs
