#include "FakeLogBook.h"

#include <algorithm>

namespace sim {

namespace {

// Records with from <= time <= to in ascending time; with an interval above 1 only the
// first record of each interval-long bucket.
template<class Record>
std::vector<Record> window(std::vector<Record> all, int64_t from, int64_t to, int64_t interval)
{
    std::stable_sort(all.begin(), all.end(),
                     [](const Record& a, const Record& b) { return a.time < b.time; });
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

}  // namespace

void FakeLogBook::note(const char* call)
{
    m_calls.emplace_back(call);
}

bool FakeLogBook::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("isOpen");
    return m_open;
}

bool FakeLogBook::addOperationalMark(const LogRecordOperationalMark&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("addOperationalMark");
    return false;
}

bool FakeLogBook::writeManualObservation(const LogRecordManualObservation&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeManualObservation");
    return false;
}

bool FakeLogBook::writeSettingsActual(std::unique_ptr<LogRecordSettingsActual> record,
                                      uint64_t& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeSettingsActual");
    if (record) {
        record->id = m_nextId++;
        out = record->id;
        m_actual.push_back(std::move(record));
    }
    return m_writeResult;
}

bool FakeLogBook::writeSettingsChanged(std::unique_ptr<LogRecordSettingsChanged> record,
                                       uint64_t& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeSettingsChanged");
    if (record) {
        record->id = m_nextId++;
        out = record->id;
        m_changed.push_back(std::move(record));
    }
    return m_writeResult;
}

bool FakeLogBook::writeEncRecord(const LogRecordEnc&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("writeEncRecord");
    return false;
}

bool FakeLogBook::addEncInstall(const LogRecordEncInstall&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("addEncInstall");
    return false;
}

bool FakeLogBook::getTrack(int64_t, int64_t, int64_t, int, std::vector<LogRecordTrack>&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getTrack");
    return false;
}

bool FakeLogBook::getAlarms(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                            std::vector<LogRecordAlarm>& records, uint64_t&)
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
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getEnc");
    return false;
}

bool FakeLogBook::getObservations(int64_t, int64_t, int64_t, int,
                                  std::vector<LogRecordManualObservation>&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getObservations");
    return false;
}

bool FakeLogBook::getRawSensorData(int64_t, int64_t, int64_t, int,
                                   std::vector<LogRecordRawSensorData>&, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getRawSensorData");
    return false;
}

bool FakeLogBook::getEncInstall(int64_t, int64_t, int64_t, int, std::vector<LogRecordEncInstall>&,
                                uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getEncInstall");
    return false;
}

bool FakeLogBook::updateOperationalMark(int64_t, int32_t, uint32_t, std::optional<std::string>,
                                        std::optional<std::string>, uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("updateOperationalMark");
    return false;
}

bool FakeLogBook::getOperationalMarks(int64_t, int64_t, std::vector<LogRecordOperationalMark>&,
                                      uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getOperationalMarks");
    return false;
}

bool FakeLogBook::getOperationalMark(uint32_t, LogRecordOperationalMark&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getOperationalMark");
    return false;
}

bool FakeLogBook::addAisTextMessage(const LogRecordAisTextMessage&, std::string&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("addAisTextMessage");
    return false;
}

bool FakeLogBook::getAisTextMessages(uint64_t, uint64_t, int, std::vector<LogRecordAisTextMessage>&,
                                     uint64_t&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("getAisTextMessages");
    return false;
}

void FakeLogBook::setAisTextMessageStatus(const std::string&, uint8_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessageStatus");
}

void FakeLogBook::setAisTextMessageTime(const std::string&, uint64_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessageTime");
}

void FakeLogBook::setAisTextMessagePinned(const std::string&, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessagePinned");
}

void FakeLogBook::setAisTextMessageSourceName(const std::string&, const std::string&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessageSourceName");
}

void FakeLogBook::setAisTextMessageDestinationName(const std::string&, const std::string&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessageDestinationName");
}

void FakeLogBook::setAisTextMessageRead(const std::string&, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("setAisTextMessageRead");
}

void FakeLogBook::deleteAisTextMessage(const std::string&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    note("deleteAisTextMessage");
}

bool FakeLogBook::exportRecords(const ExportHeader&, const std::list<ExportCriteria>&,
                                const std::list<ExportFormat>&, const std::string&, int* status)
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

void FakeLogBook::writeAlarm(const LogRecordAlarm& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alarms.push_back(record);
    m_alarms.back().id = m_nextId++;
}

std::vector<LogRecordSettingsActual> FakeLogBook::settingsActual() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LogRecordSettingsActual> out;
    for (const auto& record : m_actual)
        out.push_back(*record);
    return out;
}

std::vector<LogRecordSettingsChanged> FakeLogBook::settingsChanged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LogRecordSettingsChanged> out;
    for (const auto& record : m_changed)
        out.push_back(*record);
    return out;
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

std::weak_ptr<ILogBook> FakeLogbookPlugin::getLogBook()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logBook;
}

std::shared_ptr<FakeLogBook> FakeLogbookPlugin::logBook() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logBook;
}

void FakeLogbookPlugin::dropLogBook()
{
    std::shared_ptr<FakeLogBook> gone;
    std::lock_guard<std::mutex> lock(m_mutex);
    gone.swap(m_logBook);
}

}  // namespace sim
