#pragma once
// The platform's maintenance tool makes the system changes that need root rights (firewall rules,
// the update check, the time zone, the clock). It is started as "sudo <tool> <command>
// <arguments…>", one process per request, each argument as it is, and nothing is written to it.
// Main thread; the tool's output goes to the module's own output.
#include <QObject>
#include <QProcess>

#include <functional>

class QDateTime;

namespace korvel::ecs {

class MaintenanceTool : public QObject
{
    Q_OBJECT
public:
    // How one request ended.
    struct Result
    {
        bool started = false;
        // Still running at the time limit, and killed.
        bool timedOut = false;
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;

        // The tool started, ended by itself in time and answered 0.
        bool succeeded() const { return started && !timedOut && exitStatus == QProcess::NormalExit && exitCode == 0; }
    };
    // Called once per request, on the main thread, never inside the call that made the request.
    using Done = std::function<void(const Result&)>;

    static constexpr int kTimeLimitMs = 30000;
    // After the time limit the request is asked to stop (SIGTERM, which sudo hands on to the
    // tool behind it, as it cannot hand on SIGKILL); it is killed when still there after this.
    static constexpr int kStopGraceMs = 5000;

    explicit MaintenanceTool(QObject* parent = nullptr);
    // Ends the requests still running; their `Done` is not called.
    ~MaintenanceTool() override;

    // The program that runs the tool ("sudo") and the time limit; tests change them.
    void setProgram(const QString& program) { m_program = program; }
    QString program() const { return m_program; }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    void setStopGrace(int ms) { m_stopGraceMs = ms; }

    // "allow|deny from <ip> proto tcp|udp to any port <port>", one argument.
    void ufwCommand(const QString& rule, Done done);
    void checkUpdates(Done done);
    // A zone identifier as QTimeZone lists it ("Europe/Oslo").
    void timezoneSet(const QString& zone, Done done);
    // Sets the clock (detached): the UTC time and the local offset in minutes. Whether it started.
    bool timeSet(const QDateTime& utc, int offsetMinutes);

    void run(const QString& command, const QStringList& arguments, Done done);
    bool startDetached(const QString& command, const QStringList& arguments);
    // Requests still running.
    int running() const;

private:
    QStringList argumentsFor(const QString& command, const QStringList& arguments) const;

    QString m_program = QStringLiteral("sudo");
    int m_timeLimitMs = kTimeLimitMs;
    int m_stopGraceMs = kStopGraceMs;
};

}  // namespace korvel::ecs
