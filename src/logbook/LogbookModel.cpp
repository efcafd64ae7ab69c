/*
 * Ties the logbook tables together for QML, watches the disk and the host's database, and runs the
 * export. initialize creates the tables, publishes them under fixed names and starts one timer for
 * both watches, which report changes of state and not each check. processExport validates a
 * request on the GUI thread, collects the windows of the chosen tables and leaves the writing to a
 * worker, whose step shows the outcome.
 */
#include "logbook/LogbookModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "logbook/DataDisk.h"
#include "logbook/ENCModel.h"
#include "logbook/EventModel.h"
#include "logbook/LogBookAlertModel.h"
#include "logbook/LOPsModel.h"
#include "logbook/LogbookSettingsModel.h"
#include "logbook/ObservationsModel.h"
#include "logbook/SentencesModel.h"
#include "logbook/StandartPositionModel.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

namespace {

struct Keyword
{
    const char* name;
    LogRecordType kind;
};

// Maps the table names of an export request to record kinds. A kind listed here also needs a case
// in modelOfKind, since the export takes its time window from that model and refuses a kind
// without one.
const Keyword kKeywords[] = {
    {"track", LogRecordType::Track},
    {"alerts", LogRecordType::Alarms},
    {"events", LogRecordType::EventMarks},
    // Snapshots only (kind 4), not the changes (5): kept as the host knows the keyword.
    {"settings", LogRecordType::SettingsActual},
    {"enc", LogRecordType::Enc},
    {"observations", LogRecordType::ManualObservations},
    {"sentences", LogRecordType::RawSensorData},
};

uint32_t unsignedSetting(const QVariant& value)
{
    // Blank, negative or otherwise unreadable text gives 0; surrounding spaces are tolerated, so "
    // 42 " gives 42.
    bool ok = false;
    const uint number = value.toString().trimmed().toUInt(&ok);
    return ok ? number : 0;
}

// A standing line while what the logbook stopped doing lasts.
void tellStanding(const char* key, bool standing, const QString& text)
{
    IMessageSink* messages = lookup::messages();
    if (!messages)
        return;
    // The key ties the two calls together: the line has to be removed under the key it was added
    // with.
    if (standing)
        messages->addPermanentMessage(QString::fromLatin1(key), text);
    else
        messages->removePermanentMessage(QString::fromLatin1(key));
}

}  // namespace

LogbookModel::LogbookModel(QObject* parent) : QObject(parent), m_disk(std::make_shared<DataDisk>())
{
    // The timer is set up here but runs from initialize on, once the tables and the disk directory
    // are in place. One tick serves both watches.
    m_diskWatch.setInterval(std::chrono::seconds(10));
    connect(&m_diskWatch, &QTimer::timeout, this, &LogbookModel::watchDisk);
    connect(&m_diskWatch, &QTimer::timeout, this, &LogbookModel::watchLogbook);
}

LogbookModel::~LogbookModel()
{
    // The export and the database question end in steps that use this object, so the workers are
    // stopped before its members go.
    m_workers.stop();
}

bool LogbookModel::initialize(QQmlContext* context)
{
    // May be called again, for instance first without a context and later with one. m_track stands
    // for the whole set of tables, which is created once and owned by this object as parent.
    if (!m_track) {
        m_track = new StandartPositionModel(this);
        m_records.enc = new ENCModel(this);
        m_records.settings = new LogbookSettingsModel(this);
        m_records.observations = new ObservationsModel(this);
        m_records.sentences = new SentencesModel(this);
        m_records.alerts = new LogBookAlertModel(this);
        m_records.events = new EventModel(this);
        // The events table gets the same disk object that the watch asks, so both judge by one
        // directory.
        m_records.events->setDataDisk(m_disk);
    }
    // The directory is set ahead of the first check. Both watches run once at once, so a full disk
    // or an unusable database is noticed without waiting ten seconds for the first tick.
    if (!m_diskWatch.isActive()) {
        if (settings::Settings* settings = lookup::settings(lookup::quiet))
            m_disk->setDirectory(QString::fromStdString(settings->getAppPaths().dataDir));
        watchDisk();
        watchLogbook();
        m_diskWatch.start();
    }
    if (!context)
        return true;
    // The context does not take ownership of the objects it is given; they have to outlive its use
    // of them.
    context->setContextProperty(QStringLiteral("LogbookModel"), this);
    for (const auto& [name, model] : tables())
        context->setContextProperty(QString::fromLatin1(name), model);
    return true;
}

std::vector<std::pair<const char*, QAbstractItemModel*>> LogbookModel::tables() const
{
    // The lines of position have no table of their own here: their model comes from the
    // observations table, and is null as long as that one is.
    LOPsModel* lops = m_records.observations ? m_records.observations->getLOPsModel() : nullptr;
    // The one list of published names. initialize publishes from it and table searches it, so a
    // table added here is known to both.
    return {{"LogbookTrackModel", m_track},
            {"LogbookSentencesModel", m_records.sentences},
            {"LogbookENCModel", m_records.enc},
            {"LogbookAlertsModel", m_records.alerts},
            {"LogbookSettingsModel", m_records.settings},
            {"LogbookEventsModel", m_records.events},
            {"LogbookObservationsModel", m_records.observations},
            {"LogbookLOPsModel", lops}};
}

QAbstractItemModel* LogbookModel::table(const QString& contextName) const
{
    for (const auto& [name, model] : tables())
        if (contextName == QLatin1String(name))
            return model;
    return nullptr;
}

LogbookBaseModel* LogbookModel::modelOfKind(int kind) const
{
    // Accepts any integer: a kind without a table, such as the settings changes, gives null, and
    // callers have to test for it.
    switch (static_cast<LogRecordType>(kind)) {
    case LogRecordType::Track: return m_track;
    case LogRecordType::Alarms: return logbookAlertModel();
    case LogRecordType::EventMarks: return logbookEventModel();
    case LogRecordType::SettingsActual: return m_records.settings;
    case LogRecordType::Enc: return m_records.enc;
    case LogRecordType::ManualObservations: return m_records.observations;
    case LogRecordType::RawSensorData: return m_records.sentences;
    default: return nullptr;
    }
}

void LogbookModel::watchDisk()
{
    const bool full = m_disk->full();
    // Acts on a change alone. Checks that find full, full, free give one warning and one
    // all-clear, not a line every ten seconds.
    if (full == m_diskFull)
        return;
    m_diskFull = full;
    if (full)
        LOG_W << "the data disk is full: the logbook stores no records";
    else
        LOG_I << "the data disk has room again";
    tellStanding(kDiskFullMessageKey, full,
                 tr("The disk is full: the logbook does not record the track and the sensors' data"));
    emit diskFullChanged();
}

void LogbookModel::watchLogbook()
{
    // One question at a time: if the database takes longer than a tick to answer, later ticks
    // return here instead of filling the pool with waiting tasks.
    if (m_asking)
        return;
    const std::shared_ptr<ILogBook> logBook = lookup::logBook(lookup::quiet);
    // Without a logbook there is nothing to ask, and the last known state stands.
    if (!logBook)
        return;
    m_asking = true;
    // The host's answer may wait on its database: never on the window's thread.
    m_workers.startOnPool([this, logBook]() -> Workers::Step {
        const bool open = logBook->isOpen();
        // Back on the GUI thread, where m_asking and the message state are kept; from here the
        // next tick may ask again. The captured pointer has kept the logbook alive until the
        // answer.
        return [this, open] {
            m_asking = false;
            noteKept(open);
        };
    });
}

void LogbookModel::noteKept(bool kept)
{
    // The two flags have opposite senses, so being unequal means nothing changed. While records
    // are kept m_notKept is false: an answer of true differs from it and returns, an answer of
    // false equals it and raises the message.
    if (kept != m_notKept)
        return;
    m_notKept = !kept;
    if (m_notKept)
        LOG_W << "the host's logbook keeps no records: its database cannot be used";
    else
        LOG_I << "the host's logbook keeps records again";
    tellStanding(kNotKeptMessageKey, m_notKept,
                 tr("The logbook is not being kept: its database cannot be used. Keep a paper log until this "
                    "message goes."));
}

void LogbookModel::setIsBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit isBusyChanged();
}

void LogbookModel::onWidgetVisibilityChanged(bool visible)
{
    m_widgetVisible = visible;
}

void LogbookModel::highlightAlert(unsigned long row)
{
    // The tables exist from initialize on; a click before that is dropped.
    if (m_records.alerts)
        m_records.alerts->highlightAlert(row);
}

void LogbookModel::highlightTrackPoint(unsigned long number)
{
    if (m_track)
        m_track->highlightTrackPoint(number);
}

QStringList LogbookModel::getExportMedia()
{
    // A source of media set in m_media replaces the search for flash drives. processExport checks
    // against this same list, so a path offered here is one it accepts.
    return m_media ? m_media() : ecsUtils::getAvaliableFlashes();
}

bool LogbookModel::getExportHeader(ExportHeader& header) const
{
    // Fails for want of the application object alone. Without vessel settings the header is still
    // good, and the ship's fields keep the values the caller gave them.
    if (!lookup::app(lookup::quiet))
        return false;
    // The local variable hides the namespace of the same name, yet settings:: below still finds
    // the namespace, because a name before :: is not looked up among variables.
    if (auto* settings = lookup::settings(lookup::quiet); settings && settings->vesselSettings()) {
        using settings::VesselSettings;
        VesselSettings* vessel = settings->vesselSettings();
        header.callSign = vessel->getSetting(VesselSettings::CALL_SIGN).toString().toStdString();
        header.reservedText.clear();
        // The identification numbers are kept as text settings and may be blank, in which case the
        // header carries 0.
        header.mmsi = unsignedSetting(vessel->getSetting(VesselSettings::MMSI));
        header.imo = unsignedSetting(vessel->getSetting(VesselSettings::IMO));
        header.shipName = vessel->getSetting(VesselSettings::SHIP_NAME).toString().toStdString();
    }
    header.applicationVersion = QCoreApplication::applicationVersion().toStdString();
    header.serialNumber.clear();
    header.applicationName = QCoreApplication::applicationName().toStdString();
    return true;
}

QString LogbookModel::outcomeText(int status)
{
    // Success has a sentence of its own; each other status fills the reason into one failure text,
    // and a status without a case reads as unknown.
    if (status == ExportOk)
        return tr("Export completed successfully.");
    QString reason;
    switch (status) {
    case ExportBadDirectory: reason = tr("The directory is not specified correctly."); break;
    case ExportNoPermission: reason = tr("Lack of permission to write data"); break;
    case ExportNoSpace: reason = tr("There is not enough free space."); break;
    case ExportSqlError: reason = tr("SQL Query Error"); break;
    case ExportFileSystemError: reason = tr("Error in File System operations."); break;
    default: reason = tr("Unknown error.");
    }
    return tr("Export failed.\n%1").arg(reason);
}

void LogbookModel::showOutcome(int status)
{
    if (IMessageSink* sink = lookup::messages())
        sink->addMessage(outcomeText(status), 15);
}

// True means that an export is under way, not that it succeeded: the result is shown later by the
// worker's step. False means the request was turned down before any work began.
bool LogbookModel::processExport(QString path, QStringList tables, bool export_db, bool export_text, bool erase)
{
    Q_UNUSED(erase)  // travels with the request; nothing is erased
    ExportHeader header;
    if (!getExportHeader(header)) {
        LOG_E << "Export header failed";
        return false;
    }
    // Only a listed medium: an empty or relative path would export beside the process or at
    // the root of the file system.
    const QString medium = QDir::cleanPath(path);
    const QStringList media = getExportMedia();
    const bool listed =
        std::any_of(media.cbegin(), media.cend(), [&](const QString& m) { return QDir::cleanPath(m) == medium; });
    if (path.isEmpty() || QDir::isRelativePath(path) || !listed) {
        LOG_E << "export medium refused: \"" << path << "\"";
        showOutcome(ExportBadDirectory);
        return false;
    }

    // Models are touched on this thread only. The worker gets their shared windows, and window()
    // first moves a table not yet refreshed to the current day.
    std::vector<std::pair<int, std::shared_ptr<const LogbookBaseModel::Window>>> kinds;
    for (const QString& table : tables) {
        for (const auto& keyword : kKeywords) {
            // Names match exactly; a name without a keyword adds nothing to the export.
            if (table == QLatin1String(keyword.name)) {
                const int kind = static_cast<int>(keyword.kind);
                LogbookBaseModel* model = modelOfKind(kind);
                kinds.emplace_back(kind, model ? model->window() : nullptr);
            }
        }
    }
    std::list<ExportFormat> formats;
    if (export_db)
        formats.push_back(ExportFormat::Database);
    if (export_text)
        formats.push_back(ExportFormat::TextFile);
    // A request during a running export is neither queued nor started, but still answers true. It
    // comes after the checks, so a bad medium is reported even then.
    if (m_exporting)
        return true;

    // Raised before the worker starts and lowered in its step, both on the GUI thread, so the flag
    // needs no lock.
    m_exporting = true;
    setIsBusy(true);
    const std::string target = (medium + QStringLiteral("/zintra_export")).toUtf8().toStdString();
    // The request is captured by copy, and the model itself is used again only in the returned
    // step.
    m_workers.start("LogbookM export", [this, header, kinds, formats, target]() -> Workers::Step {
        // Stays as it is when nothing below sets it, and is then passed to showOutcome like any
        // other result.
        int status = kStatusRunning;
        if (auto logBook = lookup::logBook(lookup::quiet)) {
            std::list<ExportCriteria> criteria;
            for (const auto& [kind, window] : kinds) {
                // A missing model is given the two limits that the test below refuses. The end of
                // the window can also be 0 after a refresh whose end text was not a number, while
                // a start of 0 is accepted.
                const uint64_t from = window ? static_cast<uint64_t>(window->from.load()) : UINT64_MAX;
                const uint64_t to = window ? static_cast<uint64_t>(window->to.load()) : 0;
                if (!window || from == UINT64_MAX || to == 0) {
                    // One refused kind does not stop the export: the loop goes on, and the kinds
                    // with a usable window are still written.
                    status = kStatusRefused;
                    LOG_E << "invalid criterias";
                    continue;
                }
                criteria.push_back({kind, from, to});
            }
            // The logbook is not called with an empty list. It receives the address of the status
            // and reports through it, besides the returned flag that is logged.
            if (!criteria.empty() && !logBook->exportRecords(header, criteria, formats, target, &status))
                LOG_E << "export errors";
        } else {
            LOG_E << "External logbook is nullptr";
        }
        return [this, status] {
            // Cleared before the outcome is shown, so by the time the user reads the message a new
            // export can start.
            m_exporting = false;
            setIsBusy(false);
            showOutcome(status);
        };
    });
    return true;
}

}  // namespace korvel::ecs::gui
