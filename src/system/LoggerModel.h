#pragma once
// The system log page: where and how much the host logger writes (its configuration, applied
// at the host's next start, and the running logger's severity), the live trace of the records
// the host logger passes to its child, and the export of the module's journal to a removable
// medium as a compressed archive.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

#include "core/utils/BoundedThread.h"
#include "korvel/logger/ILogger.h"

namespace korvel::ecs::gui {

class LoggerModel;

// The child logger the page hands to the host logger: each record becomes a traced line
// ("D: text"). Called on whichever thread logs.
class GuiLogger : public korvel::logger::BaseLogger
{
public:
    explicit GuiLogger(LoggerModel* model) : m_model(model) {}
    void log(korvel::logger::LogSeverity severity, const std::string& text) override;
    // The model is going: no line reaches it after this returns.
    void detach();

private:
    // Held while a line is handed to the model, so that the model cannot go meanwhile; a
    // page that logs while it takes a line comes back here on the same thread.
    std::recursive_mutex m_modelMutex;
    LoggerModel* m_model;
};

class LoggerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY isWatchingChanged)
public:
    // The journal's dump; the packing, which a slow medium stretches.
    static constexpr int kTimeLimitMs = 30000;
    static constexpr int kPackLimitMs = 300000;
    // The journal identifier the host writes the module's records under.
    static constexpr const char* kJournalTag = "tolvek_ecs";

    explicit LoggerModel(QObject* parent = nullptr);
    ~LoggerModel() override;

    // The host logger's configured output ("syslog", "console"); "syslog" without one.
    Q_INVOKABLE QString getLoggerType() const;
    // Stored and committed; the host applies it at its next start.
    Q_INVOKABLE void setLoggerType(const QString& type);
    // The configured severity (0 trace … 6 alert); 2 without a configuration.
    Q_INVOKABLE int getLoggerSeverity() const;
    // Stored, committed and applied to the running host logger.
    Q_INVOKABLE void setLoggerSeverity(int severity);
    // One line in the module's log, for severities 0 to 3 only.
    Q_INVOKABLE void log(int severity, const QString& msg);
    // Packs the module's journal into "logs_<local time>.tar.gz" in that directory, on the thread
    // "Log export", whose end the model's waits for no longer than BoundedThread's bound; notices
    // tell how it went. Refused while an export runs.
    Q_INVOKABLE void exportSystemLog(const QString& media);
    Q_INVOKABLE void watchSystemlog();
    Q_INVOKABLE void stopWatchingSystemlog();

    bool isBusy() const { return m_busy; }
    void setIsBusy(bool busy);
    // Whether the host logger has a live child (this model's or another).
    bool isWatching() const;

    std::shared_ptr<GuiLogger> guiLogger() const { return m_guiLogger; }
    // Tests: the limit of each program (the journal's dump, the packing), the local clock naming
    // the archive, and whether a directory may be written (tests run as root, where file modes
    // stop nothing).
    void setTimeLimit(int ms) { m_timeLimitMs = m_packLimitMs = ms; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setWritableCheck(std::function<bool(const QString&)> check) { m_writable = std::move(check); }

signals:
    void isBusyChanged();
    void isWatchingChanged();
    void newLogRecord(const QString& rec);
    // Emitted on the main thread when an export has ended, with its closing notice.
    void exportFinished(const QString& notice);

private:
    friend class GuiLogger;

    // Shows the notice on the settings page.
    void notify(const QString& text);
    void finishExport(const QString& notice);

    bool m_busy = false;
    std::shared_ptr<GuiLogger> m_guiLogger;
    int m_timeLimitMs = kTimeLimitMs;
    int m_packLimitMs = kPackLimitMs;
    std::function<QDateTime()> m_clock;
    std::function<bool(const QString&)> m_writable;
    // Declared last: it stops first, while the rest is still there.
    BoundedThread m_export{this, QStringLiteral("Log export")};
};

}  // namespace korvel::ecs::gui
