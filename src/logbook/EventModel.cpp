/*
 * Turns a press of the event button into a stored, drawn and optionally photographed mark, and
 * serves the table that lists and edits such marks. A press is first frozen into a Press on the
 * calling thread, then a one-thread pool checks it, builds the record, takes the screenshot,
 * inserts the record and draws it. Model and worker share one Capture: its mutex guards the
 * injected settings and the owner's lifetime, and steps for the GUI thread go through its onGui.
 * Edits go to the logbook first and reach the table and chart once it has accepted them.
 */
#include "logbook/EventModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/DirectionText.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/ImageFile.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "logbook/DataDisk.h"
#include "logbook/LogbookTexts.h"
#include "safety/EchoSounderDiagramModel.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

// Held through shared_ptr by the model and by each queued capture, so a worker that is still
// running after the model's destruction keeps valid state. Workers reach the model only through
// post, which refuses once ownerAlive is cleared.
struct EventModel::Capture
{
    std::mutex mutex;
    QObject* owner = nullptr;
    bool ownerAlive = true;  // under mutex: posting to the owner is safe while set
    // Atomic because a waiting capture polls it without taking the mutex above; the destructor
    // sets it first so that waits end early.
    std::atomic<bool> closing{false};
    std::chrono::milliseconds screenshotWait{500};
    std::chrono::milliseconds guiWait{10000};
    std::function<QImage()> grabber;  // null: the GUI root's screen grab
    AtomicWriter writer;  // the screenshots' files
    std::function<void()> hook;
    std::shared_ptr<const DataDisk> disk;
    QString dir;

    // Posts to the owner's thread; false once the owner is gone.
    bool post(std::function<void()> step)
    {
        // The lock covers both the check and the posting. The destructor clears ownerAlive under
        // the same mutex, so the owner cannot start going away between the two.
        std::lock_guard<std::mutex> lock(mutex);
        if (!ownerAlive)
            return false;
        postTo(owner, std::move(step));
        return true;
    }

    // Runs `step` on the GUI thread and waits for it, at most `guiWait`; skipped (and logged)
    // when the GUI thread is going away or does not answer.
    bool onGui(const char* what, const std::function<void()>& step)
    {
        // Returns true only when the step has run to its end. Callers rely on this to pass lambdas
        // that capture their own locals by reference.
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QCoreApplication::closingDown() || closing) {
            LOG_E << what << " skipped: the GUI is shutting down";
            return false;
        }
        // On the GUI thread itself the step runs directly; posting it and then waiting would block
        // the very thread that has to run it.
        if (QThread::currentThread() == application->thread()) {
            step();
            return true;
        }
        // Shared between the waiter and the posted step, since either may finish first. At most
        // one of ran and abandoned becomes true, and both are read and written under its mutex.
        struct HandOver
        {
            std::mutex mutex;
            std::condition_variable done;
            bool ran = false;
            bool abandoned = false;
        };
        auto handOver = std::make_shared<HandOver>();
        const bool posted = post([handOver, step] {
            // The lock is held while the step runs, so the waiter cannot give up halfway through
            // it. A step that began before the deadline is waited for even if it ends later, and
            // the caller's referenced locals stay alive meanwhile.
            std::lock_guard<std::mutex> lock(handOver->mutex);
            // The waiter has returned, so whatever the step refers to may be gone; the step must
            // not run any more.
            if (handOver->abandoned)
                return;
            step();
            handOver->ran = true;
            handOver->done.notify_all();
        });
        if (!posted) {
            LOG_E << what << " skipped: the GUI is shutting down";
            return false;
        }
        std::unique_lock<std::mutex> lock(handOver->mutex);
        const auto deadline = std::chrono::steady_clock::now() + guiWait;
        // The flag is tested before the deadline, so a step that has finished counts as run even
        // when the time is already up.
        while (!handOver->ran) {
            if (closing || std::chrono::steady_clock::now() >= deadline) {
                handOver->abandoned = true;
                LOG_E << what << " skipped: the GUI thread did not take it";
                return false;
            }
            // Wakes at least every 50 ms because setting closing notifies nobody. With the default
            // guiWait of 10000 ms a silent GUI thread is given up after about 10 s, a closing
            // model after about 50 ms.
            handOver->done.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

    void tell(const QString& text)
    {
        // The text is captured by value, and the sink is looked up inside the step, on the GUI
        // thread. Without a sink the message is dropped.
        onGui("the message", [text] {
            if (IMessageSink* sink = lookup::messages())
                sink->addMessage(text, kMessageSeconds);
        });
    }
};

namespace {

// The keys of the visibilityColumns map, which the constructor fills and setColumnVisibility
// changes.
const char* const kEventColumnKeys[] = {"dateTime", "timeZone", "coords",       "cog",         "sog",
                                        "hdt",      "number",   "wingRot",      "circulation", "rotation",
                                        "hdop",     "depth",    "modeIndicator"};

// The chart's events layer of a scene found on the GUI thread; null with the line logged.
IEventMarksLayer* eventsLayer(ISDKScene* scene, const QString& missing)
{
    if (!scene) {
        LOG_E << missing;
        return nullptr;
    }
    // The cast gives null both for an absent layer and for one of another type, so both cases end
    // in the same log line.
    auto* layer = dynamic_cast<IEventMarksLayer*>(scene->getLayer(ISDKScene::kEventMarksLayer));
    if (!layer)
        LOG_E << "layer is nullptr";
    return layer;
}

// The logbook's copy of a mark just added, or the mark as built when it cannot be read back.
// Captures run one at a time: of its millisecond and place, the highest number is this one.
LogRecordOperationalMark storedMark(ILogBook& logBook, const LogRecordOperationalMark& mark)
{
    // Both ends of the query are the mark's own time, which narrows it to one millisecond. Place
    // then separates marks within it, and if numbers 7 and 8 both match, 8 is taken. A failed read
    // or no match falls back to the mark as built, so the caller has something to draw either way.
    std::vector<LogRecordOperationalMark> same;
    uint64_t unused = 0;
    if (!logBook.getOperationalMarks(mark.time, mark.time, same, unused))
        return mark;
    const LogRecordOperationalMark* found = nullptr;
    for (const LogRecordOperationalMark& m : same) {
        const bool ours = m.time == mark.time && m.lat == mark.lat && m.lon == mark.lon;
        if (ours && (!found || m.number > found->number))
            found = &m;
    }
    return found ? *found : mark;
}

// The mode letters that markOf stores as they are; any other value is stored as the character '0'.
bool isKnownMode(int32_t mode)
{
    switch (mode) {
    case 'A':
    case 'D':
    case 'E':
    case 'F':
    case 'M':
    case 'N':
    case 'P':
    case 'R':
    case 'S':
    case 'V': return true;
    default: return false;
    }
}

// Fixed notation with one digit after the point, never an exponent: 9.72 becomes "9.7".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// The result holds a value even for empty text, so clearing a name in an edit sends an empty
// string to the logbook, not an absent one.
std::optional<std::string> utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

EventModel::EventModel(QObject* parent)
    : RecordTable(parent), m_capture(std::make_shared<Capture>()), m_pool(std::make_unique<QThreadPool>())
{
    m_screenshotDir = SystemPaths::current().screenshotsDir;
    // File paths are built by plain concatenation of directory and stamp, so the slash must be
    // there. The capture gets its own copy of the path and need not read the model for it.
    if (!m_screenshotDir.endsWith(QLatin1Char('/')))
        m_screenshotDir += QLatin1Char('/');
    m_capture->owner = this;
    m_capture->dir = m_screenshotDir;
    // One capture at a time, in press order.
    m_pool->setMaxThreadCount(1);
    // Every known column starts hidden. The two inserts after the loop replace the values of
    // dateTime and coords, as inserting an existing key into the map overwrites it.
    for (const char* key : kEventColumnKeys)
        m_columns.insert(QString::fromLatin1(key), false);
    m_columns.insert(QStringLiteral("dateTime"), true);
    m_columns.insert(QStringLiteral("coords"), true);
    deleteMarksOlderThan90Days();
}

EventModel::~EventModel()
{
    // The order matters: closing ends waits in progress, then clearing ownerAlive refuses new
    // posts, and only then is the pool waited for. Waiting first could stall on a capture that
    // itself waits for this thread.
    m_capture->closing = true;
    {
        std::lock_guard<std::mutex> lock(m_capture->mutex);
        m_capture->ownerAlive = false;
    }
    // A capture ends soon once its hand-overs are refused; one that does not is left to
    // finish on its own (it touches nothing of the model).
    if (!waitForPool(*m_pool, 5000)) {
        // The pool is given up on purpose: its destructor would wait for the running capture
        // without a limit. The Capture stays alive through the worker's own shared_ptr.
        LOG_W << "an event mark capture still runs at destruction";
        (void)m_pool.release();
    }
}

int EventModel::columnCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, meaning a cell, has no columns beneath it.
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> EventModel::roleNames() const
{
    return {{NameRole, "nameRole"},
            {DateTimeRole, "dateTimeRole"},
            {TimeZoneRole, "timeZoneRole"},
            {LatRole, "latRole"},
            {LonRole, "lonRole"},
            {CogRole, "cogRole"},
            {SogRole, "sogRole"},
            {HdtRole, "hdtRole"},
            {NumberRole, "numberRole"},
            {WingRotRole, "wingRotRole"},
            {CirculationRole, "circulationRole"},
            {RotationRole, "rotationRole"},
            {HdopRole, "hdopRole"},
            {DepthRole, "depthRole"},
            {ModeIndicatorRole, "modeIndicatorRole"}};
}

QVariant EventModel::data(const QModelIndex& index, int role) const
{
    LogRecordOperationalMark r;
    if (!record(index, r))
        return {};
    const QString none = tr("N/D");
    // Tests whether a value is present, not whether it is nonzero: a depth of 0 shows as "0.0", a
    // missing one as N/D.
    const auto optionalText = [&none](const auto& value) { return value ? oneDecimal(*value) : none; };
    const auto directionOr = [&none](double degrees) {
        return std::isfinite(degrees) ? direction::text(degrees, 1) : none;
    };
    switch (role) {
    case NameRole: return r.name ? QString::fromStdString(*r.name) : QString();
    case DateTimeRole: return logbookText::localTime(r.time, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case TimeZoneRole: return logbookText::zone(r.utcOffset);
    // The value 99999 in a coordinate is shown as N/D instead of being formatted as a position.
    case LatRole: return qFuzzyCompare(r.lat, 99999.0) ? none : ecsUtils::latToStr(r.lat);
    case LonRole: return qFuzzyCompare(r.lon, 99999.0) ? none : ecsUtils::lonToStr(r.lon);
    case CogRole: return directionOr(r.cog);
    // The record holds metres per second and the table shows knots: 5 m/s times 1.944 is 9.72,
    // shown as "9.7". A NaN speed yields the number -1, not the N/D text, so users of this role
    // must handle both types.
    case SogRole: return std::isnan(r.sog) ? QVariant(-1) : QVariant(oneDecimal(r.sog * kKnotsPerMetrePerSecond));
    case HdtRole: return r.hdt ? directionOr(*r.hdt) : none;
    case NumberRole: return r.number;
    case WingRotRole: return optionalText(r.wingRot);
    case CirculationRole: return optionalText(r.circulation);
    // A missing rotation is reported as the number -1, as speed is, and not as N/D.
    case RotationRole: return r.rotation ? QVariant(oneDecimal(*r.rotation)) : QVariant(-1);
    case HdopRole: return r.hdop == 99999.0 ? none : oneDecimal(r.hdop);
    case DepthRole: return optionalText(r.depth);
    case ModeIndicatorRole: {
        // 'V' is a mode markOf accepts and stores, but here it reads as N/D, like any mode for
        // which no text is found.
        const QString text = r.modeIndicator == 'V' ? QString() : logbookText::gnssMode(r.modeIndicator, {});
        return text.isEmpty() ? none : text;
    }
    default: return {};
    }
}

Workers::Work EventModel::refreshWork()
{
    // The marks of the window, unthinned: the sampling interval does not apply to them.
    return queryWork("Logbook database is not open", [](ILogBook& book, const Window& window, Rows& rows) {
        uint64_t unused = 0;
        if (!book.getOperationalMarks(window.from, window.to, rows, unused))
            LOG_E << "failed to read from database";
    });
}

// Capture

int32_t EventModel::standardOffsetMinutes(int64_t ms)
{
    // Uses the zone's standard offset, so daylight saving is left out: a zone one hour ahead of
    // UTC gives 3600 / 60 = 60 in summer as in winter.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QTimeZone::systemTimeZone().standardTimeOffset(at) / 60;
}

QString EventModel::screenshotStamp(int64_t ms)
{
    // Milliseconds are dropped, so presses within one second share a stamp; the capture numbers
    // the files to keep them apart. An instant of 0 gives "01_01_1970_00_00_00".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("dd_MM_yyyy_hh_mm_ss"));
}

LogRecordOperationalMark EventModel::markOf(const Press& press)
{
    // Copies the position unchecked; asyncAddMark refuses an invalid one before it calls this.
    LogRecordOperationalMark mark;
    mark.time = press.time;
    mark.utcOffset = standardOffsetMinutes(press.time);
    mark.lat = press.position.latitude();
    mark.lon = press.position.longitude();
    mark.cog = press.cog;
    mark.hdop = press.hdop;
    // Own ship gives knots and the record keeps metres per second: 9.72 / 1.944 = 5. data()
    // multiplies by the same constant, so the two must change together.
    mark.sog = press.sog / kKnotsPerMetrePerSecond;
    // A NaN heading leaves hdt unset, which the table shows as N/D.
    if (!std::isnan(press.hdg))
        mark.hdt = press.hdg;
    mark.modeIndicator = isKnownMode(press.mode) ? press.mode : '0';
    mark.depth = press.depth;
    return mark;
}

EventModel::Press EventModel::takePress() const
{
    // Must run on the GUI thread, as it reads live objects there. It reports nothing itself: the
    // flags record how far it got, and asyncAddMark turns a missing part into a message. The
    // instant is taken first, so slow lookups do not shift it.
    Press press;
    press.time = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    press.core = lookup::app(lookup::quiet) != nullptr;
    if (!press.core)
        return press;
    if (vessel::OwnShip* ship = lookup::ownShip(lookup::quiet)) {
        press.ownShip = true;
        press.position = ship->position();
        press.cog = ship->cog();
        press.sog = ship->sog();
        press.hdg = ship->hdg();
        press.hdop = ship->hdop();
        press.mode = static_cast<int32_t>(ship->gnssModeIndicator());
    }
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    press.gui = gui != nullptr;
    if (!gui)
        return press;
    // The GUI root owns its view models, the echo sounder's among them.
    auto* root = dynamic_cast<QObject*>(gui);
    // Found by type among the direct children, whatever its object name. With no echo sounder
    // model, or a NaN depth, the mark simply carries no depth.
    auto* echo = root ? root->findChild<EchoSounderDiagramModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (echo) {
        const double depth = echo->getDepthFromVibrator();
        if (!std::isnan(depth))
            press.depth = depth;
    }
    press.scene = mainChartScene(press.sceneMissing);
    return press;
}

void EventModel::addEventMark()
{
    const Press press = takePress();
    // The lambda holds the press by value and the Capture by shared_ptr, and not this, because it
    // can outlast the model.
    startOnPool(*m_pool, [press, capture = m_capture] {
        Workers::nameThisThread("EventModel capture");
        std::function<void()> hook;
        {
            // The hook is copied under the lock and called after it is released, so a slow hook
            // does not block the setters or post, which take the same mutex.
            std::lock_guard<std::mutex> lock(capture->mutex);
            hook = capture->hook;
        }
        if (hook)
            hook();
        bool stored = false;
        // An exception must not leave the pool's task. It is logged and told to the officer, and
        // stored stays false, so markCaptured is still posted.
        try {
            stored = asyncAddMark(press, *capture);
        } catch (const std::exception& e) {
            LOG_E << "event mark capture failed: " << e.what();
            capture->tell(tr("Event was not added."));
        } catch (...) {
            LOG_E << "event mark capture failed";
            capture->tell(tr("Event was not added."));
        }
        // The pointer is only passed along here; it is dereferenced in the posted step, on the
        // owner's thread. If the model is gone, post refuses and no signal is sent.
        QObject* owner = capture->owner;
        capture->post([owner, stored] { emit static_cast<EventModel*>(owner)->markCaptured(stored); });
    });
}

bool EventModel::asyncAddMark(const Press& press, Capture& capture)
{
    // Without the application core the press ends without any message; every later refusal goes
    // through notAdded, which tells the reason and returns false.
    if (!press.core)
        return false;
    // The officer pressed for a record: whatever keeps it from being stored is said, with why.
    const auto notAdded = [&capture](const QString& why) {
        capture.tell(tr("Event was not added.") + QLatin1Char('\n') + why);
        return false;
    };
    if (!press.ownShip) {
        LOG_E << "ownship is nullptr";
        return notAdded(tr("Own ship data are not available"));
    }
    const auto logBook = lookup::logBook(lookup::quiet);
    if (!logBook) {
        LOG_E << "External logbook is nullptr";
        return notAdded(tr("Logbook is not available"));
    }
    if (!press.gui) {
        LOG_E << "gui is nullptr";
        return notAdded(tr("Chart display is not available"));
    }
    // The logbook gives no reason; a full data disk is the one the officer can act on.
    const auto diskFull = [&capture] {
        // The disk pointer is copied under the lock and queried outside it, so a slow check holds
        // up nobody. With no disk set the answer is false and the general reason is given.
        std::shared_ptr<const DataDisk> disk;
        {
            std::lock_guard<std::mutex> lock(capture.mutex);
            disk = capture.disk;
        }
        return disk && disk->full();
    };
    if (!logBook->isOpen()) {
        LOG_E << "Logbook database is not open";
        return notAdded(diskFull() ? tr("The disk is full") : tr("Logbook is not open"));
    }
    // Checked before the chart setting is touched, so a press without a position leaves the
    // display as it was.
    if (!press.position.isValid()) {
        LOG_E << "Coordinates invalid";
        return notAdded(tr("Coordinates missed"));
    }

    // The settings objects live on the GUI thread: making a mark switches the chart's events
    // display on, and the screenshot switch is read there too.
    struct SettingsSeen
    {
        bool settings = false;
        bool chart = false;
        bool ecs = false;
        bool screenshot = false;
    } seen;
    // Capturing seen by reference is sound because onGui never runs a step after giving it up. If
    // the step is skipped, all flags stay false: the checks below are then bypassed and the mark
    // is still stored, without a screenshot.
    const bool settingsTaken = capture.onGui("the chart setting EVENTS", [&seen] {
        settings::Settings* settings = lookup::settings(lookup::quiet);
        if (!settings)
            return;
        seen.settings = true;
        if (settings::ChartSettings* chart = settings->chartSettings()) {
            seen.chart = true;
            chart->setSetting(settings::ChartSettings::EVENTS, true, true);
        }
        if (settings::EcsSettings* ecs = settings->ecsSettings()) {
            seen.ecs = true;
            seen.screenshot = ecs->getSetting(settings::EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT).toBool();
        }
    });
    if (settingsTaken && !seen.settings) {
        LOG_E << "settings nullptr";
        return notAdded(tr("Settings are not available"));
    }
    LogRecordOperationalMark mark = markOf(press);
    if (settingsTaken && !seen.chart) {
        LOG_E << "chartSettings nullptr";
        return notAdded(tr("Settings are not available"));
    }

    // Missing ECS settings cost only the screenshot, whereas missing chart settings above refuse
    // the mark.
    if (settingsTaken && !seen.ecs) {
        LOG_E << "ecsSettings nullptr";
    } else if (seen.screenshot) {
        if (!press.scene) {
            LOG_E << press.sceneMissing;
        } else {
            // Centring comes before the wait and the grab, so that the picture shows the
            // surroundings of this mark.
            press.scene->setCenter(QGeoCoordinate(mark.lat, mark.lon));
            std::function<QImage()> grabber;
            AtomicWriter writer;
            std::chrono::milliseconds wait;
            {
                // Copies are taken under the lock so that the wait, the grab and the writing run
                // without it, while the setters remain usable.
                std::lock_guard<std::mutex> lock(capture.mutex);
                grabber = capture.grabber;
                writer = capture.writer;
                wait = capture.screenshotWait;
            }
            // The chart is given time to redraw around the mark.
            std::this_thread::sleep_for(wait);
            // Creates the last directory level only; its parent has to exist already.
            if (!QFileInfo::exists(capture.dir))
                QDir().mkdir(capture.dir);
            // A later mark of the same second keeps the earlier file.
            const QString stamp = capture.dir + screenshotStamp(mark.time);
            // Tries the plain name first, then numbers from 2: stamp.png, stamp_2.png,
            // stamp_3.png, until a name is free. The check and the later write do not collide
            // between captures of this model, which run one at a time.
            QString path = stamp + QStringLiteral(".png");
            for (int n = 2; QFileInfo::exists(path); ++n)
                path = stamp + QStringLiteral("_%1.png").arg(n);
            // Only the grab holds the GUI thread; the picture is encoded and written here.
            QImage shot;
            capture.onGui("the screenshot", [&shot, &grabber] {
                if (grabber) {
                    shot = grabber();
                } else if (IGuiRoot* gui = lookup::guiRoot(lookup::quiet)) {
                    shot = gui->grabScreen();
                }
            });
            // If the grab was skipped, shot is still a null image here. The path enters the record
            // only after a successful write; otherwise the mark is stored without a screenshot.
            const auto written = writeImage(writer, path, shot);
            if (written)
                mark.screenshotPath = path.toUtf8().toStdString();
            else
                LOG_E << "failed to make screenshot " << path.toStdString() << ": " << written.error.toStdString();
        }
    }

    uint64_t unused = 0;
    // The screenshot comes before the insert because its path is part of the record being stored.
    if (!logBook->addOperationalMark(mark, unused)) {
        LOG_E << "insert failed";
        return notAdded(diskFull() ? tr("The disk is full") : tr("Logbook did not store it"));
    }
    // Drawn once stored, with the number the logbook gave it: the chart's edit box finds the
    // mark in the logbook by that number.
    if (IEventMarksLayer* layer = eventsLayer(press.scene, press.sceneMissing))
        layer->addMark(storedMark(*logBook, mark));
    // Reached once the logbook has the record; a missing chart layer is logged but does not change
    // the result.
    capture.tell(tr("Added event"));
    return true;
}

// The capture copies this value just before its redraw wait, so a change also reaches a capture
// that has not got that far.
void EventModel::setScreenshotWait(std::chrono::milliseconds wait)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->screenshotWait = wait;
}

void EventModel::setGrabber(std::function<QImage()> grabber)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->grabber = std::move(grabber);
}

void EventModel::setScreenshotWriter(const AtomicWriter& writer)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->writer = writer;
}

void EventModel::setCaptureHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->hook = std::move(hook);
}

// May be set while captures run; each refusal takes its own shared reference, so replacing the
// disk does not invalidate one in use.
void EventModel::setDataDisk(std::shared_ptr<const DataDisk> disk)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->disk = std::move(disk);
}

void EventModel::setGuiStepWait(std::chrono::milliseconds wait)
{
    std::lock_guard<std::mutex> lock(m_capture->mutex);
    m_capture->guiWait = wait;
}

// The false result covers a missing scene as well as a missing layer; eventsLayer has logged which
// one.
bool EventModel::addMarkToSdk(const LogRecordOperationalMark& mark)
{
    QString missing;
    IEventMarksLayer* layer = eventsLayer(mainChartScene(missing), missing);
    if (!layer)
        return false;
    layer->addMark(mark);
    return true;
}

bool EventModel::updateSdkMark(const LogRecordOperationalMark& mark)
{
    QString missing;
    IEventMarksLayer* layer = eventsLayer(mainChartScene(missing), missing);
    if (!layer)
        return false;
    layer->updateMark(mark);
    return true;
}

// Removes files only; the logbook records keep their screenshot paths. The constructor runs it, so
// old files go each time a model is created.
bool EventModel::deleteMarksOlderThan90Days()
{
    const QDir dir(m_screenshotDir);
    if (!dir.exists())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    // Files and links to files; no hidden files, no subdirectories.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        // Age is counted from the last modification in whole calendar days: 90 days is kept, 91 is
        // deleted. No name filter applies, so other visible files in this directory are subject to
        // it too. A failed removal is logged and the loop goes on.
        if (file.lastModified().daysTo(now) > 90 && !QFile::remove(file.absoluteFilePath()))
            LOG_E << "failed to delete screenshot" << file.absoluteFilePath();
    }
    return true;
}

// The table's texts and edits

QString EventModel::getMarkShortName(int row) const
{
    // Long names are cut to eight characters plus dots: "Anchorage" becomes "Anchorag...", while a
    // seven-character name is returned whole. A bad row or an unnamed mark gives an empty string.
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size() || !(*list)[static_cast<size_t>(row)].name)
        return {};
    const QString name = QString::fromStdString(*(*list)[static_cast<size_t>(row)].name);
    return name.size() >= 8 ? name.left(8) + QStringLiteral("...") : name;
}

QString EventModel::getMarkDescription(int row) const
{
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size())
        return {};
    const auto& text = (*list)[static_cast<size_t>(row)].description;
    return text ? QString::fromStdString(*text) : QString();
}

QString EventModel::getScreenshotPath(int row) const
{
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size())
        return {};
    const auto& path = (*list)[static_cast<size_t>(row)].screenshotPath;
    return path ? QString::fromStdString(*path) : QString();
}

bool EventModel::setMarkName(int row, QString name)
{
    return changeText(row, name, true);
}

bool EventModel::setMarkDescription(int row, QString description)
{
    return changeText(row, description, false);
}

// Serves both setters; the flag selects the name when true, the description when false. The record
// is copied first, so nothing visible changes if the logbook refuses.
bool EventModel::changeText(int row, const QString& text, bool name)
{
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size()) {
        LOG_E << "no mark in row " << row;
        return false;
    }
    const auto logBook = lookup::logBook(lookup::quiet);
    if (!logBook) {
        LOG_E << "update failed";
        return false;
    }
    LogRecordOperationalMark mark = (*list)[static_cast<size_t>(row)];
    const int64_t now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    (name ? mark.name : mark.description) = utf8(text);
    uint64_t id = mark.id;
    // The logbook call takes both texts, so the one not being edited is passed with its present
    // value from the row.
    if (!logBook->updateOperationalMark(now, standardOffsetMinutes(now), mark.number, mark.name, mark.description,
                                        id)) {
        LOG_E << "update failed";
        return false;
    }
    const std::optional<std::string> stored = utf8(text);
    // Done only after the logbook has accepted the text, so the table does not show an edit that
    // was refused.
    changeRecord(row, [&](LogRecordOperationalMark& r) { (name ? r.name : r.description) = stored; });
    // The result is that of the chart step: false here can mean that the text is stored but the
    // mark could not be redrawn.
    return updateSdkMark(mark);
}

// Addresses a mark by its logbook number instead of a table row, so it also works for marks
// outside the listed window. It leaves the table's rows as they are.
bool EventModel::updateMark(int number, QString name, QString text)
{
    const auto logBook = lookup::app(lookup::quiet) ? lookup::logBook(lookup::quiet) : nullptr;
    // Negative numbers are refused before the cast below, which would turn -1 into 4294967295.
    if (!logBook || number < 0) {
        LOG_E << "update failed";
        return false;
    }
    const int64_t now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    uint64_t scratch = 0;
    const auto markNumber = static_cast<uint32_t>(number);
    if (!logBook->updateOperationalMark(now, standardOffsetMinutes(now), markNumber, utf8(name), utf8(text), scratch)) {
        LOG_E << "update failed";
        return false;
    }
    LogRecordOperationalMark mark;
    // The caller supplies only the number and two texts, while the chart layer takes a whole
    // record, so it is read back from the logbook.
    if (!logBook->getOperationalMark(markNumber, mark)) {
        LOG_E << "update failed";
        return false;
    }
    // The chart's answer is ignored: the logbook update decides the result, unlike in changeText.
    updateSdkMark(mark);
    return true;
}

// The chart

std::function<void(bool)> EventModel::showWork()
{
    // The scene is found on the GUI thread, where its items live; the layer takes the marks
    // from the worker.
    QString missing;
    ISDKScene* scene = mainChartScene(missing);
    // The marks are taken when the work is created, not when it runs, so later table changes are
    // not in this list. Hiding hands the layer an empty list, which replaces the shown marks.
    return [scene, missing, list = rows()](bool show) {
        if (IEventMarksLayer* layer = eventsLayer(scene, missing))
            layer->setMarks(show ? *list : Rows{});
    };
}

bool EventModel::isObjectsVisible() const
{
    return m_window->objectsVisible;
}

// A row out of range is ignored silently, while a missing scene is logged.
void EventModel::centerByMark(int row)
{
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size())
        return;
    QString missing;
    ISDKScene* scene = mainChartScene(missing);
    if (!scene) {
        LOG_E << missing;
        return;
    }
    const LogRecordOperationalMark& mark = (*list)[static_cast<size_t>(row)];
    scene->setCenter(QGeoCoordinate(mark.lat, mark.lon));
}

void EventModel::setColumnVisibility(QString column, bool visible)
{
    // Inserting replaces an existing entry and would add an unknown key as a new one. The signal
    // is sent even when the value stays the same.
    m_columns.insert(column, visible);
    emit visibilityColumnsChanged();
}

}  // namespace korvel::ecs::gui
