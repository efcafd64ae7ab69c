#pragma once
// The host's IEC 61162-450 transport between stations, in one process: the sensor managers that
// joined it (FakeSensorManager::joinBus) hand it every write addressed to other stations (write
// option 2), and it delivers them as the host would:
// - a file is copied into the receiving station's inbox under the bus's own name
//   ("blk-<block number>", never the sender's), then event 16 goes to the receiver with
//   {0 sender SFI, 8 MIME type, 10 block number} and event 18 to the sender with {10 block
//   number}; block numbers count per sender from 1;
// - a sentence is read with NmeaRRT::parse and reaches the receiver as event 14 with a
//   RouteSentenceRRT (data type 22) carrying {0 sender SFI, 3 option 3 when given}; the sender
//   gets event 18. A sentence that does not parse is dropped, counted and warned about;
// - an unknown receiving SFI gives event 18 with success false.
// Delivery runs on the bus's own thread, or, with Delivery::Manual, in deliverAll() on the
// caller's thread (tests). The controls act on the next message posted.
#include <QString>

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvel/logger/ILogger.h"
#include "korvel/sensors/SensorTypes.h"

namespace sim {

class FakeSensorManager;

class StationBus
{
public:
    enum class Delivery { Thread, Manual };

    // What passed, one entry per message and delivery attempt.
    struct Entry
    {
        bool isFile = false;
        std::string from;  // sender SFI
        std::string to;  // receiving SFI
        std::string data;  // the file's path at the sender, or the sentence
        std::string mime;  // option 6
        std::vector<std::string> headers;  // option 7
        std::string blockId;  // option 3
        uint32_t blockNumber = 0;  // files
        // "delivered", "dropped", "unparsed", "unknown receiver", "failed"
        std::string fate;
    };

    struct Counts
    {
        size_t files = 0;  // files delivered
        size_t sentences = 0;  // sentences delivered
        size_t dropped = 0;  // dropped by a control, unparsable, undeliverable
    };

    explicit StationBus(Delivery delivery = Delivery::Thread);
    ~StationBus();
    StationBus(const StationBus&) = delete;
    StationBus& operator=(const StationBus&) = delete;

    void setLogger(std::weak_ptr<korvel::logger::ILogger> logger);

    // --- For the sensor managers
    void join(FakeSensorManager* station, const QString& inbox);
    void leave(FakeSensorManager* station);
    // True once: the next write is refused (the manager answers 0).
    bool takeRefusal();
    // A write the manager accepted under `messageNumber`.
    void post(FakeSensorManager* from, uint64_t messageNumber, const std::string& data,
              const std::map<korvel::sensors::WriteOption, std::any>& options);

    // --- Controls for the next message posted
    void dropNext();
    void duplicateNext();
    void delayNext(std::chrono::milliseconds delay);
    // Held until release().
    void holdNext();
    void release();
    // One character of the next sentence's body changed (its checksum no longer fits).
    void flipNextSentence();
    void truncateNextFile(size_t bytes);
    void refuseNextWrite();
    // The next delivery fails: the sender gets event 18 with success false.
    void failNextDelivery();

    // Delivers every message that is due and not held (Delivery::Manual; harmless otherwise).
    size_t deliverAll();
    // Waits until no due, unheld message is queued or being delivered.
    bool waitIdle(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    std::vector<Entry> journal() const;
    Counts counts() const;

private:
    struct Message
    {
        Entry entry;
        FakeSensorManager* from = nullptr;
        uint64_t messageNumber = 0;
        std::chrono::steady_clock::time_point due;
        bool held = false;
        bool drop = false;
        bool flip = false;
        bool fail = false;
        bool duplicate = false;
        size_t truncateTo = std::string::npos;
    };
    struct Next
    {
        bool drop = false, duplicate = false, hold = false, flip = false, fail = false;
        std::chrono::milliseconds delay{0};
        size_t truncateTo = std::string::npos;
    };

    void run();
    bool takeDue(Message& message);
    void deliver(Message message);
    void deliverFile(Message& message, FakeSensorManager* to);
    void deliverSentence(Message& message, FakeSensorManager* to);
    FakeSensorManager* station(const std::string& sfi) const;
    void record(const Entry& entry);
    void warn(const std::string& text) const;

    const Delivery m_delivery;
    mutable std::mutex m_mutex;  // queue, stations, controls, journal
    std::condition_variable m_wake;
    std::deque<Message> m_queue;
    int m_delivering = 0;
    std::map<FakeSensorManager*, QString> m_stations;
    std::map<FakeSensorManager*, uint32_t> m_blocks;
    Next m_next;
    bool m_refuseNext = false;
    std::vector<Entry> m_journal;
    Counts m_counts;
    std::weak_ptr<korvel::logger::ILogger> m_logger;
    // Held through each delivery, so that a station leaves only between deliveries; recursive,
    // since a delivery may make the receiver write at once (deliverAll on its thread).
    mutable std::recursive_mutex m_deliveryMutex;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace sim
