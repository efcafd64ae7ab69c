/*
 * Gives access to the electronic logbook: the plug-in hands out a weak reference to an ILogBook,
 * and the records of LogRecords.h pass through it in both directions. Writers take one record,
 * readers fill a vector for a time range, and the bool result tells of success apart from the
 * data. Operational marks are later addressed by number and AIS messages by a string id, so
 * callers have to keep these keys to change an entry.
 */
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvel/IBaseInterface.h"
#include "korvel/logbook/LogRecords.h"

// The electronic logbook store. `out` arguments are outputs the module never reads.
// Queries return the records with from <= time <= to, thinned to the interval (0 = all),
// in ascending time.
class ILogBook
{
public:
    virtual ~ILogBook() = default;
    virtual bool isOpen() = 0;
    // The logbook assigns the mark's number.
    virtual bool addOperationalMark(const LogRecordOperationalMark& record, uint64_t& out) = 0;
    virtual bool writeManualObservation(const LogRecordManualObservation& record, uint64_t& out) = 0;
    // The logbook takes the record in every case.
    virtual bool writeSettingsActual(std::unique_ptr<LogRecordSettingsActual> record, uint64_t& out) = 0;
    // The caller gives up ownership with std::move and must not touch the record afterwards, so
    // copy out beforehand what is still needed.
    virtual bool writeSettingsChanged(std::unique_ptr<LogRecordSettingsChanged> record, uint64_t& out) = 0;
    virtual bool writeEncRecord(const LogRecordEnc& record) = 0;
    virtual bool addEncInstall(const LogRecordEncInstall& record, uint64_t& out) = 0;
    // The interval is in milliseconds: 60000 over one hour asks for about 60 records, however
    // densely the track was stored.
    virtual bool getTrack(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                          std::vector<LogRecordTrack>& records, uint64_t& out) = 0;
    virtual bool getAlarms(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                           std::vector<LogRecordAlarm>& records, uint64_t& out) = 0;
    // Returns the common settings type, in which fields the record doesn't carry are empty; check
    // each optional before reading it.
    virtual bool getSettings(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                             std::vector<LogRecordSettingsAll>& records, uint64_t& out) = 0;
    virtual bool getEnc(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode, std::vector<LogRecordEnc>& records,
                        uint64_t& out) = 0;
    virtual bool getObservations(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                                 std::vector<LogRecordManualObservation>& records, uint64_t& out) = 0;
    virtual bool getRawSensorData(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                                  std::vector<LogRecordRawSensorData>& records, uint64_t& out) = 0;
    virtual bool getEncInstall(int64_t fromMs, int64_t toMs, int64_t intervalMs, int mode,
                               std::vector<LogRecordEncInstall>& records, uint64_t& out) = 0;
    // An empty optional differs from an empty string, so a caller can tell "no value given" from
    // "blank text".
    virtual bool updateOperationalMark(int64_t timeMs, int32_t stdUtcOffsetMin, uint32_t number,
                                       std::optional<std::string> name, std::optional<std::string> description,
                                       uint64_t& id) = 0;
    // Takes no interval, so marks aren't thinned as the other time queries are.
    virtual bool getOperationalMarks(int64_t fromMs, int64_t toMs, std::vector<LogRecordOperationalMark>& records,
                                     uint64_t& out) = 0;
    virtual bool getOperationalMark(uint32_t number, LogRecordOperationalMark& record) = 0;
    // The id comes back as text, unlike the numeric ids of the other writers, and is the key the
    // setters and the delete call below expect.
    virtual bool addAisTextMessage(const LogRecordAisTextMessage& record, std::string& id) = 0;
    virtual bool getAisTextMessages(uint64_t from, uint64_t to, int mode, std::vector<LogRecordAisTextMessage>& records,
                                    uint64_t& count) = 0;
    // This and the following setters return nothing, so a caller gets no sign of failure from
    // them.
    virtual void setAisTextMessageStatus(const std::string& id, uint8_t status) = 0;
    virtual void setAisTextMessageTime(const std::string& id, uint64_t timeMs) = 0;
    virtual void setAisTextMessagePinned(const std::string& id, bool pinned) = 0;
    virtual void setAisTextMessageSourceName(const std::string& id, const std::string& name) = 0;
    virtual void setAisTextMessageDestinationName(const std::string& id, const std::string& name) = 0;
    virtual void setAisTextMessageRead(const std::string& id, bool read) = 0;
    virtual void deleteAisTextMessage(const std::string& id) = 0;
    // `status` receives 0 or an ExportError.
    virtual bool exportRecords(const ExportHeader& header, const std::list<ExportCriteria>& criteria,
                               const std::list<ExportFormat>& formats, const std::string& dirUtf8, int* status) = 0;
};

class ILogbookPlugin : public ISharedInterface
{
public:
    // Lock the reference for each use and check the result, since the logbook may be gone by then.
    virtual std::weak_ptr<ILogBook> getLogBook() = 0;
};
