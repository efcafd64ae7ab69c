/*
 * Compares the free bytes a replaceable probe reports for the data directory with a 1 MiB limit.
 */
#include "logbook/DataDisk.h"

#include <QStorageInfo>

namespace korvel::ecs::gui {

DataDisk::DataDisk()
{
    m_probe = [](const QString& dir) {
        const QStorageInfo storage(dir);
        return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : qint64(-1);
    };
}

void DataDisk::setDirectory(const QString& dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dir = dir;
}

void DataDisk::setProbe(Probe probe)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probe = std::move(probe);
}

bool DataDisk::full() const
{
    QString dir;
    Probe probe;
    {
        // Copied under the lock and probed outside it, so a slow filesystem does not block the
        // setters.
        std::lock_guard<std::mutex> lock(m_mutex);
        dir = m_dir;
        probe = m_probe;
    }
    if (dir.isEmpty() || !probe)
        return false;
    const qint64 free = probe(dir);
    // Of 1048576 bytes, one less counts as full.
    return free >= 0 && free < kFullBelowBytes;
}

}  // namespace korvel::ecs::gui
