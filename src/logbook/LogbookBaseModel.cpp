/*
 * Runs the state that the logbook tables share: the time window, the batchwise exposure of rows,
 * and the refresh and show workers. A request on the GUI thread sets the window or the visibility
 * flag and starts a worker under a marker; the worker's step returns to the GUI thread, where
 * workerEnded clears the marker and lowers busy when none is left. Markers, counters and row
 * counts are plain members and belong to that thread, while the window is atomic and shared.
 */
#include "logbook/LogbookBaseModel.h"

#include <algorithm>

#include <QDateTime>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui {

namespace {

// Decimal seconds since the epoch; anything else counts as 0.
int64_t secondsText(const QString& text)
{
    bool ok = false;
    const qulonglong seconds = text.toULongLong(&ok, 10);
    // Seconds become the milliseconds the window is kept in: "1700000000" gives 1700000000000.
    return ok ? static_cast<int64_t>(seconds) * 1000 : 0;
}

}  // namespace

LogbookBaseModel::LogbookBaseModel(QObject* parent) : QAbstractTableModel(parent)
{
    followToday();
}

std::shared_ptr<const LogbookBaseModel::Window> LogbookBaseModel::window() const
{
    followToday();
    return m_window;
}

void LogbookBaseModel::setToday(std::function<QDate()> today)
{
    // Applied at once, so the window follows the new source without waiting for a reading. After a
    // refresh the source no longer has an effect.
    m_today = std::move(today);
    followToday();
}

void LogbookBaseModel::followToday() const
{
    // A refreshed table keeps the window it was asked for. Before that, each reading moves the
    // window to the current day; being const does not prevent it, since the values lie behind a
    // pointer.
    if (m_refreshed)
        return;
    const QDate today = m_today ? m_today() : QDate::currentDate();
    m_window->from = QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch();
    m_window->to = QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch();
}

LogbookBaseModel::~LogbookBaseModel()
{
    // Steps of workers call back into this object, so they are stopped while its members still
    // exist.
    m_workers.stop();
}

int LogbookBaseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_exposed;
}

bool LogbookBaseModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_exposed < m_records;
}

void LogbookBaseModel::fetchMore(const QModelIndex& parent)
{
    // A view that asks again while told of the rows just added gets them next time.
    if (m_inserting || !canFetchMore(parent))
        return;
    // With 600 records and 256 exposed, this call adds rows 256 to 511 and the next one the
    // remaining 88, rows 512 to 599. beginInsertRows takes the last row inclusively, hence the
    // minus one.
    const int more = std::min(kBatch, m_records - m_exposed);
    m_inserting = true;
    beginInsertRows({}, m_exposed, m_exposed + more - 1);
    m_exposed += more;
    endInsertRows();
    m_inserting = false;
}

void LogbookBaseModel::exposeUpTo(int row)
{
    // Exposure only grows here: a row already exposed or past the records changes nothing.
    if (m_inserting || row < m_exposed || row >= m_records)
        return;
    beginInsertRows({}, m_exposed, row);
    m_exposed = row + 1;
    endInsertRows();
}

void LogbookBaseModel::setRecordCount(int count, bool exposeAll)
{
    m_records = count;
    m_exposed = exposeAll ? count : std::min(count, kBatch);
}

void LogbookBaseModel::refresh(QString from_int, QString to_int, int offset)
{
    // Set before the window is written, otherwise the next reading would put the current day back
    // over it.
    m_refreshed = true;
    // Arguments come in seconds and are stored in milliseconds, which is also what the getters
    // return: an offset of 60 reads back as 60000 from getOffset.
    m_window->interval = static_cast<int64_t>(offset) * 1000;
    m_window->from = secondsText(from_int);
    m_window->to = secondsText(to_int);
    if (!isRunning(RefreshWorker))
        startWorker(RefreshWorker, refreshThreadName(), refreshWork());
    // Marks drawn for the former window are taken off the chart; showing the new records needs a
    // new request.
    if (m_window->objectsVisible)
        setObjectsVisibility(false);
}

void LogbookBaseModel::setObjectsVisibility(bool visible)
{
    if (!showThreadName() || visible == m_window->objectsVisible)
        return;
    // Only showing is refused for an empty table. Hiding passes, so old marks can still be
    // removed.
    if (visible && !showsWhenEmpty() && recordCount() == 0)
        return;
    // Stored before the show starts, because the worker reads its wish from this flag.
    m_window->objectsVisible = visible;
    startShow();
}

QString LogbookBaseModel::getFrom() const
{
    return QString::number(window()->from.load());
}

QString LogbookBaseModel::getTo() const
{
    return QString::number(window()->to.load());
}

quint64 LogbookBaseModel::getFromUInt() const
{
    return static_cast<quint64>(window()->from.load());
}

quint64 LogbookBaseModel::getToUInt() const
{
    return static_cast<quint64>(window()->to.load());
}

int LogbookBaseModel::getOffset() const
{
    return static_cast<int>(m_window->interval.load());
}

bool LogbookBaseModel::isObjectsVisible() const
{
    return m_window->objectsVisible;
}

bool LogbookBaseModel::isBusy() const
{
    return m_busy;
}

ISDKScene* LogbookBaseModel::mainChartScene(QString& missing)
{
    // Each missing link has its own text, which the caller logs; on success the text stays as it
    // was.
    if (!lookup::guiRoot(lookup::quiet)) {
        missing = QStringLiteral("gui is nullptr");
        return nullptr;
    }
    IScene* item = lookup::scene(QStringLiteral("main"), lookup::quiet);
    if (!item) {
        missing = QStringLiteral("main scene is nullptr");
        return nullptr;
    }
    ISDKScene* scene = item->sdkScene();
    if (!scene)
        missing = QStringLiteral("sdk scene is nullptr");
    return scene;
}

std::shared_ptr<ILogBook> LogbookBaseModel::openLogBook(const char* missingText, const char* closedText)
{
    auto logBook = lookup::logBook(lookup::quiet);
    if (!logBook) {
        LOG_E << missingText;
        return nullptr;
    }
    if (!logBook->isOpen()) {
        LOG_E << closedText;
        return nullptr;
    }
    return logBook;
}

bool LogbookBaseModel::startWorker(Marker marker, const char* threadName, Workers::Work work)
{
    if (marker != PoolTask && isRunning(marker))
        return false;
    // Pool tasks share one marker, so they are counted to know when the last one has ended.
    if (marker == PoolTask)
        ++m_poolTasks;
    // Marker and busy are set before the work is handed over, so a second call sees this one as
    // running.
    m_markers |= marker;
    if (!m_busy) {
        m_busy = true;
        emit busyChanged(true);
    }
    Workers::Work wrapped = [this, marker, work = std::move(work)]() -> Workers::Step {
        Workers::Step step = work();
        // Runs on the GUI thread, only while the model lives.
        return [this, marker, step = std::move(step)] {
            // The step takes the result before the marker goes, so listeners told that busy fell
            // find the new data in place. A worker may return no step.
            if (step)
                step();
            workerEnded(marker);
        };
    };
    if (marker == PoolTask)
        m_workers.startOnPool(std::move(wrapped));
    else
        m_workers.start(threadName, std::move(wrapped));
    return true;
}

void LogbookBaseModel::startShow()
{
    if (isRunning(ShowWorker))
        return;
    std::function<void(bool)> draw = showWork();
    if (!draw)
        return;
    startWorker(ShowWorker, showThreadName(), [this, window = m_window, draw = std::move(draw)]() -> Workers::Step {
        // The wish is read once and kept beside the drawing, so workerEnded can compare what was
        // drawn with what is wanted by then.
        const bool wish = window->objectsVisible;
        draw(wish);
        return [this, wish] { m_shownWish = wish; };
    });
}

void LogbookBaseModel::workerEnded(Marker marker)
{
    if (marker == PoolTask && --m_poolTasks > 0)
        return;
    // Cleared before startShow, which returns at once while the marker is set. If the user hides
    // during a show, the drawn wish is true and the flag false: a second round starts, sets the
    // marker again, and busy does not flicker.
    m_markers &= ~marker;
    // Hidden or shown again while the show ran: busy stays up for one more round.
    if (marker == ShowWorker && m_shownWish != m_window->objectsVisible)
        startShow();
    if (m_markers == 0 && m_busy) {
        m_busy = false;
        emit busyChanged(false);
    }
}

}  // namespace korvel::ecs::gui
