#pragma once
// The moments of a start, counted from the launch of the process (its start time as the kernel
// keeps it, so that loading the libraries counts too): what someone starting the console waits
// for. The run report carries them; a figure, never a check.
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QJsonObject>
#include <QString>

namespace host {

class StartTimeline
{
public:
    StartTimeline();

    // The first time a moment is marked counts; true then. From any thread.
    bool mark(const QString& moment);
    // Milliseconds from the launch to the moment, when it came.
    std::optional<qint64> at(const QString& moment) const;
    // "2.4 s after launch", for a line of the host's output.
    QString sinceLaunch(const QString& moment) const;
    // {"<moment>": milliseconds from the launch}.
    QJsonObject section() const;

private:
    qint64 m_sinceLaunch = 0;  // ms from the launch to this object's making
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::pair<QString, qint64>> m_moments;
};

// Own ship's first fix on the chart: the engine's own ship at a position the log played, not at
// the one a console keeps from its last run.
class FirstFix
{
public:
    // A position the log played (from the player's thread).
    void played(const QGeoCoordinate& position);
    // True when own ship stands at a played position, up to the antenna's offset.
    bool shownAt(const QGeoCoordinate& position);

private:
    std::mutex m_mutex;
    std::vector<QGeoCoordinate> m_played;
    bool m_shown = false;
};

}  // namespace host
