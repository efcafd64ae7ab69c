/*
 * Answers the sensor manager interface from plain values in memory and keeps a journal of the
 * calls and writes it gets, while tests set the values, refusals and hooks. m_mutex guards that
 * state; hooks, event sinks and trace callbacks are copied under it and called after it is
 * released, because they may call back in. Writes go through acceptWrite(), which numbers them and
 * passes them on to a hook, the station bus, a status report or the transponder loop. That loop
 * and the trace driver run on threads of their own, which are joined before the object goes.
 */
#include "FakeSensorManager.h"

#include <pthread.h>
#include <algorithm>
#include <cmath>

#include "korvel/event_dispatch/Events.h"
#include "RunRecord.h"
#include "StationBus.h"

namespace sim {

using namespace korvel::sensors;

namespace {
std::string typeText(SensorType type)
{
    return std::to_string(static_cast<int>(type));
}
}  // namespace

FakeSensorManager::FakeSensorManager()
{
    // A type listed here without sentences of its own below, such as Bam or Vdr, gets an empty set
    // from getSupportedSentences().
    m_deviceTypes = {SensorType::Position, SensorType::Heading, SensorType::Ais,      SensorType::Echo,
                     SensorType::Arpa,     SensorType::Bam,     SensorType::SpeedLog, SensorType::Bnwas,
                     SensorType::Vdr,      SensorType::Routes,  SensorType::DscRadio, SensorType::Navtex,
                     SensorType::Weather};
    m_talkers = {"GP", "GN", "GL", "HE", "HC", "TI", "VD", "VW", "SD", "AI", "RA", "WI", "II"};
    m_sentences[SensorType::Position] = {"DTM", "GGA", "GLL", "GNS", "GSA", "GST", "RMC", "VTG", "ZDA"};
    m_sentences[SensorType::Heading] = {"HDG", "HDT", "ROT", "THS"};
    m_sentences[SensorType::SpeedLog] = {"VBW", "VHW", "VLW"};
    m_sentences[SensorType::Echo] = {"DBT", "DPT", "MTW"};
    m_sentences[SensorType::Ais] = {"VDM", "VDO"};
    m_sentences[SensorType::Arpa] = {"TLB", "TLL", "TTD", "TTM"};
    m_sentences[SensorType::Weather] = {"MWD", "MWV"};
    m_serialPorts = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    m_networkInterfaces = {{"00:1a:2b:3c:4d:5e", "192.168.1.10"}};
}

FakeSensorManager::~FakeSensorManager()
{
    // Both threads use this object's members, so they are joined here, while the members still
    // exist. Leaving the bus first means that it no longer has this manager as a member while they
    // wind down.
    leaveBus();
    stopTraceDriver();
    stopTransponderLoop();
}

void FakeSensorManager::joinBus(std::shared_ptr<StationBus> bus, const QString& inbox)
{
    // A manager is on one bus at a time, so the former one is left first. Passing null therefore
    // just leaves. m_bus is set only after the join, so no write is sent to a bus that does not
    // know this manager yet.
    leaveBus();
    if (!bus)
        return;
    bus->join(this, inbox);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bus = std::move(bus);
}

void FakeSensorManager::leaveBus()
{
    std::shared_ptr<StationBus> bus;
    {
        // The pointer is taken out under the lock and the bus is called after it, so the bus may
        // call back into this manager. A second call finds null and does nothing, which lets
        // joinBus() and the destructor call this unconditionally.
        std::lock_guard<std::mutex> lock(m_mutex);
        bus.swap(m_bus);
    }
    if (bus)
        bus->leave(this);
}

InterfaceInfo FakeSensorManager::interfaceInfo() const
{
    return {"1", korvel::ids::kSensorManager, "ISensorManager", "v0.0.1", "Sensor manager shared interface", {}};
}

void FakeSensorManager::record(const std::string& operation, const std::string& arguments)
{
    // Caller holds m_mutex.
    makeRoom(m_calls);
    m_calls.push_back({operation, arguments, std::this_thread::get_id()});
}

bool FakeSensorManager::refused(const std::string& operation, const std::string& key) const
{
    // One operation can have several refused keys, and "*" stands for all of them:
    // refuse("addSensor", "*") turns down any name, while refuse("changeSensor", "sensor-1") turns
    // down that id alone. A refusal lasts until clearRefusals(). The caller holds m_mutex.
    const auto range = m_refusals.equal_range(operation);
    return std::any_of(range.first, range.second,
                       [&](const auto& entry) { return entry.second == "*" || entry.second == key; });
}

// --- Configurations

void FakeSensorManager::getSensorConfigs(std::vector<SensorConfig>& configs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getSensorConfigs");
    configs = m_configs;
}

bool FakeSensorManager::changeSensor(const SensorConfig& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the refusal is looked up, so refused calls are in the journal too. The same
    // order is kept in addSensor(), removeSensor() and acceptWrite().
    record("changeSensor", config.id);
    if (refused("changeSensor", config.id))
        return false;
    auto it =
        std::find_if(m_configs.begin(), m_configs.end(), [&](const SensorConfig& c) { return c.id == config.id; });
    // An unknown id is a failure and adds nothing. A known one has its whole config replaced, so
    // fields the caller left at their defaults are reset as well.
    if (it == m_configs.end())
        return false;
    *it = config;
    return true;
}

bool FakeSensorManager::addSensor(SensorType type, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("addSensor", typeText(type) + " " + name);
    // A refusal is matched by name here, since the sensor has no id yet; changeSensor() and
    // removeSensor() match by id.
    if (refused("addSensor", name))
        return false;
    SensorConfig config;
    config.type = static_cast<int>(type);
    // The counter only goes up, so the id of a removed sensor is not handed out again. Names are
    // not compared: adding the same name twice gives two sensors. The connection id equals the
    // sensor id, which is what setPortConnected() has to be given for it.
    config.id = "sensor-" + std::to_string(m_nextSensor++);
    config.name = name;
    config.connectionId = config.id;
    m_configs.push_back(config);
    return true;
}

bool FakeSensorManager::removeSensor(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("removeSensor", id);
    if (refused("removeSensor", id))
        return false;
    const auto it = std::find_if(m_configs.begin(), m_configs.end(), [&](const SensorConfig& c) { return c.id == id; });
    if (it == m_configs.end())
        return false;
    // Only the config goes. Traces, active ids and port states set for this id stay until they are
    // changed by their own calls.
    m_configs.erase(it);
    return true;
}

void FakeSensorManager::getAvailableDeviceTypes(std::vector<SensorType>& types)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getAvailableDeviceTypes");
    types = m_deviceTypes;
}

bool FakeSensorManager::isPortConnected(const std::string& connectionId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("isPortConnected", connectionId);
    return m_connectedPorts.count(connectionId) > 0;
}

// --- Parameter choices

std::set<std::string> FakeSensorManager::getSupportedSentences(SensorType type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getSupportedSentences", typeText(type));
    // Looked up with find() because operator[] would add an empty entry for a type that was merely
    // asked about.
    const auto it = m_sentences.find(type);
    return it == m_sentences.end() ? std::set<std::string>{} : it->second;
}

std::vector<std::string> FakeSensorManager::getSerialPorts()
{
    return readValue("getSerialPorts", m_serialPorts);
}

std::map<int, Endpoint> FakeSensorManager::getTransmissionGroupEndpoints()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getTransmissionGroupEndpoints");
    std::map<int, Endpoint> groups;
    for (int group = 0; group <= 38; ++group)
        groups[group] = {"239.192.0." + std::to_string(group + 1), static_cast<uint16_t>(60001 + group)};
    return groups;
}

Endpoint FakeSensorManager::getDefaultEndpoint(SensorType type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getDefaultEndpoint", typeText(type));
    // The type is recorded but does not change the answer, which is the endpoint of group 0 above.
    return {"239.192.0.1", 60001};
}

std::vector<std::string> FakeSensorManager::getAvailablePorts(SensorType type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getAvailablePorts", typeText(type));
    return m_serialPorts;
}

std::map<int, std::string> FakeSensorManager::getAvailablePortTypes(SensorType type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getAvailablePortTypes", typeText(type));
    return {{PortTcpClient, "TCP client"},
            {PortCom, "COM port"},
            {PortIec61162_450, "IEC 61162-450"},
            {PortTcpServer, "TCP server"},
            {PortUdpReceive, "UDP receive"},
            {PortUdpSend, "UDP send"},
            {PortNone, "None"}};
}

std::vector<std::pair<std::string, std::string>> FakeSensorManager::getNetworkInterfaces()
{
    return readValue("getNetworkInterfaces", m_networkInterfaces);
}

void FakeSensorManager::setNetworkInterfaces(const std::vector<std::pair<std::string, std::string>>& interfaces)
{
    std::function<void(const NetworkInterfaces&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record("setNetworkInterfaces", std::to_string(interfaces.size()));
        m_networkInterfaces = interfaces;
        hook = m_networkInterfacesHook;
    }
    // The hook gets the caller's list and not the member, so it needs no lock and may itself ask
    // this manager for the interfaces.
    if (hook)
        hook(interfaces);
}

// --- Identity

std::string FakeSensorManager::getSfi()
{
    return readValue("getSfi", m_sfi);
}

void FakeSensorManager::setSfi(const std::string& sfi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("setSfi", sfi);
    m_sfi = sfi;
}

std::vector<std::string> FakeSensorManager::getTalkers()
{
    return readValue("getTalkers", m_talkers);
}

std::string FakeSensorManager::getSensorName(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getSensorName", id);
    for (const auto& config : m_configs)
        if (config.id == id)
            return config.name;
    return {};
}

std::string FakeSensorManager::getActiveSensorId(SensorType type, SensorDatatype dataType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getActiveSensorId", typeText(type) + " " + std::to_string(static_cast<int>(dataType)));
    const auto it = m_activeIds.find({static_cast<int>(type), static_cast<int>(dataType)});
    // An empty string means that no active sensor was set for this pair of type and data type. The
    // configs are not consulted.
    return it == m_activeIds.end() ? std::string{} : it->second;
}

// --- Output

uint64_t FakeSensorManager::acceptWrite(Write write)
{
    // What happens to the write is decided under m_mutex and copied into these locals; the sending
    // is done from them after the lock is released. The result is the message number, or 0 for a
    // refused write.
    bool report = false;
    bool success = true;
    std::function<void(const Write&)> hook;
    std::shared_ptr<StationBus> bus;
    {
        const char* operation = write.withOptions ? "writeWithOptions" : "writeSentence";
        std::lock_guard<std::mutex> lock(m_mutex);
        record(operation, write.sensorId + " " + write.data);
        // Route exchange with other stations travels on the bus, which may refuse a write; the
        // other outputs addressed by SFI (the VDR's files) keep to the journal.
        if (m_bus && write.options.count(WriteOption::Destinations) && isRouteSensor(write.sensorId))
            bus = m_bus;
        // The bus is asked last, and only if the manager has not refused the write already. A
        // refused write is still kept, with message number 0, so writes() shows the attempt; it
        // reaches neither hook nor bus and gets no status.
        if (m_writesRefused || refused(operation, write.sensorId) || (bus && bus->takeRefusal())) {
            write.messageNumber = 0;
            makeRoom(m_writes);
            m_writes.push_back(std::move(write));
            return 0;
        }
        write.messageNumber = m_nextMessage++;
        makeRoom(m_writes);
        // Copied and not moved, unlike in the refused branch, because the hook, the bus and
        // answerLater() still need the write below.
        m_writes.push_back(write);
        report = m_reportInsideWrite;
        success = m_reportSuccess;
        hook = m_writeHook;
    }
    // Outside the lock: a receiver may call back into the manager.
    if (hook)
        hook(write);
    // A write that goes to the bus ends here: this manager posts no status of its own for it and
    // the transponder loop does not see it. The bus gets the message number so that a report can
    // refer to it.
    if (bus) {
        bus->post(this, write.messageNumber, write.data, write.options);
        return write.messageNumber;
    }
    // The status goes out before the number is returned, so the receiver hears of a message whose
    // number the caller does not have yet. setReportInsideWrite() is there to bring about that
    // order.
    if (report)
        postWriteStatus(write.messageNumber, success);
    answerLater(write);
    return write.messageNumber;
}

void FakeSensorManager::setTransponderLoop(bool on, std::chrono::milliseconds delay, std::optional<uint32_t> ackType)
{
    if (!on) {
        stopTransponderLoop();
        return;
    }
    std::lock_guard<std::mutex> lock(m_ackMutex);
    // With the thread already running, a further call only changes the settings. The delay is
    // added when an answer is queued, so answers already waiting keep their time and type.
    m_loopOn = true;
    m_loopDelay = delay;
    m_loopAckType = ackType;
    if (m_ackThread.joinable())
        return;
    m_ackStop = false;
    m_ackThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "sim sensor ack");
        std::unique_lock<std::mutex> lock(m_ackMutex);
        // After a wake-up the loop starts again from the top, so a stop, an emptied queue or a
        // spurious wake-up is handled in one place. Only the front answer is looked at, which
        // keeps the order of the writes: if one is due in 5 s and a later one, after a shorter
        // delay was set, in 1 s, the later one waits for the first.
        while (!m_ackStop) {
            if (m_acks.empty()) {
                m_ackWake.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() < m_acks.front().due) {
                m_ackWake.wait_until(lock, m_acks.front().due);
                continue;
            }
            // Copied and taken out before the lock is released, as the queue may change during the
            // send. A receiver can then answer with a new write, whose answerLater() needs
            // m_ackMutex. Without a sink the answer is dropped.
            const PendingAck due = m_acks.front();
            m_acks.pop_front();
            lock.unlock();
            HostEventSink sink;
            {
                std::lock_guard<std::mutex> sinkLock(m_mutex);
                sink = m_sink;
            }
            if (sink) {
                auto ack = std::make_shared<AisTextMessageAck>();
                ack->sequentialId = due.sequence;
                ack->ackType = due.type;
                SensorDataEvent event;
                event.dataType = SensorDatatype::AisTextMessageAck;
                event.data = ack;
                event.source = due.sensorId;
                sink(static_cast<int>(Events::SensorData), event, korvel::event_dispatch::EventIdentity::empty());
            }
            lock.lock();
        }
    });
}

void FakeSensorManager::stopTransponderLoop()
{
    {
        // Setting the flag under the mutex the thread waits with keeps it from missing the wake-up
        // between its check and its wait. Answers still queued are dropped, and m_loopOn keeps
        // later writes from queueing more.
        std::lock_guard<std::mutex> lock(m_ackMutex);
        m_loopOn = false;
        m_ackStop = true;
        m_acks.clear();
    }
    m_ackWake.notify_all();
    // Joined without m_ackMutex, which the thread has to take once more before it can end. A
    // thread cannot join itself, so the loop must not be switched off from inside a sink call made
    // by it.
    if (m_ackThread.joinable())
        m_ackThread.join();
}

void FakeSensorManager::answerLater(const Write& write)
{
    // "!--ABM,<total>,<number>,<sequential id>,..." and the same for BBM; one answer per
    // message, on its last sentence.
    const std::string& s = write.data;
    // The formatter stands after the start character and a two-letter talker: in "!AIABM,1,1,4"
    // the text from position 3 is "ABM,". The size is tested first because compare() throws when
    // the position lies past the end.
    if (s.size() < 7 || (s.compare(3, 4, "ABM,") != 0 && s.compare(3, 4, "BBM,") != 0))
        return;
    // Only the text up to the first line end or checksum mark is split, so a write that carries
    // several sentences is answered once, from its first.
    std::string first = s.substr(0, s.find_first_of("\r\n*"));
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = first.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(first.substr(start, comma - start));
    // The loop stores what stands before a comma, so the piece after the last one is added here.
    // "!AIABM,1,1,4" gives four fields, with the sequential id 4 in fields[3].
    fields.push_back(first.substr(start));
    // The id has to be a single digit, since it is turned into a number below by subtracting '0'.
    // Anything else, an empty field included, gets no answer.
    if (fields.size() < 4 || fields[3].size() != 1 || fields[3][0] < '0' || fields[3][0] > '9')
        return;
    const bool addressed = s.compare(3, 3, "ABM") == 0;
    std::lock_guard<std::mutex> lock(m_ackMutex);
    if (!m_loopOn)
        return;
    // Unless a fixed type was given to setTransponderLoop(), an ABM is answered with type 0 and a
    // BBM with type 3.
    m_acks.push_back({std::chrono::steady_clock::now() + m_loopDelay, write.sensorId, uint8_t(fields[3][0] - '0'),
                      m_loopAckType.value_or(addressed ? 0u : 3u)});
    m_ackWake.notify_all();
}

// A write made this way has no options and thus no destinations, so it does not go to the station
// bus even for a route sensor.
uint64_t FakeSensorManager::writeSentence(const std::string& sensorId, const std::string& sentence)
{
    Write write;
    write.sensorId = sensorId;
    write.data = sentence;
    return acceptWrite(std::move(write));
}

uint64_t FakeSensorManager::writeWithOptions(const std::string& sensorId, const std::string& data,
                                             const std::map<WriteOption, std::any>& options)
{
    Write write;
    write.sensorId = sensorId;
    write.data = data;
    write.options = options;
    write.withOptions = true;
    return acceptWrite(std::move(write));
}

// --- Manual values and dead reckoning

void FakeSensorManager::setManualPosition(const ManualPosition& position)
{
    storeValue("setManualPosition", m_manualPosition, position);
}

ManualPosition FakeSensorManager::getManualPosition()
{
    return readValue("getManualPosition", m_manualPosition);
}

void FakeSensorManager::setManualHeading(const ManualValue& value)
{
    storeValue("setManualHeading", m_manualHeading, value);
}

ManualValue FakeSensorManager::getManualHeading()
{
    return readValue("getManualHeading", m_manualHeading);
}

void FakeSensorManager::setManualStw(const ManualValue& value)
{
    storeValue("setManualStw", m_manualStw, value);
}

ManualValue FakeSensorManager::getManualStw()
{
    return readValue("getManualStw", m_manualStw);
}

void FakeSensorManager::setDrift(const DriftSettings& drift)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("setDrift");
    m_drift = drift;
    // The timer is in hours and the end is kept as a point in seconds: 0.5 ends 1800 s from now.
    // Setting the same drift again starts the time anew; a disabled drift or a timer of 0 or less
    // leaves no end.
    if (drift.enabled && drift.timer > 0.0)
        m_driftEnds = now() + static_cast<int64_t>(std::llround(drift.timer * 3600.0));
    else
        m_driftEnds.reset();
}

DriftSettings FakeSensorManager::getDrift()
{
    return readValue("getDrift", m_drift);
}

int FakeSensorManager::getDriftTimer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("getDriftTimer");
    // A value pinned by setDriftTimer() comes before the computed one, whatever the drift settings
    // are.
    if (m_pinnedDriftTimer)
        return *m_pinnedDriftTimer;
    if (!m_driftEnds)
        return INT_MIN;
    // Negative while time is left and positive once it is over: with the end at 1000, a clock of
    // 400 gives -600 and one of 1030 gives 30. The clamp starts at INT_MIN + 1 because INT_MIN
    // itself already says that no timer runs.
    const int64_t elapsed = now() - *m_driftEnds;
    return static_cast<int>(std::clamp<int64_t>(elapsed, INT_MIN + 1, INT_MAX));
}

bool FakeSensorManager::isDeadReckoning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("isDeadReckoning");
    // An enabled manual position counts as dead reckoning too, so setDeadReckoning(false) alone
    // does not always turn the answer to false.
    return m_deadReckoning || m_manualPosition.enabled;
}

void FakeSensorManager::setPositionCorrection(double latitude, double longitude)
{
    storeValue("setPositionCorrection", m_positionCorrection, std::make_pair(latitude, longitude));
}

std::pair<double, double> FakeSensorManager::getPositionCorrection()
{
    return readValue("getPositionCorrection", m_positionCorrection);
}

void FakeSensorManager::setHeadingCorrection(double degrees)
{
    storeValue("setHeadingCorrection", m_headingCorrection, degrees);
}

double FakeSensorManager::getHeadingCorrection()
{
    return readValue("getHeadingCorrection", m_headingCorrection);
}

void FakeSensorManager::setSpeedCorrection(double knots)
{
    storeValue("setSpeedCorrection", m_speedCorrection, knots);
}

double FakeSensorManager::getSpeedCorrection()
{
    return readValue("getSpeedCorrection", m_speedCorrection);
}

// --- Traces

void FakeSensorManager::startTrace(const std::string& sensorId, std::shared_ptr<ISensorTraceCallback> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    record("startTrace", sensorId);
    // A null callback is recorded but not stored. The same pair started twice is called twice per
    // sentence, and one stopTrace() removes both.
    if (callback)
        m_traces.push_back({sensorId, std::move(callback)});
    // The table playSentence() builds up for this sensor starts empty again, also for callbacks
    // that were tracing it before.
    m_sortedTraces.erase(sensorId);
}

void FakeSensorManager::stopTrace(const std::string& sensorId, std::shared_ptr<ISensorTraceCallback> callback)
{
    {
        // m_mutex is released before the wait below. A delivery holds m_traceCallMutex and then
        // takes m_mutex, so taking them the other way round could lock both threads. The call
        // mutex is recursive so that a callback can stop a trace from inside its own delivery.
        std::lock_guard<std::mutex> lock(m_mutex);
        record("stopTrace", sensorId);
        m_traces.erase(std::remove(m_traces.begin(), m_traces.end(), Trace{sensorId, callback}), m_traces.end());
    }
    // Wait for a delivery under way on the driver thread.
    std::lock_guard<std::recursive_mutex> calling(m_traceCallMutex);
}

void FakeSensorManager::traceOnce()
{
    std::lock_guard<std::recursive_mutex> calling(m_traceCallMutex);
    std::vector<Trace> traces;
    std::map<std::string, std::string> lines;
    {
        // Callbacks run on copies, so they may start or stop traces without disturbing this loop.
        // One started during the round is first called in the next.
        std::lock_guard<std::mutex> lock(m_mutex);
        traces = m_traces;
        lines = m_traceLines;
    }
    const auto now = std::chrono::system_clock::now();
    for (const auto& trace : traces) {
        {
            // Skip a callback stopped by an earlier one in this round.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (std::find(m_traces.begin(), m_traces.end(), trace) == m_traces.end())
                continue;
        }
        const auto it = lines.find(trace.sensorId);
        const std::string line =
            it != lines.end() ? it->second : "$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B";
        // Skips the start character and the talker: "$GPGGA,..." gives "GGA". A line too short for
        // that is its own key. The table passed here holds this one line, while playSentence()
        // uses the full address as key and passes on what it has gathered.
        const std::string formatter = line.size() >= 6 ? line.substr(3, 3) : line;
        trace.callback->formatedTrace(line);
        trace.callback->rawTrace(std::vector<char>(line.begin(), line.end()));
        trace.callback->sortedTrace({{formatter, {now, line}}});
    }
}

void FakeSensorManager::startTraceDriver(std::chrono::milliseconds interval)
{
    // Ends a running driver first, so there is one thread at most and assigning to m_traceThread
    // does not meet a joinable thread, which would terminate the program.
    stopTraceDriver();
    {
        std::lock_guard<std::mutex> lock(m_driverMutex);
        m_driverStop = false;
    }
    m_traceThread = std::thread([this, interval] {
        pthread_setname_np(pthread_self(), "sim trace");
        std::unique_lock<std::mutex> lock(m_driverMutex);
        // The lock is released during the round so that a stop can be asked for while callbacks
        // run. The first round comes at once, not after an interval, and the stop flag in the wait
        // ends a long interval early.
        while (!m_driverStop) {
            lock.unlock();
            traceOnce();
            lock.lock();
            m_driverWake.wait_for(lock, interval, [this] { return m_driverStop; });
        }
    });
}

void FakeSensorManager::stopTraceDriver()
{
    {
        std::lock_guard<std::mutex> lock(m_driverMutex);
        m_driverStop = true;
    }
    m_driverWake.notify_all();
    // Waits for a round under way to finish. It has to be called from another thread than the
    // driver's, so not from a trace callback that the driver is running.
    if (m_traceThread.joinable())
        m_traceThread.join();
}

void FakeSensorManager::setTraceLine(const std::string& sensorId, const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_traceLines[sensorId] = line;
}

bool FakeSensorManager::playSentence(const std::string& sensorId, const std::string& sentence)
{
    // Taken first, as in traceOnce: a stopTrace after the look-up below waits for this call.
    std::lock_guard<std::recursive_mutex> calling(m_traceCallMutex);
    std::vector<Trace> traces;
    ISensorTraceCallback::SortedTrace sorted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto config = std::find_if(m_configs.begin(), m_configs.end(),
                                         [&sensorId](const SensorConfig& c) { return c.id == sensorId; });
        // False is returned only for a known sensor that is switched off. A source without a
        // config is played, and a sensor that nobody traces counts as played without its table
        // being touched.
        if (config != m_configs.end() && !config->active)
            return false;
        for (const auto& trace : m_traces)
            if (trace.sensorId == sensorId)
                traces.push_back(trace);
        if (traces.empty())
            return true;
        // The address ("GPGGA") after the start character, past any tag block.
        const size_t start = sentence.find_first_of("$!");
        const size_t end = start == std::string::npos ? std::string::npos : sentence.find(',', start);
        // For "$GPGGA,094736" the start is 0 and the end 6, which gives "GPGGA". Without a comma,
        // end is npos and the length becomes huge, which substr() cuts to the rest of the text.
        // Without a start character the whole sentence is the key.
        const std::string address = start == std::string::npos ? sentence : sentence.substr(start + 1, end - start - 1);
        // Holds the latest sentence per address, so a GPGGA replaces the former GPGGA while a
        // GPRMC stays beside it. A copy is handed out, since the callbacks run after the lock is
        // released.
        auto& table = m_sortedTraces[sensorId];
        table[address] = {std::chrono::system_clock::now(), sentence};
        sorted = table;
    }
    // The raw trace carries the line end as it would come over a port; the formatted one is passed
    // without it.
    const std::string raw = sentence + "\r\n";
    for (const auto& trace : traces) {
        trace.callback->formatedTrace(sentence);
        trace.callback->rawTrace(std::vector<char>(raw.begin(), raw.end()));
        trace.callback->sortedTrace(sorted);
    }
    return true;
}

size_t FakeSensorManager::traceCallbackCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_traces.size();
}

// --- Test controls

void FakeSensorManager::setConfigs(std::vector<SensorConfig> configs)
{
    // From here on the functions write nothing into the call journal, so a test's own set-up does
    // not show up in calls() or callCount().
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configs = std::move(configs);
}

std::vector<SensorConfig> FakeSensorManager::configs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configs;
}

void FakeSensorManager::refuse(const std::string& operation, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals.emplace(operation, key);
}

void FakeSensorManager::clearRefusals()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals.clear();
}

void FakeSensorManager::setAvailableDeviceTypes(std::vector<SensorType> types)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceTypes = std::move(types);
}

void FakeSensorManager::setPortConnected(const std::string& connectionId, bool connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (connected)
        m_connectedPorts.insert(connectionId);
    else
        m_connectedPorts.erase(connectionId);
}

void FakeSensorManager::setSupportedSentences(SensorType type, std::set<std::string> sentences)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sentences[type] = std::move(sentences);
}

void FakeSensorManager::setSerialPorts(std::vector<std::string> ports)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serialPorts = std::move(ports);
}

void FakeSensorManager::setTalkers(std::vector<std::string> talkers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_talkers = std::move(talkers);
}

void FakeSensorManager::setActiveSensorId(SensorType type, SensorDatatype dataType, const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeIds[{static_cast<int>(type), static_cast<int>(dataType)}] = id;
}

// A dispatcher is turned into an event sink, so this and setEventSink() replace each other: the
// one called last decides where events go.
void FakeSensorManager::setDispatcher(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher)
{
    setEventSink(postThrough(std::move(dispatcher)));
}

void FakeSensorManager::setEventSink(HostEventSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

void FakeSensorManager::setWritesRefused(bool refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writesRefused = refused;
}

void FakeSensorManager::setReportInsideWrite(bool enabled, bool success)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportInsideWrite = enabled;
    m_reportSuccess = success;
}

void FakeSensorManager::setWriteHook(std::function<void(const Write&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeHook = std::move(hook);
}

void FakeSensorManager::setNetworkInterfacesHook(std::function<void(const NetworkInterfaces&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networkInterfacesHook = std::move(hook);
}

std::vector<FakeSensorManager::Write> FakeSensorManager::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

bool FakeSensorManager::isRouteSensor(const std::string& id) const
{
    // Reads m_configs without locking: the caller holds m_mutex, and taking it again here would
    // block. An unknown id counts as not being a route sensor.
    for (const SensorConfig& config : m_configs)
        if (config.id == id && config.type == static_cast<int>(SensorType::Routes))
            return true;
    return false;
}

void FakeSensorManager::postHostEvent(int id, const std::any& payload)
{
    // The sink is copied so that it runs without m_mutex, and a receiver may then call the manager
    // from the event. With no sink set the event is dropped.
    HostEventSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (sink)
        sink(id, payload, korvel::event_dispatch::EventIdentity::empty());
}

void FakeSensorManager::postWriteStatus(uint64_t messageNumber, bool success, PropertyMap properties)
{
    HostEventSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (!sink)
        return;
    SensorWriteStatus status;
    status.messageNumber = messageNumber;
    status.success = success;
    status.properties = std::move(properties);
    sink(static_cast<int>(Events::SensorWriteStatus), status, korvel::event_dispatch::EventIdentity::empty());
}

void FakeSensorManager::watchData(const SensorDataEvent& event)
{
    if (!event.data || event.data->formatter.empty())
        return;
    // A sentence that carries no checksum counts as good, so it also ends a standing trouble.
    const bool bad = event.data->hasCrc && !event.data->crcValid;
    HostEventSink sink;
    SensorTrouble trouble;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto config = std::find_if(m_configs.begin(), m_configs.end(),
                                         [&](const SensorConfig& c) { return c.id == event.source; });
        // Troubles are told apart by sensor name and sentence, not by sensor id. A source without
        // a config is named by its own id.
        trouble.sensorName = config != m_configs.end() ? config->name : event.source;
        trouble.kind = 1;
        trouble.sentence = event.data->formatter;
        const auto standing = std::find_if(m_troubles.begin(), m_troubles.end(), [&](const SensorTrouble& t) {
            return t.kind == 1 && t.sensorName == trouble.sensorName && t.sentence == trouble.sentence;
        });
        // Events go out on a change only. Three bad GGA sentences followed by two good ones from
        // one sensor give one added and one removed: the second and third bad ones find the
        // trouble standing, and the last good one finds none.
        if (bad == (standing != m_troubles.end()))
            return;
        if (bad) {
            trouble.dataType = event.data->dataType();
            m_troubles.push_back(trouble);
        } else {
            // The stored trouble is sent on removal, so the receiver gets the same data type as
            // when it was added, which is not filled in for the new one. It is copied before the
            // erase makes the iterator invalid.
            trouble = *standing;
            m_troubles.erase(standing);
        }
        sink = m_sink;
    }
    if (sink)
        sink(static_cast<int>(bad ? Events::SensorTroubleAdded : Events::SensorTroubleRemoved), trouble,
             korvel::event_dispatch::EventIdentity::empty());
}

std::vector<SensorTrouble> FakeSensorManager::sensorTroubles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_troubles;
}

void FakeSensorManager::setDeadReckoning(bool deadReckoning)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deadReckoning = deadReckoning;
}

void FakeSensorManager::setDriftTimer(std::optional<int> seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty value takes the pin away, and getDriftTimer() goes back to computing from the end
    // of the drift.
    m_pinnedDriftTimer = seconds;
}

void FakeSensorManager::setClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

int64_t FakeSensorManager::now() const
{
    // Called with m_mutex held by setDrift() and getDriftTimer(), so a clock set by a test must
    // not call into this manager. It has to count in seconds, as the system clock below does.
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<FakeSensorManager::Call> FakeSensorManager::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

size_t FakeSensorManager::callCount(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts what is still in the journal. Once makeRoom() has dropped old entries, this can be
    // lower than the number of calls made.
    return std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.operation == operation; });
}

void FakeSensorManager::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

}  // namespace sim
