/*
 * Runs the maintenance tool as one child process per request and turns the way that process ends
 * into one Result. The requests with a callback go through run(), which starts the process under a
 * time limit and posts the answer through the event loop. A property set on the process marks it
 * as answered, and running() counts by the same property. The clock command takes startDetached()
 * instead, which reports only whether the process started.
 */
#include "system/MaintenanceTool.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "core/Log.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs {

namespace {

// Marks a process whose request has been answered.
constexpr char kAnswered[] = "ecsAnswered";

}  // namespace

MaintenanceTool::MaintenanceTool(QObject* parent) : QObject(parent) {}

MaintenanceTool::~MaintenanceTool()
{
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Disconnected before the waits below: they can make the process report its end, and that
        // would post an answer from an object being destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            // Through sudo the tool hears only a signal sudo can pass on.
            process->terminate();
            // This blocks the calling thread, for up to two seconds per process: one after the
            // request to stop and one after the kill.
            if (!process->waitForFinished(1000)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
    }
}

QStringList MaintenanceTool::argumentsFor(const QString& command, const QStringList& arguments) const
{
    // No shell takes part, so a rule containing spaces stays one argument: the list is the tool,
    // "ufw_command" and the rule, three entries.
    return QStringList{SystemPaths::current().maintenanceTool, command} + arguments;
}

void MaintenanceTool::ufwCommand(const QString& rule, Done done)
{
    run(QStringLiteral("ufw_command"), {rule}, std::move(done));
}

void MaintenanceTool::checkUpdates(Done done)
{
    run(QStringLiteral("check_updates"), {}, std::move(done));
}

void MaintenanceTool::timezoneSet(const QString& zone, Done done)
{
    run(QStringLiteral("timezone_set"), {zone}, std::move(done));
}

bool MaintenanceTool::timeSet(const QDateTime& utc, int offsetMinutes)
{
    return startDetached(QStringLiteral("time_set"),
                         {utc.toUTC().toString(QStringLiteral("dd-MM-yyyy_hh.mm.ss")), QString::number(offsetMinutes)});
}

void MaintenanceTool::run(const QString& command, const QStringList& arguments, Done done)
{
    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments(argumentsFor(command, arguments));
    process->setStandardInputFile(QProcess::nullDevice());
    // Nobody reads the output: a pipe would fill up and stall the tool.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);

    // One answer per request, whichever comes first; never from inside this call.
    auto answer = [this, process, limit, done](Result result) {
        // The lambda is copied into two connections, so the mark has to live on the process, which
        // the copies share.
        if (process->property(kAnswered).toBool())
            return;
        process->setProperty(kAnswered, true);
        limit->stop();
        process->deleteLater();
        postTo(this, [done, result] {
            if (done)
                done(result);
        });
    };
    connect(process, &QProcess::errorOccurred, this, [process, command, answer](QProcess::ProcessError error) {
        // A crash is followed by finished(), which answers with the exit status. A failed start
        // has no finished() after it, so it is answered here, with the defaults of Result.
        if (error != QProcess::FailedToStart)
            return;
        LOG_E << "maintenance tool " << command << " failed to start: " << process->errorString();
        answer({});
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [process, answer](int exitCode, QProcess::ExitStatus status) {
                answer({true, process->property("ecsTimedOut").toBool(), exitCode, status});
            });
    connect(limit, &QTimer::timeout, this, [this, process, command, limit] {
        if (process->state() == QProcess::NotRunning)
            return;
        // Second expiry of the same timer. With the default limits the tool is asked to stop after
        // 30000 ms and killed at 35000 ms.
        if (process->property("ecsTimedOut").toBool()) {
            LOG_E << "maintenance tool " << command << " did not stop, killed";
            process->kill();
            return;
        }
        LOG_E << "maintenance tool " << command << " still running after " << m_timeLimitMs << " ms, stopped";
        process->setProperty("ecsTimedOut", true);
        // Killing sudo would leave the tool running, and a firewall change could still land
        // after the request was answered: the tool is stopped first, and the answer waits.
        process->terminate();
        limit->start(m_stopGraceMs);
    });
    // Started before the process, because a failed start may be reported inside start() and its
    // answer must find a timer to stop.
    limit->start(m_timeLimitMs);
    process->start();
}

bool MaintenanceTool::startDetached(const QString& command, const QStringList& arguments)
{
    if (QProcess::startDetached(m_program, argumentsFor(command, arguments)))
        return true;
    LOG_E << "maintenance tool " << command << " failed to start";
    return false;
}

int MaintenanceTool::running() const
{
    int count = 0;
    // An answered process remains a child until its deferred deletion, so counting the children
    // alone would give too many.
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly))
        count += process->property(kAnswered).toBool() ? 0 : 1;
    return count;
}

}  // namespace korvel::ecs
