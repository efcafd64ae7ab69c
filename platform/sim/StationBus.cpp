/*
 * Carries writes between sensor managers through one queue. post() turns a write into a Message,
 * stamping it with the armed controls and a due time. takeDue() later hands it to deliver(),
 * called from run() on the bus's thread or from deliverAll() on the caller's. m_mutex guards the
 * queue, stations, controls and journal and is let go before a station or the logger is called.
 * m_deliveryMutex spans a whole delivery and is taken before m_mutex where both are needed. m_wake
 * serves both run() and waitIdle(), so it is notified with notify_all.
 */
#include "StationBus.h"

#include <pthread.h>
#include <QDir>
#include <QFileInfo>

#include "FakeSensorManager.h"
#include "RunRecord.h"
#include "StandInLog.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/FileReader.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "ulvaric/nmea/NmeaRRT.h"

namespace sim {

using namespace korvel::sensors;
using BusClock = std::chrono::steady_clock;

namespace {

// An option that is missing, or that holds another type than T, gives a value-initialised T:
// false, an empty string or an empty vector. The type must match exactly, since any_cast does not
// convert.
template<class T> T busOption(const std::map<WriteOption, std::any>& options, WriteOption key)
{
    const auto it = options.find(key);
    if (it == options.end())
        return T();
    const T* value = std::any_cast<T>(&it->second);
    return value ? *value : T();
}

}  // namespace

StationBus::StationBus(Delivery delivery) : m_delivery(delivery)
{
    if (m_delivery == Delivery::Thread)
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "sim station bus");
            run();
        });
}

// Messages still queued are not delivered: run() looks at m_stop between deliveries, so a delivery
// under way is finished and the rest stays in the queue. With Delivery::Manual there is no thread
// to join.
StationBus::~StationBus()
{
    {
        // Set under the lock, so that run() cannot test m_stop, miss the notification and then
        // sleep for good.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StationBus::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = std::move(logger);
}

void StationBus::join(FakeSensorManager* station, const QString& inbox)
{
    QDir().mkpath(inbox);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stations[station] = inbox;
}

void StationBus::leave(FakeSensorManager* station)
{
    // Taken first, as in deliver(): waits out a delivery on another thread, which may be using
    // this station's pointer.
    std::lock_guard<std::recursive_mutex> delivering(m_deliveryMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stations.erase(station);
    // What the station already sent still reaches its receiver; without a sender there is just
    // nobody to tell the write status.
    for (Message& message : m_queue)
        if (message.from == station)
            message.from = nullptr;
}

bool StationBus::takeRefusal()
{
    // Read and cleared under one lock, so that one refuseNextWrite() refuses a single write even
    // when several stations write at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool refuse = m_refuseNext;
    m_refuseNext = false;
    return refuse;
}

void StationBus::post(FakeSensorManager* from, uint64_t messageNumber, const std::string& data,
                      const std::map<WriteOption, std::any>& options)
{
    // The entry is filled before m_mutex is taken, because getSfi() takes the station's own lock.
    Message message;
    message.from = from;
    message.messageNumber = messageNumber;
    Entry& e = message.entry;
    e.isFile = busOption<bool>(options, WriteOption::IsFile);
    e.from = from->getSfi();
    const auto destinations = busOption<std::vector<std::string>>(options, WriteOption::Destinations);
    // Only the first destination is served.
    e.to = destinations.empty() ? std::string() : destinations.front();
    e.data = data;
    e.mime = busOption<std::string>(options, WriteOption::MimeType);
    e.headers = busOption<std::vector<std::string>>(options, WriteOption::Headers);
    e.blockId = busOption<std::string>(options, WriteOption::BlockId);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbered when posted, not when delivered: a file that is later dropped or fails still
        // uses up its number. The map entry starts at 0, so a sender's first file gets 1;
        // sentences keep 0.
        if (e.isFile)
            e.blockNumber = ++m_blocks[from];
        message.drop = m_next.drop;
        message.duplicate = m_next.duplicate;
        message.held = m_next.hold;
        message.flip = m_next.flip && !e.isFile;
        message.fail = m_next.fail;
        message.truncateTo = e.isFile ? m_next.truncateTo : std::string::npos;
        // The delay counts from the post, not from delayNext(). Without one the message is due at
        // once.
        message.due = BusClock::now() + m_next.delay;
        // A sentence control waits for a sentence, a file control for a file.
        const bool flipKept = m_next.flip && e.isFile;
        const size_t truncateKept = e.isFile ? std::string::npos : m_next.truncateTo;
        // The other controls are spent on this message, whatever its kind. Example: after
        // flipNextSentence() and dropNext(), a file is dropped and uses up the drop, while the
        // flip stays armed for the sentence after it.
        m_next = Next();
        m_next.flip = flipKept;
        m_next.truncateTo = truncateKept;
        m_queue.push_back(message);
    }
    m_wake.notify_all();
}

void StationBus::dropNext()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.drop = true;
}

void StationBus::duplicateNext()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.duplicate = true;
}

// A later message without a delay overtakes this one, since takeDue() skips what is not yet due.
void StationBus::delayNext(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.delay = delay;
}

void StationBus::holdNext()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.hold = true;
}

// Frees only what is queued now: a holdNext() still waiting for its message stays armed, and a
// freed message with a delay still waits for its due time.
void StationBus::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Message& message : m_queue)
            message.held = false;
    }
    m_wake.notify_all();
}

void StationBus::flipNextSentence()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.flip = true;
}

// A file of this size or less goes out whole; 0 delivers an empty file.
void StationBus::truncateNextFile(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.truncateTo = bytes;
}

// Kept apart from m_next: takeRefusal() uses it up, and post() leaves it alone.
void StationBus::refuseNextWrite()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseNext = true;
}

void StationBus::failNextDelivery()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next.fail = true;
}

// The caller holds m_mutex. Takes the oldest message that is due and not held, so held or delayed
// ones do not block those behind them. It counts the message in m_delivering under the same lock,
// so waitIdle() never sees it neither queued nor in delivery; the caller must lower the count
// after deliver().
bool StationBus::takeDue(Message& message)
{
    const auto now = BusClock::now();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (!it->held && it->due <= now) {
            message = *it;
            m_queue.erase(it);
            ++m_delivering;
            return true;
        }
    }
    return false;
}

// Returns the number of messages handled, whatever their fate; a duplicated one counts once.
// Messages that receivers post during the loop are delivered in the same call if they are due.
size_t StationBus::deliverAll()
{
    size_t delivered = 0;
    for (;;) {
        Message message;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!takeDue(message))
                return delivered;
        }
        // Outside m_mutex, which deliver() locks itself and which is not recursive.
        deliver(std::move(message));
        ++delivered;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_delivering;
        }
        m_wake.notify_all();
    }
}

bool StationBus::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Held messages and those due later do not count as work, so this can return true while the
    // queue still has entries. False means the timeout passed first.
    return m_wake.wait_for(lock, timeout, [this] {
        if (m_delivering > 0)
            return false;
        const auto now = BusClock::now();
        for (const Message& message : m_queue)
            if (!message.held && message.due <= now)
                return false;
        return true;
    });
}

void StationBus::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        Message message;
        if (takeDue(message)) {
            lock.unlock();
            deliver(std::move(message));
            // m_delivering is guarded by m_mutex, so the lock comes back before the count goes
            // down.
            lock.lock();
            --m_delivering;
            m_wake.notify_all();
            continue;
        }
        // The next due time, or until a post or release.
        auto next = BusClock::time_point::max();
        for (const Message& queued : m_queue)
            if (!queued.held && queued.due < next)
                next = queued.due;
        // Nothing queued, or everything held: no due time to wait for. The lock was held since
        // takeDue() looked, so no post slips in unnoticed, and a spurious wake just runs the loop
        // once more.
        if (next == BusClock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

FakeSensorManager* StationBus::station(const std::string& sfi) const
{
    // A station takes its own lock for its SFI, and writes with it held ask the bus for a
    // refusal: asking outside the bus's lock keeps the two from waiting on each other. Stations
    // cannot leave meanwhile: the caller delivers.
    std::vector<FakeSensorManager*> stations;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [manager, inbox] : m_stations)
            stations.push_back(manager);
    }
    for (FakeSensorManager* manager : stations)
        if (manager->getSfi() == sfi)
            return manager;
    return nullptr;
}

void StationBus::record(const Entry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    makeRoom(m_journal);
    m_journal.push_back(entry);
    // The fate must be set before the call. Any fate but "delivered" counts as dropped, and a
    // duplicated message is recorded once per copy.
    if (entry.fate == "delivered")
        ++(entry.isFile ? m_counts.files : m_counts.sentences);
    else
        ++m_counts.dropped;
}

void StationBus::warn(const std::string& text) const
{
    std::shared_ptr<korvel::logger::ILogger> logger;
    {
        // The lock covers only the copy of the pointer, so the logger runs without m_mutex. An
        // expired logger gives null, and logTo() then uses Qt's output.
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger.lock();
    }
    logTo(logger, korvel::logger::Warning, QString::fromStdString("station bus: " + text));
}

void StationBus::deliver(Message message)
{
    std::lock_guard<std::recursive_mutex> delivering(m_deliveryMutex);
    {
        // leave() clears the sender in queued messages only. This one was already taken from the
        // queue, so its sender may have left before the delivery lock was obtained.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (message.from && !m_stations.count(message.from))
            message.from = nullptr;
    }
    FakeSensorManager* const to = station(message.entry.to);
    for (int copy = 0; copy < (message.duplicate ? 2 : 1); ++copy) {
        if (message.drop) {
            // Lost on the wire: the sender's write went out.
            message.entry.fate = "dropped";
            record(message.entry);
        } else if (!to || message.fail) {
            // A missing receiver wins over a scripted failure, and a drop, tested above, wins over
            // both.
            message.entry.fate = to ? "failed" : "unknown receiver";
            record(message.entry);
            if (message.from)
                message.from->postWriteStatus(message.messageNumber, false);
            continue;
        } else if (message.entry.isFile) {
            deliverFile(message, to);
            // deliverFile() has already reported the failure to the sender.
            if (message.entry.fate != "delivered")
                continue;
        } else {
            deliverSentence(message, to);
        }
        // Reached after a drop and after an unparsed sentence too: the status tells that the write
        // went out, not that it was understood. A duplicated message reports once per copy.
        if (message.from) {
            PropertyMap properties;
            if (message.entry.isFile)
                properties[MEIProperty::BlockNumber] = message.entry.blockNumber;
            message.from->postWriteStatus(message.messageNumber, true, properties);
        }
    }
}

void StationBus::deliverFile(Message& message, FakeSensorManager* to)
{
    QString inbox;
    {
        // The entry exists: station() found it, and the delivery lock keeps it from leaving.
        std::lock_guard<std::mutex> lock(m_mutex);
        inbox = m_stations[to];
    }
    // Read as the module reads a file from another station: bounded, never a pipe or a device.
    const korvel::ecs::FileRead source =
        korvel::ecs::readFile(QString::fromStdString(message.entry.data), korvel::ecs::filekinds::routeFile);
    QByteArray bytes = source.data;
    if (message.truncateTo != std::string::npos && static_cast<size_t>(bytes.size()) > message.truncateTo)
        bytes.truncate(static_cast<int>(message.truncateTo));
    // A name no entry takes, a link either: a delivery never goes through one.
    const auto taken = [](const QString& path) {
        // exists() follows links and is false for a dangling one, hence the second test.
        const QFileInfo entry(path);
        return entry.exists() || entry.isSymLink();
    };
    const QString base = QStringLiteral("blk-%1").arg(message.entry.blockNumber);
    QString target = QDir(inbox).filePath(base);
    // Senders each count from 1, so two of them can bring the same number, and a duplicate repeats
    // its own. With blk-3 taken the next is blk-3-2, then blk-3-3.
    for (int n = 2; taken(target); ++n)
        target = QDir(inbox).filePath(base + QLatin1Char('-') + QString::number(n));
    // Nothing is written when the source could not be read, so the inbox gets no empty file in its
    // place.
    if (!source.ok() || !korvel::ecs::AtomicWriter().write(target, bytes)) {
        warn("cannot deliver " + message.entry.data + " to " + message.entry.to);
        message.entry.fate = "failed";
        record(message.entry);
        if (message.from)
            message.from->postWriteStatus(message.messageNumber, false);
        return;
    }
    message.entry.fate = "delivered";
    // Recorded before the event goes out, so a receiver that reacts to it finds the entry in the
    // journal.
    record(message.entry);
    SensorBinaryDataEvent event;
    event.path = target.toStdString();
    event.properties[MEIProperty::SenderSfi] = message.entry.from;
    event.properties[MEIProperty::MimeType] = message.entry.mime;
    event.properties[MEIProperty::BlockNumber] = message.entry.blockNumber;
    to->postHostEvent(static_cast<int>(Events::SensorBinaryData), event);
}

void StationBus::deliverSentence(Message& message, FakeSensorManager* to)
{
    std::string text = message.entry.data;
    if (message.flip) {
        const size_t star = text.find('*');
        // Changes a character halfway to the checksum mark: with '*' at 40, the one at 20. With no
        // '*', or one within the first five characters, it is the second character.
        const size_t at = star != std::string::npos && star > 4 ? star / 2 : 1;
        if (at < text.size())
            text[at] = text[at] == 'x' ? 'y' : 'x';
        // A duplicate runs through here twice. With the flip cleared and the changed text stored,
        // both copies carry the same altered sentence.
        message.flip = false;
        message.entry.data = text;
    }
    ulvaric::nmea::data::NmeaRRT rrt;
    if (!ulvaric::nmea::data::NmeaRRT::parse(text, rrt)) {
        warn("unreadable sentence from " + message.entry.from + " dropped: " + text);
        message.entry.fate = "unparsed";
        record(message.entry);
        return;
    }
    message.entry.fate = "delivered";
    record(message.entry);
    auto datum = std::make_shared<RouteSentenceRRT>();
    datum->routeName = rrt.routeName();
    datum->routeVersion = rrt.routeVersion();
    datum->routeStatus = rrt.routeStatus();
    datum->report = rrt.report();
    datum->intendedApplicationStatus = rrt.intendedAppStatus();
    datum->sentence = text;
    datum->talker = rrt.address().substr(1);
    datum->formatter = "RRT";
    // Not computed here: set for each sentence that parse() accepted.
    datum->hasCrc = datum->crcValid = true;
    datum->properties[MEIProperty::SenderSfi] = message.entry.from;
    if (!message.entry.blockId.empty())
        datum->properties[MEIProperty::BlockId] = message.entry.blockId;
    SensorDataEvent event;
    event.dataType = SensorDatatype::Rrt;
    event.data = datum;
    event.source = "station-bus";
    to->postHostEvent(static_cast<int>(Events::SensorData), event);
}

// A copy, so the caller can read it while deliveries go on. Messages still queued are not in it.
std::vector<StationBus::Entry> StationBus::journal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

StationBus::Counts StationBus::counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

}  // namespace sim
