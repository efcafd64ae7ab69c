#pragma once
// The host logbook stand-in: every record kind in its table of one SQLite file (Qt SQL), the
// way a host logbook keeps them across runs. Any thread may call, several at once: the calls
// reach the database on one thread of the logbook's own; gates and delays hold a caller on its
// own thread before that, so that other callers go on. Every call is journalled with its
// arguments and calling thread.
#include <chrono>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QString>

#include "../engine/Gate.h"
#include "Droppable.h"
#include "core/utils/AtomicWriter.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "korvel/logger/ILogger.h"

namespace sim {

class TaskThread;

namespace logbook {
template<class R> struct Table;
}

class FakeLogBook : public ILogBook
{
public:
    static constexpr int kSchemaVersion = 1;

    struct Call
    {
        std::string operation;
        std::string arguments;
        std::thread::id thread;
    };

    // The database file (made with its directory on first use); empty: "logbook.sqlite" in a
    // temporary directory of its own. A file that is no database, or another program's, is
    // kept aside as "<name>.broken-<UTC time>" and a fresh one starts; one that cannot be opened
    // now (a full disk) stays as it is, and every use tries again.
    explicit FakeLogBook(const QString& path = {});
    ~FakeLogBook() override;

    // False while closed, or while the last use found the database unavailable.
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
    // Writes into `dirUtf8` (made, one level; its parent must exist): per text format one CSV
    // file per criterion and a header file, per database format one SQLite file.
    bool exportRecords(const ExportHeader& header, const std::list<ExportCriteria>& criteria,
                       const std::list<ExportFormat>& formats, const std::string& dirUtf8, int* status) override;

    QString path() const;
    // The stand-in's own lines (a file kept aside, database errors); else Qt's warning output.
    void setLogger(std::weak_ptr<korvel::logger::ILogger> logger);

    // Test controls. A closed logbook answers false to every query and write, filling nothing.
    void setOpen(bool open);
    void setWriteResult(bool result);  // answer of the two settings writes (kept either way)
    void setEncInstallResult(bool result);  // answer of addEncInstall; a refused record is not kept
    void setEncWriteResult(bool result);  // answer of writeEncRecord; a refused record is not kept
    // Answer of writeManualObservation; a refused record is not kept.
    void setObservationWriteResult(bool result);
    void setMarkWriteResult(bool result);  // answer of addOperationalMark; a refused mark is not kept
    // An alarm record of the alert manager, written where the ship was last (-999 before the
    // first position).
    void writeAlarm(const LogRecordAlarm& record);
    // The own-ship position the recorder saw last.
    void setShipPosition(double lat, double lon);
    // Queries deliver newest first (a host may): the module must not rely on the order.
    void setNewestFirst(bool newestFirst);
    // The next call of the query fills at most `records` records, then answers false.
    void failAfter(const std::string& operation, size_t records);
    // The next call of `operation` waits at the returned gate, on the caller's thread.
    std::shared_ptr<Gate> hold(const std::string& operation);
    // Every call of `operation` takes this much longer (on the caller's thread).
    void setDelay(const std::string& operation, std::chrono::milliseconds delay);
    // Export files go through this writer: tests inject its faults.
    korvel::ecs::AtomicWriter& writer() { return m_writer; }
    // Bulk seeding, one transaction per call; the records' ids are given anew.
    bool seed(const std::vector<LogRecordTrack>& records);
    bool seed(const std::vector<LogRecordAlarm>& records);
    bool seed(const std::vector<LogRecordOperationalMark>& records);
    bool seed(const std::vector<LogRecordEnc>& records);
    bool seed(const std::vector<LogRecordManualObservation>& records);
    bool seed(const std::vector<LogRecordRawSensorData>& records);

    // Inspection.
    std::vector<LogRecordEncInstall> encInstalls() const;
    std::vector<LogRecordEnc> encRecords() const;
    std::vector<LogRecordSettingsActual> settingsActual() const;
    std::vector<LogRecordSettingsChanged> settingsChanged() const;
    std::vector<LogRecordAlarm> alarms() const;
    // AIS text messages (kept in memory, not in the file): answers of add and read-all while
    // open (a refused add keeps nothing), the records in the order added, and `count` stored
    // messages one second apart from `firstTimeMs` (for the benchmark).
    void setAisTextAddResult(bool result);
    void setAisTextReadResult(bool result);
    std::vector<LogRecordAisTextMessage> aisTextMessages() const;
    void seedAisTextMessages(size_t count, uint64_t firstTimeMs = 1700000000000);
    // How many records a kind's table holds (LogRecordType), -1 when it has none.
    int64_t count(int kind) const;
    std::vector<std::string> calls() const;  // operation names in call order
    std::vector<Call> journal() const;

private:
    struct Connection;

    // Journals the call, then holds it at its gate or delay; false when the logbook is closed.
    bool enter(const char* operation, std::string arguments);
    // Runs the task on the database's thread with the connection open; false when it fails.
    bool onDatabase(const char* operation, const std::function<bool(Connection&, QString&)>& task) const;
    // The records a failing query may still fill (SIZE_MAX: it does not fail).
    size_t failLimit(const char* operation);
    template<class R, class Out>
    bool query(const char* operation, const logbook::Table<R>& table, int64_t from, int64_t to, int64_t interval,
               std::vector<Out>& records);
    template<class R>
    bool insertAll(const char* operation, const logbook::Table<R>& table, const std::vector<R>& records);
    // The two settings writes, each into its table.
    bool writeSettings(const char* operation, const logbook::Table<LogRecordSettings>& table,
                       const LogRecordSettings* record, uint64_t& out);
    // A table's records for inspection, in writing order.
    template<class Out, class R>
    std::vector<Out> everything(const char* operation, const logbook::Table<R>& table) const;
    void log(korvel::logger::LogSeverity severity, const QString& text) const;
    template<class Change> void changeAisText(const char* operation, const std::string& id, Change change);

    mutable std::mutex m_mutex;
    QString m_path;
    std::weak_ptr<korvel::logger::ILogger> m_logger;
    bool m_open = true;
    mutable bool m_unavailable = false;  // the last open of the database failed
    mutable std::set<std::string> m_failing;  // operations whose last call failed
    bool m_writeResult = true;
    bool m_encInstallResult = true;
    bool m_encWriteResult = true;
    bool m_observationWriteResult = true;
    bool m_markWriteResult = true;
    std::optional<std::pair<double, double>> m_shipPosition;
    bool m_newestFirst = false;
    std::map<std::string, size_t> m_failAfter;
    std::map<std::string, std::shared_ptr<Gate>> m_gates;
    std::map<std::string, std::chrono::milliseconds> m_delays;
    std::vector<Call> m_journal;
    // Exports go onto removable media.
    korvel::ecs::AtomicWriter m_writer{korvel::ecs::AtomicWriter::Links::Replace};
    std::unique_ptr<TaskThread> m_thread;
    std::unique_ptr<Connection> m_connection;  // used on m_thread only
    bool m_aisTextAddResult = true;
    bool m_aisTextReadResult = true;
    uint64_t m_nextAisTextId = 1;
    std::vector<LogRecordAisTextMessage> m_aisTexts;
};

class FakeLogbookPlugin : public ILogbookPlugin
{
public:
    // A logbook in a temporary file, or the one given (the demo host's, kept across runs).
    explicit FakeLogbookPlugin(std::shared_ptr<FakeLogBook> logBook = std::make_shared<FakeLogBook>())
        : m_logBook(std::move(logBook))
    {
    }

    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<ILogBook> getLogBook() override { return m_logBook.get(); }

    std::shared_ptr<FakeLogBook> logBook() const { return m_logBook.get(); }
    // The logbook disappears: references handed out expire.
    void dropLogBook() { m_logBook.drop(); }

private:
    Droppable<FakeLogBook> m_logBook;
};

}  // namespace sim
