/*
 * Fills a list model from the logbook's chart-installation records and exports them, with the
 * logbook calls made on worker threads. refresh and exportInstallResults set the busy flag, start
 * a worker and return; the worker posts its result back to the model, which clears the flag and
 * then signals the end. The workers leave m_rows and m_isBusy to the posted code, so neither needs
 * a lock. One busy flag covers both jobs, so a refresh cannot replace the rows during an export.
 */
#include "chartdata/JournalTable.h"

#include <algorithm>
#include <list>
#include <map>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimeZone>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

JournalTable::JournalTable(QObject* parent) : QAbstractListModel(parent) {}

JournalTable::~JournalTable()
{
    // Destroying a std::thread that is still joinable ends the program, and the workers use
    // `this`. Closing the model can therefore wait for a logbook call to return.
    for (std::thread* worker : {&m_refreshThread, &m_exportThread}) {
        if (worker->joinable())
            worker->join();
    }
}

int JournalTable::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant JournalTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case DateRole: return row.date;
    case ResultRole: return row.text;
    default: return {};
    }
}

QHash<int, QByteArray> JournalTable::roleNames() const
{
    return {{DateRole, "dateRole"}, {ResultRole, "resultRole"}};
}

void JournalTable::setIsBusy(bool busy)
{
    // Without this test, setting the same value again would signal a change that did not happen.
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void JournalTable::startWorker(std::thread& slot, std::thread worker)
{
    // Assigning to a joinable std::thread ends the program, so the old one is joined first. The
    // new worker is already running by then, as a std::thread starts when it is constructed.
    if (slot.joinable())
        slot.join();
    slot = std::move(worker);
}

// Uses nothing of the model instance, so the refresh worker can call it off the GUI thread.
std::vector<JournalTable::Row> JournalTable::rowsOf(const std::vector<std::pair<quint64, std::string>>& records)
{
    std::vector<Row> rows;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The offset name depends on the offset only: one name per offset met.
    std::map<int, QString> names;
    for (const auto& [time, text] : records) {
        const QJsonValue results =
            QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().value(QLatin1String("results"));
        // "results" may be one string or an array: "a" gives one row, ["a", "b"] gives two with
        // the same time and date. Text that is not JSON gives no lines, since each step of the
        // lookup then yields an empty value.
        QStringList lines;
        if (results.isString())
            lines << results.toString();
        for (const QJsonValue& line : results.toArray()) {
            if (line.isString())
                lines << line.toString();
        }
        // A record without lines adds no row and skips the date work below.
        if (lines.isEmpty())
            continue;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time), zone);
        // Taken at the record's own moment, so in a zone with summer time the offsets can differ
        // between rows: 3600 is named UTC+01:00 and 7200 UTC+02:00, each looked up once.
        const int offset = at.offsetFromUtc();
        auto name = names.find(offset);
        if (name == names.end())
            name = names.emplace(offset, zone.displayName(at, QTimeZone::OffsetName)).first;
        const QString date = at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char(' ') + name->second;
        for (const QString& line : lines)
            rows.push_back({time, line, date});
    }
    return rows;
}

void JournalTable::setRows(std::vector<Row> rows)
{
    beginResetModel();
    // The old rows end up in the parameter and are freed when the method returns, after the reset
    // has ended.
    m_rows.swap(rows);
    endResetModel();
}

void JournalTable::refresh(const QString& from_int, const QString& to_int)
{
    if (m_isBusy) {
        LOG_W << "journal is busy: refresh refused";
        return;
    }
    setIsBusy(true);
    // Seconds to milliseconds: "90" becomes 90000.
    const quint64 from = from_int.toULongLong() * 1000;
    const quint64 to = to_int.toULongLong() * 1000;
    startWorker(m_refreshThread, std::thread([this, from, to] { refreshWork(from, to); }));
}

// Runs on the refresh worker and reaches the model through the posted call at the end. Linux keeps
// 15 characters of a thread name, so this one appears as "JournalTable re".
void JournalTable::refreshWork(quint64 fromMs, quint64 toMs)
{
    ::prctl(PR_SET_NAME, "JournalTable refresh", 0, 0, 0);
    std::vector<Row> rows;
    // An exception leaving a thread function would end the program. After a caught exception, a
    // failed select or a missing logbook, `rows` is still empty and is posted all the same, so the
    // table empties and the busy flag is cleared.
    try {
        if (const auto logbook = lookup::logBook("logbook is nullptr")) {
            std::vector<LogRecordEncInstall> records;
            uint64_t ignored = 0;
            if (logbook->getEncInstall(static_cast<int64_t>(fromMs), static_cast<int64_t>(toMs), 1, 1, records,
                                       ignored)) {
                std::vector<std::pair<quint64, std::string>> texts;
                texts.reserve(records.size());
                for (const auto& record : records)
                    texts.emplace_back(static_cast<quint64>(record.time), record.text);
                rows = rowsOf(texts);
            } else {
                LOG_E << "select failed";
            }
        }
    } catch (const std::exception& e) {
        LOG_E << "journal refresh failed: " << e.what();
    }
    // Swapped in on the GUI thread, inside the reset; dropped if the model is gone by then.
    postTo(this, [this, rows = std::move(rows)]() mutable {
        // The lambda is mutable so that the rows can be moved out. The flag is cleared before the
        // signal, so a slot called by loadFinished can start the next job without being refused.
        setRows(std::move(rows));
        setIsBusy(false);
        emit loadFinished();
    });
}

void JournalTable::exportInstallResults(const QString& dir)
{
    if (m_isBusy) {
        LOG_W << "journal is busy: export refused";
        return;
    }
    // Nothing to export is reported as a failure at once, without a worker or a change of the busy
    // flag. The test also ensures that minmax_element below has a row to point at.
    if (m_rows.empty()) {
        emit exportFinished(false);
        return;
    }
    // Filled before the worker starts and captured by copy, so the worker does not read the
    // settings.
    ExportHeader header;
    getExportHeader(header);
    // Earliest to latest, whatever order the logbook gave.
    const auto [first, last] = std::minmax_element(m_rows.begin(), m_rows.end(),
                                                   [](const Row& a, const Row& b) { return a.timeMs < b.timeMs; });
    ExportCriteria criteria;
    criteria.type = static_cast<int32_t>(LogRecordType::EncInstall);
    // Rows at 300, 100 and 200 give a range from 100 to 300. The logbook receives this range and
    // the record type, not the rows themselves.
    criteria.from = first->timeMs;
    criteria.to = last->timeMs;
    setIsBusy(true);
    const std::string target = dir.toUtf8().toStdString();
    startWorker(m_exportThread, std::thread([this, header, criteria, target] {
                    // Stays false when the logbook is missing or an exception is caught, so
                    // exportFinished then reports failure.
                    bool ok = false;
                    try {
                        if (const auto logbook = lookup::logBook("logbook is nullptr")) {
                            int status = 0;
                            ok = logbook->exportRecords(
                                header, {criteria}, {ExportFormat::TextFile, ExportFormat::Database}, target, &status);
                            if (!ok)
                                LOG_E << "export error";
                        }
                    } catch (const std::exception& e) {
                        LOG_E << "export error: " << e.what();
                    }
                    postTo(this, [this, ok] {
                        setIsBusy(false);
                        emit exportFinished(ok);
                    });
                }));
}

bool JournalTable::getExportHeader(ExportHeader& header) const
{
    // Without the application object the header is left untouched. Without vessel settings the
    // ship fields keep the caller's values, the rest is still filled and the result is true.
    if (!lookup::app(lookup::quiet))
        return false;
    auto* settings = lookup::settings(lookup::quiet);
    if (settings && settings->vesselSettings()) {
        using settings::VesselSettings;
        VesselSettings* vessel = settings->vesselSettings();
        header.shipName = vessel->getSetting(VesselSettings::SHIP_NAME).toString().toStdString();
        header.callSign = vessel->getSetting(VesselSettings::CALL_SIGN).toString().toStdString();
        // A setting that is not a number gives 0 here, and likewise for the IMO number.
        header.mmsi = vessel->getSetting(VesselSettings::MMSI).toUInt();
        header.imo = vessel->getSetting(VesselSettings::IMO).toUInt();
    }
    header.reservedText.clear();
    header.serialNumber.clear();
    header.applicationName = QCoreApplication::applicationName().toStdString();
    header.applicationVersion = QCoreApplication::applicationVersion().toStdString();
    return true;
}

}  // namespace korvel::ecs::gui
