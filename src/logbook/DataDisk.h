#pragma once
// The disk the station's data lives on (the filesystem of the data directory): whether it is
// full. The host's logbook says only that a record was not stored; a full disk is the cause the
// officer can act on, and with it the logbook stops recording the track and the sensors' data.
// Any thread may ask.
#include <QString>

#include <functional>
#include <mutex>

namespace korvel::ecs::gui {

class DataDisk
{
public:
    // Below this many free bytes no record fits any more.
    static constexpr qint64 kFullBelowBytes = qint64(1) << 20;
    // The bytes free on the filesystem of a directory; negative when that cannot be told.
    using Probe = std::function<qint64(const QString& dir)>;

    DataDisk();
    void setDirectory(const QString& dir);
    // Tests: a disk of their choosing.
    void setProbe(Probe probe);
    // Asks the filesystem now; false without a directory or when it cannot tell.
    bool full() const;

private:
    mutable std::mutex m_mutex;
    QString m_dir;
    Probe m_probe;
};

}  // namespace korvel::ecs::gui
