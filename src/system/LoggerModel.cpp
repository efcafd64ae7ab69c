/*
 * Connects a settings page to the host's logger and exports the journal as an archive. Live lines
 * go from the host logger to its child GuiLogger on the logging thread, and from there out through
 * the model's newLogRecord signal. An export is checked and marked busy on the main thread, runs
 * two child processes in turn on a worker thread, and reports back through finishExport, which
 * clears the busy mark. The model owns the child logger, so its destructor first takes the child
 * from the host and then cuts the child's pointer to the model.
 */
#include "system/LoggerModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>

#include <array>
#include <exception>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemPaths.h"
#include "korvel/logger/ILoggerSettings.h"
#include "shell/SettingsModel.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kLowestSeverity = korvel::logger::Trace;
constexpr int kHighestSeverity = korvel::logger::Alert;

// Indexed directly by severity, so the order must follow the severity values from 0 to 6: 3 gives
// "W: ". Callers must check the range first.
const std::array<const char*, 7>& tracePrefixes()
{
    static const std::array<const char*, 7> prefixes{"T: ", "D: ", "I: ", "W: ", "E: ", "F: ", "A: "};
    return prefixes;
}

QString exportErrorNotice()
{
    return LoggerModel::tr("An error occured during logs exporting");
}

// What one export needs, taken on the main thread.
struct LogExport
{
    // Plain copies, so the worker thread reads neither the model's limits nor its clock while the
    // main thread may change them.
    QString media;
    QString logDir;
    QDateTime now;
    int timeLimitMs;
    int packLimitMs;
};

// Dumps the module's journal and packs it; the closing notice.
QString runLogExport(const LogExport& job)
{
    // A failure here is only logged; the export then stops at the journal step, whose output file
    // cannot be opened in a missing directory.
    if (!QDir().mkpath(job.logDir))
        LOG_E << "cannot make the log directory " << job.logDir;
    // journalctl's output made anew there: a dump it cannot write fails its start.
    const QString dump = QDir(job.logDir).filePath(QStringLiteral("syslog"));

    QProcess journal;
    journal.setProgram(QStringLiteral("journalctl"));
    journal.setArguments({"-t", LoggerModel::kJournalTag, "-n", "all", "--no-pager"});
    journal.setStandardInputFile(QProcess::nullDevice());
    journal.setStandardOutputFile(dump, QIODevice::Truncate);
    journal.start();
    // Starting and finishing are each given the full limit, so this step can take up to twice
    // timeLimitMs before it gives up.
    if (!journal.waitForStarted(job.timeLimitMs)) {
        LOG_E << "journalctl did not start: " << journal.errorString();
        return exportErrorNotice();
    }
    if (!journal.waitForFinished(job.timeLimitMs)) {
        LOG_E << "journalctl did not finish in " << job.timeLimitMs << " ms, stopped";
        journal.kill();
        // kill() only sends the signal; this gives the process up to a second to end before its
        // QProcess is destroyed.
        journal.waitForFinished(1000);
        return exportErrorNotice();
    }
    // A dump cut short by a crash is no export.
    if (journal.exitStatus() != QProcess::NormalExit) {
        LOG_E << "journalctl crashed";
        return exportErrorNotice();
    }

    // tar as a program with its arguments: the medium's name (its volume label) is one
    // argument whatever it holds. Entries are stored relative to "/", as tar names them.
    const QString archive = QDir(job.media).filePath(
        QStringLiteral("logs_") + job.now.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) + QStringLiteral(".tar.gz"));
    // Turns the absolute path into one relative to the "/" given with -C: "/var/log/app" becomes
    // "var/log/app". The whole log directory is packed, with the dump just written into it.
    QString logEntry = QDir::cleanPath(job.logDir);
    while (logEntry.startsWith('/'))
        logEntry.remove(0, 1);
    // tar would open a link the medium holds at the archive's name and write where it leads:
    // it writes a file of our own making beside, which then takes the name.
    QString error;
    const QString partial = AtomicWriter::createBeside(archive, error);
    if (partial.isEmpty()) {
        LOG_E << "exportSystemLog cannot write to " << job.media << ": " << error;
        return LoggerModel::tr("Errors occured during logs exporting");
    }
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    tar.setArguments({"-czvf", partial, "-C", "/", logEntry});
    tar.setStandardInputFile(QProcess::nullDevice());
    tar.setStandardOutputFile(QProcess::nullDevice());
    tar.start();
    // Stays -2 when tar does not start or runs out of time, becomes -1 when it crashes, and is
    // otherwise tar's own exit code.
    int result = -2;
    if (tar.waitForStarted(job.timeLimitMs)) {
        // A medium that stops answering holds tar for good.
        if (tar.waitForFinished(job.packLimitMs)) {
            result = tar.exitStatus() == QProcess::NormalExit ? tar.exitCode() : -1;
        } else {
            LOG_E << "tar did not finish in " << job.packLimitMs << " ms, stopped";
            tar.kill();
            tar.waitForFinished(1000);
        }
    }
    // The order of the two tests matters: the archive takes its final name only after tar has
    // returned 0, so a half-written one never appears under that name. In the other cases the
    // partial file is removed.
    if (result != 0 || !AtomicWriter::replace(partial, archive, error)) {
        LOG_E << "exportSystemLog failed res: " << result << " " << error;
        QFile::remove(partial);
        return LoggerModel::tr("Errors occured during logs exporting");
    }
    return LoggerModel::tr("Export logs succeeded");
}

}  // namespace

void GuiLogger::log(korvel::logger::LogSeverity severity, const std::string& text)
{
    {
        // Guards the threshold alone and is released before the line is handed on, so receivers of
        // the signal do not run under it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (severity < m_severity)
            return;
    }
    // Keeps the prefix lookup below inside its seven entries.
    if (severity < kLowestSeverity || severity > kHighestSeverity)
        return;
    const QString line = QString::fromLatin1(tracePrefixes()[severity]) + QString::fromStdString(text);
    // The lock spans both the null test and the emit; otherwise detach() could return between them
    // and the model be destroyed under the call.
    std::lock_guard<std::recursive_mutex> lock(m_modelMutex);
    if (m_model)
        emit m_model->newLogRecord(line);
}

void GuiLogger::detach()
{
    // Blocks while another thread is handing over a line. Called on the thread that is itself
    // delivering one, it passes, as the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_modelMutex);
    m_model = nullptr;
}

LoggerModel::LoggerModel(QObject* parent)
    : QObject(parent), m_guiLogger(std::make_shared<GuiLogger>(this)),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_writable([](const QString& path) { return QFileInfo(path).isWritable(); })
{
}

LoggerModel::~LoggerModel()
{
    // Stopping first keeps new records from reaching the child. A logging thread may still hold
    // its own reference to it, so detach() must follow.
    stopWatchingSystemlog();
    m_guiLogger->detach();
}

QString LoggerModel::getLoggerType() const
{
    const auto settings = lookup::loggerSettings(lookup::quiet);
    return settings ? QString::fromStdString(settings->getType()) : QStringLiteral("syslog");
}

void LoggerModel::setLoggerType(const QString& type)
{
    if (const auto settings = lookup::loggerSettings()) {
        settings->setType(type.toStdString());
        settings->commit();
    }
}

int LoggerModel::getLoggerSeverity() const
{
    const auto settings = lookup::loggerSettings(lookup::quiet);
    return settings ? settings->getSeverity() : korvel::logger::Info;
}

void LoggerModel::setLoggerSeverity(int severity)
{
    // Refused before anything is stored, so neither the configuration nor the cast below sees a
    // value outside 0 to 6.
    if (severity < kLowestSeverity || severity > kHighestSeverity) {
        LOG_E << "no such log severity: " << severity;
        return;
    }
    if (const auto settings = lookup::loggerSettings()) {
        settings->setSeverity(severity);
        settings->commit();
    }
    // Done even without a configuration; the change then lasts only as long as the running logger
    // keeps it.
    if (const auto logger = korvel::logger::LOG::logger())
        logger->setLogSeverity(static_cast<korvel::logger::LogSeverity>(severity), korvel::logger::Alert);
}

void LoggerModel::log(int severity, const QString& msg)
{
    if (severity >= korvel::logger::Trace && severity <= korvel::logger::Warning)
        KLOG(severity) << msg;
}

bool LoggerModel::isWatching() const
{
    const auto logger = korvel::logger::LOG::logger();
    // The host's reference is weak, so a child that has been destroyed counts as not watching.
    return logger && logger->getChild().lock() != nullptr;
}

void LoggerModel::watchSystemlog()
{
    if (isWatching())
        return;
    if (const auto logger = korvel::logger::LOG::logger()) {
        logger->setChild(m_guiLogger);
        emit isWatchingChanged();
    }
}

void LoggerModel::stopWatchingSystemlog()
{
    if (!isWatching())
        return;
    if (const auto logger = korvel::logger::LOG::logger()) {
        logger->setChild({});
        emit isWatchingChanged();
    }
}

void LoggerModel::setIsBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit isBusyChanged();
}

void LoggerModel::notify(const QString& text)
{
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    // Without a GUI root or a settings page the notice is dropped silently.
    if (SettingsModel* menu = gui ? gui->settingsModel() : nullptr)
        emit menu->showInfo(text);
}

void LoggerModel::exportSystemLog(const QString& media)
{
    if (m_busy) {
        LOG_W << "a log export is running, refused: " << media;
        return;
    }
    const QFileInfo target(media);
    // A relative path is refused because it would depend on the process's working directory.
    if (media.isEmpty() || !QDir::isAbsolutePath(media) || !target.isDir() || !m_writable(media)) {
        LOG_E << "Unable to export syslog to the specified path: " << media;
        notify(exportErrorNotice());
        return;
    }
    // Set before the worker starts, so a second request arriving meanwhile is turned away by the
    // check at the top.
    setIsBusy(true);
    notify(tr("Exporting logs..."));
    const LogExport job{QDir::cleanPath(media), SystemPaths::current().logDir, m_clock(), m_timeLimitMs, m_packLimitMs};
    // Its report is dropped once the model has gone.
    m_export.run([this, job]() -> BoundedThread::Step {
        // Every exception is turned into a notice, so the closing step is still returned and the
        // page does not stay busy after a failure.
        QString notice;
        try {
            notice = runLogExport(job);
        } catch (const std::exception& e) {
            LOG_E << "log export failed: " << e.what();
            notice = exportErrorNotice();
        } catch (...) {
            LOG_E << "log export failed";
            notice = exportErrorNotice();
        }
        return [this, notice] { finishExport(notice); };
    });
}

void LoggerModel::finishExport(const QString& notice)
{
    notify(notice);
    // Cleared before exportFinished, so a handler of that signal can start the next export at
    // once.
    setIsBusy(false);
    emit exportFinished(notice);
}

}  // namespace korvel::ecs::gui
