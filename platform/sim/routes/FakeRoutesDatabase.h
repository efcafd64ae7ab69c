#pragma once
// The host's routes database, kept in an SQLite file through Qt SQL. One transaction per
// operation; routes listed in the order they were stored. Any thread may call: every
// operation runs on one thread of the database's own, the only one that touches the connection.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "korvel/logger/ILogger.h"
#include "korvel/routes/IRoutes.h"

namespace sim {

class TaskThread;

class FakeRoutesDatabase : public IRoutesDatabase
{
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    // The database file (made on first use, with its directory); empty: "routes.sqlite" in a
    // temporary directory of the database's own. A file that is no database, or fails SQLite's
    // quick check, is kept aside and an empty database starts in its place.
    explicit FakeRoutesDatabase(const QString& path = {});
    ~FakeRoutesDatabase() override;

    // The names of the routes stored in the file, read through SQLite without changing it (no
    // Qt SQL: a program's options are checked before any application object exists). Empty for a
    // file not there; nothing when the file cannot be read now (locked, damaged, no database).
    static std::optional<QStringList> storedNames(const QString& path);

    bool listRouteUids(std::vector<std::wstring>& uids) override;
    // Refuses a uid already stored unless duplicates are allowed.
    bool insertRoute(const Route& route) override;
    // The first route stored under the uid.
    bool readRoute(const std::wstring& uid, Route& route) override;
    bool eraseRoute(const std::wstring& uid) override;
    bool writeRouteStatus(const std::wstring& uid, int status) override;
    bool resetAllRouteStatuses() override;
    // Keeps the stored route's place in the list.
    bool replaceRoute(const Route& route) override;

    QString path() const;
    // Failures and the file kept aside are logged there (else to Qt's warning output).
    void setLogger(std::weak_ptr<korvel::logger::ILogger> logger);
    // The text of the last refusal.
    QString lastError() const;
    // Operation names in call order.
    std::vector<std::string> calls() const;

    // Test controls.
    void setAllowDuplicateUids(bool allow);
    // The operation answers false and touches nothing: from now on, or the next `times` calls.
    void setFailing(const std::string& operation, bool failing);
    void failNext(const std::string& operation, int times = 1);
    // The next insert or replace fails after that many of its statements and is rolled back.
    void failNextInsertAfterStatements(int statements);
    // Called between the statements of each write from now on, on the database's thread (a
    // test holds a writer there to kill it mid-transaction); empty: none.
    void setStatementHook(std::function<void()> hook);
    // How long an operation waits for a lock another connection holds.
    void setBusyTimeout(int milliseconds);
    // No room for one page more, as on a full disk.
    void setFull(bool full);
    // Writes are refused, as for a read-only file.
    void setReadOnly(bool readOnly);

private:
    struct Connection;

    // Runs the operation on the database's thread with the connection open; false with
    // lastError set when it cannot be opened or the operation fails.
    bool run(const char* operation, const std::function<bool(Connection&, QString&)>& task);
    // One route written in one transaction with the armed statement failure; `write` gets the id
    // of the stored route of its uid (0: none).
    bool writeRoute(const char* operation, const Route& route,
                    const std::function<bool(Connection&, qint64, QString&)>& write);
    bool onConnection(const std::function<bool(Connection&, QString&)>& task, QString& error);
    bool refuse(const char* operation, const QString& why);
    void log(korvel::logger::LogSeverity severity, const QString& text) const;

    mutable std::mutex m_mutex;
    QString m_path;
    std::weak_ptr<korvel::logger::ILogger> m_logger;
    QString m_lastError;
    std::vector<std::string> m_calls;
    std::map<std::string, int> m_failing;  // calls still to fail, -1 every one
    bool m_allowDuplicates = false;
    int m_insertFailsAfter = -1;
    std::unique_ptr<TaskThread> m_worker;
    std::unique_ptr<Connection> m_connection;  // used on the worker only
};

}  // namespace sim
