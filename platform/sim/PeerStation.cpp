/*
 * Plays a second station on the bus, receiving routes, answering them and optionally sending one
 * of its own. Incoming traffic reaches onEvent through the sensor manager's event sink, while
 * delayed work is queued with at() and carried out by the thread that start() creates. A route
 * travels as two parts, a file and a sentence naming its block, and onEvent pairs them by sender
 * and block. m_mutex guards the task queue, the waiting files and the results that tests read.
 */
#include "PeerStation.h"

#include <pthread.h>
#include <QDir>

#include <cstdio>

#include "korvel/event_dispatch/Events.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "ulvaric/nmea/NmeaRRT.h"

namespace sim {

using namespace korvel::sensors;
using ulvaric::nmea::data::NmeaRRT;
using PeerClock = std::chrono::steady_clock;

namespace {

// Turns a block number into the text form used in sentences: 26 becomes "N1a". The longest result
// is "N" and eight hex digits, which fits the buffer.
std::string peerBlockId(uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "N%x", number);
    return text;
}

}  // namespace

PeerStation::PeerStation(std::shared_ptr<StationBus> bus, Options options)
    : m_options(std::move(options)), m_bus(std::move(bus))
{
    QDir().mkpath(m_options.directory);
    FakeRoutesDatabaseManager::Options database;
    database.databasePath = QDir(m_options.directory).filePath(QStringLiteral("routes.sqlite"));
    m_database = std::make_shared<FakeRoutesDatabaseManager>(database);
    SensorConfig routes;
    routes.type = static_cast<int>(SensorType::Routes);
    // The same id is used in each writeWithOptions call below, so the two must change together.
    routes.id = "peer-routes";
    routes.name = "Routes";
    routes.active = true;
    m_sensorManager->setSfi(m_options.sfi);
    m_sensorManager->setConfigs({routes});
    m_sensorManager->setEventSink([this](int id, const std::any& payload,
                                         const korvel::event_dispatch::EventIdentity&) { onEvent(id, payload); });
    // Joined last: the database, the configuration and the sink are then in place before anything
    // can arrive from the bus.
    m_sensorManager->joinBus(m_bus, QDir(m_options.directory).filePath(QStringLiteral("inbox")));
}

PeerStation::~PeerStation()
{
    {
        // Set under the mutex so that run() cannot check m_stop, miss the notification and then
        // sleep for good.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread is joined before leaving the bus, because a task still running may be writing
    // through the sensor manager. Tasks not yet started are dropped.
    if (m_thread.joinable())
        m_thread.join();
    m_sensorManager->leaveBus();
}

void PeerStation::start()
{
    // A second call does nothing, so the route file is not queued twice. Until the first call,
    // tasks queued by onEvent just wait.
    if (m_thread.joinable())
        return;
    if (!m_options.routeFile.isEmpty())
        at(PeerClock::now() + m_options.sendAfter, [this] { sendRoute(); });
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "sim peer");
        run();
    });
}

size_t PeerStation::routesStored() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stored;
}

std::string PeerStation::lastAnswer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastAnswer;
}

void PeerStation::at(PeerClock::time_point due, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A multimap keeps tasks with equal due times, in the order they were added.
        m_tasks.emplace(due, std::move(task));
    }
    // Wakes run() even if it is sleeping towards a later task, since the new one may be due
    // sooner.
    m_wake.notify_all();
}

void PeerStation::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each wait is followed by a fresh look at m_stop and the queue, so spurious wake-ups and
    // newly added earlier tasks need no special handling.
    while (!m_stop) {
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_tasks.begin();
        if (first->first > PeerClock::now()) {
            m_wake.wait_until(lock, first->first);
            continue;
        }
        // The task is taken out of the queue before the lock is released, as the map may change
        // while it runs. It must run unlocked, because sendRoute takes the same mutex.
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        task();
        lock.lock();
    }
}

void PeerStation::answer(const std::string& name, const std::string& version, const std::string& to, char letter)
{
    NmeaRRT rrt;
    // The address is "$" and the first two characters of the station's id, so "EI0002" gives
    // "$EI".
    rrt.setAddress("$" + m_options.sfi.substr(0, 2));
    rrt.setRouteName(name);
    rrt.setRouteVersion(version);
    rrt.setRouteStatus('A');
    rrt.setReport('A');
    rrt.setIntendedAppStatus(static_cast<NmeaRRT::IntendedAppStatus>(letter));
    const std::string text = rrt.serialize();
    // An empty serialization is not sent. The sentence carries no BlockId, and that is how onEvent
    // tells an answer from the announcement of a route file.
    if (!text.empty())
        m_sensorManager->writeWithOptions(
            "peer-routes", text,
            {{WriteOption::IsFile, false}, {WriteOption::Destinations, std::vector<std::string>{to}}});
}

void PeerStation::onEvent(int id, const std::any& payload)
{
    if (id == static_cast<int>(Events::SensorBinaryData)) {
        const auto* file = std::any_cast<SensorBinaryDataEvent>(&payload);
        if (!file)
            return;
        const std::string sfi = getMEIProperty<std::string>(file->properties, MEIProperty::SenderSfi, {});
        const std::string mime = getMEIProperty<std::string>(file->properties, MEIProperty::MimeType, {});
        const uint32_t block = getMEIProperty<uint32_t>(file->properties, MEIProperty::BlockNumber, 0);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The file only waits here until its sentence arrives. A key looks like "EI0001/N1a"; the
        // sender is part of it because two stations may use the same block number. The flag
        // records whether the file must be unzipped on import.
        m_files[sfi + "/" + peerBlockId(block)] = {file->path, mime == "application/zip"};
    } else if (id == static_cast<int>(Events::SensorData)) {
        const auto* event = std::any_cast<SensorDataEvent>(&payload);
        const auto rrt = event ? std::dynamic_pointer_cast<RouteSentenceRRT>(event->data) : nullptr;
        if (!rrt)
            return;
        const std::string sfi = getMEIProperty<std::string>(rrt->properties, MEIProperty::SenderSfi, {});
        const std::string block = getMEIProperty<std::string>(rrt->properties, MEIProperty::BlockId, {});
        // Without a block the sentence is an answer to this station's own route; only the latest
        // letter is kept.
        if (block.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastAnswer = std::string(1, rrt->intendedApplicationStatus);
            return;
        }
        std::pair<std::string, bool> file;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_files.find(sfi + "/" + block);
            // A sentence with no waiting file is ignored, so the file has to arrive first. Erasing
            // the entry means a repeated sentence does not import it again.
            if (it == m_files.end())
                return;
            file = it->second;
            m_files.erase(it);
        }
        QString uid;
        // Runs without the mutex, so a slow import does not block the task thread or the getters.
        // Only a successful import is counted.
        if (m_database->importRouteFile(QString::fromStdString(file.first), uid, file.second, QString())) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stored;
        }
        QFile::remove(QString::fromStdString(file.first));
        answer(rrt->routeName, rrt->routeVersion, sfi, 'P');
        const std::string name = rrt->routeName, version = rrt->routeVersion;
        // The strings are captured by value because the event's data may be gone when the task
        // runs. With the default delay, 'A' follows 'P' after 5 seconds.
        at(PeerClock::now() + m_options.acceptDelay, [this, name, version, sfi] { answer(name, version, sfi, 'A'); });
    } else if (id == static_cast<int>(Events::SensorWriteStatus)) {
        const auto* status = std::any_cast<SensorWriteStatus>(&payload);
        if (!status || !status->success)
            return;
        QString uid;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Answers and information sentences are written through the same manager, so the
            // message number picks out the outcome of the route file. Clearing it makes a repeated
            // status for that file count for nothing.
            if (status->messageNumber != m_sentFile)
                return;
            m_sentFile = 0;
            uid = m_sentUid;
        }
        // The file is out: its information sentence follows.
        const uint32_t block = getMEIProperty<uint32_t>(status->properties, MEIProperty::BlockNumber, 0);
        int version = 0;
        int64_t changed = 0;
        Route route;
        const auto db = m_database->database();
        // The version is read from the route file itself, while the name comes from the imported
        // copy; if either can't be read, no sentence goes out.
        if (!m_database->readRouteFileInfo(m_options.routeFile, false, version, changed) || !db)
            return;
        if (!db->readRoute(uid.toStdWString(), route))
            return;
        NmeaRRT rrt;
        rrt.setAddress("$" + m_options.sfi.substr(0, 2));
        rrt.setRouteName(QString::fromStdWString(route.name).toStdString());
        rrt.setRouteVersion(std::to_string(version));
        rrt.setRouteStatus('A');
        m_sensorManager->writeWithOptions("peer-routes", rrt.serialize(),
                                          {{WriteOption::IsFile, false},
                                           {WriteOption::Destinations, std::vector<std::string>{m_options.moduleSfi}},
                                           {WriteOption::BlockId, peerBlockId(block)}});
    }
}

void PeerStation::sendRoute()
{
    // Its own copy first: the name of the route is read from its store.
    QString uid;
    // If the import fails, nothing is sent at all. On success `uid` identifies the stored copy,
    // which onEvent reads once the file is out.
    if (!m_database->importRouteFile(m_options.routeFile, uid, false, QString()))
        return;
    // Held over the write: its outcome may come from the bus's thread before it returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sentUid = uid;
    m_sentFile =
        m_sensorManager->writeWithOptions("peer-routes", m_options.routeFile.toStdString(),
                                          {{WriteOption::IsFile, true},
                                           {WriteOption::Destinations, std::vector<std::string>{m_options.moduleSfi}},
                                           {WriteOption::MimeType, std::string("application/xml")},
                                           {WriteOption::Headers, std::vector<std::string>{"RTZ/1.0\r\n"}}});
}

}  // namespace sim
