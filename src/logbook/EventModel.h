#pragma once
// The officer's event marks: one press of the event button stores the ship's state at that
// instant as a mark in the host logbook, draws it on the chart and, when asked, keeps a
// screenshot beside it; the table lists the marks of the window, names and describes them and
// draws them all on the chart's events layer.
//
// Captures run one after the other on a thread of their own, so that a screenshot shows its
// own mark centred and repeated presses never hold up the global pool (the grounding check
// runs there). The press takes its instant and the own-ship values on the GUI thread; the
// capture hands its GUI-thread steps (the chart setting, the screen grab, the messages) back
// with a bounded wait and skips them when the GUI thread is going away.
#include <QGeoCoordinate>
#include <QImage>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/ShortcutTargets.h"
#include "core/utils/AtomicWriter.h"
#include "korvel/logbook/LogRecords.h"
#include "logbook/RecordTable.h"

class QThreadPool;
class ISDKScene;

namespace korvel::ecs::gui {

class DataDisk;

class EventModel : public RecordTable<LogRecordOperationalMark>, public IEventMarks
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap visibilityColumns READ visibilityColumns NOTIFY visibilityColumnsChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        DateTimeRole,
        TimeZoneRole,
        LatRole,
        LonRole,
        CogRole,
        SogRole,
        HdtRole,
        NumberRole,
        WingRotRole,
        CirculationRole,
        RotationRole,
        HdopRole,
        DepthRole,
        ModeIndicatorRole,
    };
    static constexpr int kColumns = 5;
    static constexpr double kKnotsPerMetrePerSecond = 1.944;
    static constexpr int kMessageSeconds = 15;

    // What a press takes on the GUI thread; the capture works on it alone.
    struct Press
    {
        bool core = false;
        bool ownShip = false;
        bool gui = false;
        int64_t time = 0;  // ms since the epoch
        QGeoCoordinate position;
        double cog = 0;
        double sog = 0;  // knots
        double hdg = 0;
        double hdop = 0;
        int32_t mode = '0';
        std::optional<double> depth;
        // The engine scene of "main", or what was missing on the way to it.
        ISDKScene* scene = nullptr;
        QString sceneMissing;
    };

    // What a capture shares with its model; it may outlive the model.
    struct Capture;

    explicit EventModel(QObject* parent = nullptr);
    ~EventModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap visibilityColumns() const { return m_columns; }

    // The capture of one press, on the capture thread: stores the mark; true when the host
    // logbook took it.
    static bool asyncAddMark(const Press& press, Capture& capture);
    // Draws one mark on the events layer of "main" (GUI thread); true when the layer took it.
    bool addMarkToSdk(const LogRecordOperationalMark& mark);
    bool updateSdkMark(const LogRecordOperationalMark& mark);
    // Deletes the screenshot files older than 90 days; true.
    bool deleteMarksOlderThan90Days();
    // The directory of the screenshots, with a final slash.
    QString screenshotDir() const { return m_screenshotDir; }

    // The record of a press: the Part of the capture that fills it.
    static LogRecordOperationalMark markOf(const Press& press);
    // The system zone's standard offset at that instant, in minutes.
    static int32_t standardOffsetMinutes(int64_t ms);
    // "dd_MM_yyyy_hh_mm_ss" of the UTC instant.
    static QString screenshotStamp(int64_t ms);

    // Test and benchmark hooks: the clock of the press (ms since the epoch), the redraw wait
    // before a screenshot, the screen grab, a step at the start of each capture (on its thread).
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    void setScreenshotWait(std::chrono::milliseconds wait);
    void setGrabber(std::function<QImage()> grabber);
    // The screenshots are written through this writer (tests inject its failures).
    void setScreenshotWriter(const AtomicWriter& writer);
    void setCaptureHook(std::function<void()> hook);
    // The bound of each hand-over to the GUI thread.
    void setGuiStepWait(std::chrono::milliseconds wait);
    // The disk the logbook's records go to, asked why a mark was not stored; the hub shares its
    // own.
    void setDataDisk(std::shared_ptr<const DataDisk> disk);

public slots:
    // Takes the press and starts its capture; returns at once.
    void addEventMark() override;
    QString getMarkShortName(int row) const;
    QString getMarkDescription(int row) const;
    QString getScreenshotPath(int row) const;
    bool setMarkName(int row, QString name);
    bool setMarkDescription(int row, QString description);
    Q_INVOKABLE bool updateMark(int number, QString name, QString text);
    bool isObjectsVisible() const override;
    void centerByMark(int row);
    void setColumnVisibility(QString column, bool visible);

signals:
    // A capture ended (stored or not), on the GUI thread.
    void markCaptured(bool stored);

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "EventModel refresh"; }
    std::function<void(bool show)> showWork() override;
    const char* showThreadName() const override { return "EventModel show"; }

private:
    Press takePress() const;
    // Sets the name or the description of a row's mark.
    bool changeText(int row, const QString& text, bool name);

    std::function<int64_t()> m_clock;
    QVariantMap m_columns;
    QString m_screenshotDir;
    std::shared_ptr<Capture> m_capture;
    std::unique_ptr<QThreadPool> m_pool;
};

}  // namespace korvel::ecs::gui
