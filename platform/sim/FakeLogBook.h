#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Droppable.h"
#include "korvel/logbook/ILogbookPlugin.h"

namespace sim {

// The logbook stand-in: keeps the settings records it is given (it owns them whatever the
// configured result), the chart installation records, the ENC records of the cells under own
// ship and the alarm records the alert stand-in writes. Operations it does not model answer false; every call is journalled by name.
// LATER(logbook tables): the other records, in an embedded database.
class FakeLogBook : public ILogBook
{
public:
    bool isOpen() override;
    bool addOperationalMark(const LogRecordOperationalMark& record, uint64_t& out) override;
    bool writeManualObservation(const LogRecordManualObservation& record, uint64_t& out) override;
    bool writeSettingsActual(std::unique_ptr<LogRecordSettingsActual> record, uint64_t& out) override;
    bool writeSettingsChanged(std::unique_ptr<LogRecordSettingsChanged> record, uint64_t& out) override;
    bool writeEncRecord(const LogRecordEnc& record) override;
    bool addEncInstall(const LogRecordEncInstall& record, uint64_t& out) override;
    bool getTrack(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode, std::vector<LogRecordTrack>& records,
                  uint64_t& out) override;
    bool getAlarms(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode, std::vector<LogRecordAlarm>& records,
                   uint64_t& out) override;
    bool getSettings(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                     std::vector<LogRecordSettingsAll>& records, uint64_t& out) override;
    bool getEnc(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode, std::vector<LogRecordEnc>& records,
                uint64_t& out) override;
    bool getObservations(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                         std::vector<LogRecordManualObservation>& records, uint64_t& out) override;
    bool getRawSensorData(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                          std::vector<LogRecordRawSensorData>& records, uint64_t& out) override;
    bool getEncInstall(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                       std::vector<LogRecordEncInstall>& records, uint64_t& out) override;
    bool updateOperationalMark(int64_t timeMs, int32_t stdUtcOffsetMin, uint32_t number,
                               std::optional<std::string> name, std::optional<std::string> description,
                               uint64_t& id) override;
    bool getOperationalMarks(int64_t fromMs, int64_t toMs, std::vector<LogRecordOperationalMark>& records,
                             uint64_t& out) override;
    bool getOperationalMark(uint32_t number, LogRecordOperationalMark& record) override;
    bool addAisTextMessage(const LogRecordAisTextMessage& record, std::string& id) override;
    bool getAisTextMessages(uint64_t from, uint64_t to, int mode, std::vector<LogRecordAisTextMessage>& records,
                            uint64_t& count) override;
    void setAisTextMessageStatus(const std::string& id, uint8_t status) override;
    void setAisTextMessageTime(const std::string& id, uint64_t timeMs) override;
    void setAisTextMessagePinned(const std::string& id, bool pinned) override;
    void setAisTextMessageSourceName(const std::string& id, const std::string& name) override;
    void setAisTextMessageDestinationName(const std::string& id, const std::string& name) override;
    void setAisTextMessageRead(const std::string& id, bool read) override;
    void deleteAisTextMessage(const std::string& id) override;
    bool exportRecords(const ExportHeader& header, const std::list<ExportCriteria>& criteria,
                       const std::list<ExportFormat>& formats, const std::string& dirUtf8, int* status) override;

    // Test controls and inspection.
    void setOpen(bool open);
    void setWriteResult(bool result);  // answer of the two settings writes
    // Answer of addEncInstall; a refused record is not kept.
    void setEncInstallResult(bool result);
    std::vector<LogRecordEncInstall> encInstalls() const;
    // Answer of writeEncRecord while open; a refused record is not kept.
    void setEncWriteResult(bool result);
    std::vector<LogRecordEnc> encRecords() const;
    void writeAlarm(const LogRecordAlarm& record);
    std::vector<LogRecordSettingsActual> settingsActual() const;
    std::vector<LogRecordSettingsChanged> settingsChanged() const;
    std::vector<LogRecordAlarm> alarms() const;
    std::vector<std::string> calls() const;

private:
    void note(const char* call);  // the caller holds m_mutex
    bool unmodelled(const char* call);  // journalled, answers false

    mutable std::mutex m_mutex;
    bool m_open = true;
    bool m_writeResult = true;
    uint64_t m_nextId = 1;
    std::vector<std::unique_ptr<LogRecordSettingsActual>> m_actual;
    std::vector<std::unique_ptr<LogRecordSettingsChanged>> m_changed;
    std::vector<LogRecordAlarm> m_alarms;
    bool m_encInstallResult = true;
    std::vector<LogRecordEncInstall> m_encInstalls;
    bool m_encWriteResult = true;
    std::vector<LogRecordEnc> m_encRecords;
    std::vector<std::string> m_calls;
};

class FakeLogbookPlugin : public ILogbookPlugin
{
public:
    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<ILogBook> getLogBook() override { return m_logBook.get(); }

    std::shared_ptr<FakeLogBook> logBook() const { return m_logBook.get(); }
    // The logbook disappears: references handed out expire.
    void dropLogBook() { m_logBook.drop(); }

private:
    Droppable<FakeLogBook> m_logBook;
};

}  // namespace sim
