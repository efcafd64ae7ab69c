#include "chartdata/CertificatesWatcher.h"

#include "core/Log.h"

namespace korvel::ecs {

CertificatesWatcher::CertificatesWatcher(QObject* parent) : QObject(parent) {}

CertificatesWatcher::~CertificatesWatcher()
{
    stop();
}

void CertificatesWatcher::updateCertificates()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // LATER(certificates): the chart engine offers no certificate store, so nothing is re-read.
    LOG_E << "senc manager is nullptr";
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
