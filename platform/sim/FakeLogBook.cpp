#include "FakeLogBook.h"

#include <algorithm>

namespace sim {

namespace {

// Records with from <= time <= to in ascending time; with an interval above 1 only the
// first record of each interval-long bucket.
template<class Record> std::vector<Record> window(std::vector<Record> all, int64_t from, int64_t to, int64_t interval)
{
    std::stable_sort(all.begin(), all.end(), [](const Record& a, const Record& b) { return a.time < b.time; });
    std::vector<Record> out;
    bool first = true;
    int64_t lastBucket = 0;
    for (auto& record : all) {
        if (record.time < from || record.time > to)
            continue;
        if (interval > 1) {
            const int64_t bucket = (record.time - from) / interval;
            if (!first && bucket == lastBucket)
                continue;
            lastBucket = bucket;
        }
        first = false;
        out.push_back(std::move(record));
    }
    return out;
}

// Takes the record (whatever the answer) and numbers it.
template<class Record>
void keep(std::vector<std::unique_ptr<Record>>& kept, std::unique_ptr<Record> record, uint64_t& nextId, uint64_t& out)
{
    if (!record)
        return;
    record->id = nextId++;
    out = record->id;
    kept.push_back(std::move(record));
}

template<class Record> std::vector<Record> copies(const std::vector<std::unique_ptr<Record>>& kept)
{
    std::vector<Record> out;
    for (const auto& record : kept)
        out.push_back(*record);
    return out;
}

}  // namespace

void FakeLogBook::note(const char* call)
{
    m_calls.emplace_back(call);
}

bool FakeLogBook::unmodelled(const char* call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note(call);
    return false;
}

bool FakeLogBook::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("isOpen");
    return m_open;
}

bool FakeLogBook::addOperationalMark(const LogRecordOperationalMark&, uint64_t&)
{
    return unmodelled("addOperationalMark");
}

bool FakeLogBook::writeManualObservation(const LogRecordManualObservation&, uint64_t&)
{
    return unmodelled("writeManualObservation");
}

bool FakeLogBook::writeSettingsActual(std::unique_ptr<LogRecordSettingsActual> record, uint64_t& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeSettingsActual");
    keep(m_actual, std::move(record), m_nextId, out);
    return m_writeResult;
}

bool FakeLogBook::writeSettingsChanged(std::unique_ptr<LogRecordSettingsChanged> record, uint64_t& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeSettingsChanged");
    keep(m_changed, std::move(record), m_nextId, out);
    return m_writeResult;
}

bool FakeLogBook::writeEncRecord(const LogRecordEnc& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeEncRecord");
    if (!m_open || !m_encWriteResult)
        return false;
    m_encRecords.push_back(record);
    m_encRecords.back().id = m_nextId++;
    return true;
}

void FakeLogBook::setEncWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encWriteResult = result;
}

std::vector<LogRecordEnc> FakeLogBook::encRecords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_encRecords;
}

bool FakeLogBook::addEncInstall(const LogRecordEncInstall& record, uint64_t& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("addEncInstall");
    if (!m_encInstallResult)
        return false;
    m_encInstalls.push_back(record);
    m_encInstalls.back().id = m_nextId++;
    out = m_encInstalls.back().id;
    return true;
}

bool FakeLogBook::getTrack(int64_t, int64_t, int64_t, int, std::vector<LogRecordTrack>&, uint64_t&)
{
    return unmodelled("getTrack");
}

bool FakeLogBook::getAlarms(int64_t fromMs, int64_t toMs, int64_t intervalMs, int, std::vector<LogRecordAlarm>& records,
                            uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getAlarms");
    if (!m_open)
        return false;
    records = window(m_alarms, fromMs, toMs, intervalMs);
    return true;
}

bool FakeLogBook::getSettings(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                              std::vector<LogRecordSettingsAll>& records, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getSettings");
    if (!m_open)
        return false;
    std::vector<LogRecordSettingsAll> all;
    const auto add = [&all](const LogRecordSettings& record) {
        LogRecordSettingsAll copy;
        static_cast<LogRecordSettings&>(copy) = record;
        all.push_back(std::move(copy));
    };
    for (const auto& record : m_actual)
        add(*record);
    for (const auto& record : m_changed)
        add(*record);
    records = window(std::move(all), fromMs, toMs, intervalMs);
    return true;
}

bool FakeLogBook::getEnc(int64_t, int64_t, int64_t, int, std::vector<LogRecordEnc>&, uint64_t&)
{
    return unmodelled("getEnc");
}

bool FakeLogBook::getObservations(int64_t, int64_t, int64_t, int, std::vector<LogRecordManualObservation>&, uint64_t&)
{
    return unmodelled("getObservations");
}

bool FakeLogBook::getRawSensorData(int64_t, int64_t, int64_t, int, std::vector<LogRecordRawSensorData>&, uint64_t&)
{
    return unmodelled("getRawSensorData");
}

bool FakeLogBook::getEncInstall(int64_t, int64_t, int64_t, int, std::vector<LogRecordEncInstall>&, uint64_t&)
{
    return unmodelled("getEncInstall");
}

bool FakeLogBook::updateOperationalMark(int64_t, int32_t, uint32_t, std::optional<std::string>,
                                        std::optional<std::string>, uint64_t&)
{
    return unmodelled("updateOperationalMark");
}

bool FakeLogBook::getOperationalMarks(int64_t, int64_t, std::vector<LogRecordOperationalMark>&, uint64_t&)
{
    return unmodelled("getOperationalMarks");
}

bool FakeLogBook::getOperationalMark(uint32_t, LogRecordOperationalMark&)
{
    return unmodelled("getOperationalMark");
}

bool FakeLogBook::addAisTextMessage(const LogRecordAisTextMessage&, std::string&)
{
    return unmodelled("addAisTextMessage");
}

bool FakeLogBook::getAisTextMessages(uint64_t, uint64_t, int, std::vector<LogRecordAisTextMessage>&, uint64_t&)
{
    return unmodelled("getAisTextMessages");
}

void FakeLogBook::setAisTextMessageStatus(const std::string&, uint8_t)
{
    unmodelled("setAisTextMessageStatus");
}

void FakeLogBook::setAisTextMessageTime(const std::string&, uint64_t)
{
    unmodelled("setAisTextMessageTime");
}

void FakeLogBook::setAisTextMessagePinned(const std::string&, bool)
{
    unmodelled("setAisTextMessagePinned");
}

void FakeLogBook::setAisTextMessageSourceName(const std::string&, const std::string&)
{
    unmodelled("setAisTextMessageSourceName");
}

void FakeLogBook::setAisTextMessageDestinationName(const std::string&, const std::string&)
{
    unmodelled("setAisTextMessageDestinationName");
}

void FakeLogBook::setAisTextMessageRead(const std::string&, bool)
{
    unmodelled("setAisTextMessageRead");
}

void FakeLogBook::deleteAisTextMessage(const std::string&)
{
    unmodelled("deleteAisTextMessage");
}

bool FakeLogBook::exportRecords(const ExportHeader&, const std::list<ExportCriteria>&, const std::list<ExportFormat>&,
                                const std::string&, int* status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("exportRecords");
    if (status)
        *status = ExportFileSystemError;
    return false;
}

void FakeLogBook::setOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = open;
}

void FakeLogBook::setWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeResult = result;
}

void FakeLogBook::setEncInstallResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encInstallResult = result;
}

std::vector<LogRecordEncInstall> FakeLogBook::encInstalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_encInstalls;
}

void FakeLogBook::writeAlarm(const LogRecordAlarm& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alarms.push_back(record);
    m_alarms.back().id = m_nextId++;
}

std::vector<LogRecordSettingsActual> FakeLogBook::settingsActual() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return copies(m_actual);
}

std::vector<LogRecordSettingsChanged> FakeLogBook::settingsChanged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return copies(m_changed);
}

std::vector<LogRecordAlarm> FakeLogBook::alarms() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alarms;
}

std::vector<std::string> FakeLogBook::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

InterfaceInfo FakeLogbookPlugin::interfaceInfo() const
{
    return {"1", korvel::ids::kLogbook, "ILogbookPlugin", "v0.0.1", "Logbook shared interface", {}};
}

}  // namespace sim
