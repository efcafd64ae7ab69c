#pragma once
// The frame of the logbook tables: the query window and sampling interval, the busy and drawn
// flags, and the workers that fetch records from the host logbook and draw them on the chart.
//
// Workers read the window through `Window` (atomics shared with them) and never the model: a
// refresh worker queries into a vector of its own, and its end step swaps that vector in on the
// GUI thread inside one model reset. Each kind of worker clears only its own marker; busy falls
// once, when no worker of the model runs any more.
//
// Rows are exposed in batches (`fetchMore`), so that a view never builds all of a long window
// at once; operations that address rows (selection, distance) use the whole list.
//
// Until its first refresh a table's window is the current day, as of each reading: a console
// that runs for days neither opens nor exports a table on the day the module started.
#include <QAbstractTableModel>
#include <QDate>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "logbook/Workers.h"

class ILogBook;
class ISDKScene;

namespace korvel::ecs::gui {

class LogbookBaseModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kBatch = 256;

    // What workers share with the model: they may outlive it.
    struct Window
    {
        std::atomic<int64_t> from{0};
        std::atomic<int64_t> to{0};
        std::atomic<int64_t> interval{0};
        std::atomic<bool> objectsVisible{false};
    };

    explicit LogbookBaseModel(QObject* parent = nullptr);
    ~LogbookBaseModel() override;

    virtual bool initialize() { return true; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    std::shared_ptr<const Window> window() const;
    // Today's date for the window of a table not yet refreshed (the system's date by default).
    void setToday(std::function<QDate()> today);

public slots:
    virtual void refresh(QString from_int, QString to_int, int offset);
    virtual void setObjectsVisibility(bool visible);
    QString getFrom() const;
    QString getTo() const;
    quint64 getFromUInt() const;
    quint64 getToUInt() const;
    int getOffset() const;
    virtual bool isObjectsVisible() const;
    bool isBusy() const;

signals:
    void busyChanged(bool busy);
    void selectRow(int row);
    void visibilityColumnsChanged();

protected:
    enum Marker { RefreshWorker = 1, ShowWorker = 2, PoolTask = 4 };

    // The worker body of a refresh: queries into its own vector and returns the GUI-thread
    // step that takes the result (called inside the model reset).
    virtual Workers::Work refreshWork() = 0;
    virtual const char* refreshThreadName() const = 0;

    // The body of the show worker, made on the GUI thread: run on the worker, it draws the
    // records when `show` (`objectsVisible` as the worker began) or removes them. None for a table
    // that draws nothing: it keeps no choice to show.
    virtual std::function<void(bool show)> showWork() { return {}; }
    virtual const char* showThreadName() const { return nullptr; }
    // Whether the chart is offered a table without records (else the button keeps offering to
    // show).
    virtual bool showsWhenEmpty() const { return true; }
    // Starts the show worker unless one runs. A wish changed while it ran (a hide, a refresh)
    // runs it again at its end, so that the chart ends as the flag says.
    void startShow();

    // Starts a worker under `marker` (none while one of that marker runs; pool tasks may be
    // several). Its step runs first, then the marker is cleared and busy may fall.
    bool startWorker(Marker marker, const char* threadName, Workers::Work work);
    bool isRunning(Marker marker) const { return (m_markers & marker) != 0; }

    // Inside a model reset: how many records there are now, all exposed or a first batch.
    void setRecordCount(int count, bool exposeAll = false);
    // Exposes rows up to `row` (a selection beyond the exposed rows).
    void exposeUpTo(int row);
    int recordCount() const { return m_records; }

    // The chart scene of "main", looked up on the GUI thread (where the scene items live) for a
    // show worker; null with the text its worker logs otherwise.
    static ISDKScene* mainChartScene(QString& missing);
    // The host logbook, open; null with the model's log line otherwise.
    static std::shared_ptr<ILogBook> openLogBook(const char* missingText, const char* closedText);

    std::shared_ptr<Window> m_window = std::make_shared<Window>();
    mutable std::mutex m_mutex;  // the subclass's record list

private:
    void workerEnded(Marker marker);
    // The current day's window while the table has not been refreshed.
    void followToday() const;

    std::function<QDate()> m_today;
    bool m_refreshed = false;
    bool m_shownWish = false;  // what the last show worker left on the chart
    int m_markers = 0;
    int m_poolTasks = 0;
    bool m_busy = false;
    int m_records = 0;
    int m_exposed = 0;
    bool m_inserting = false;
    Workers m_workers{this};
};

}  // namespace korvel::ecs::gui
