/*
 * Shows the logbook's chart records as a table for QML. refreshWork supplies the query that fills
 * the rows for the current time window, and data() turns the fields of one such record into
 * display values, chosen by role and not by column.
 */
#include "logbook/ENCModel.h"

#include "core/utils/EcsUtils.h"
#include "logbook/LogbookTexts.h"

namespace korvel::ecs::gui {

ENCModel::ENCModel(QObject* parent) : RecordTable(parent) {}

int ENCModel::columnCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> ENCModel::roleNames() const
{
    return {{DateRole, "dateRole"},
            {TimeRole, "timeRole"},
            {TimeZoneRole, "timeZoneRole"},
            {LatRole, "latRole"},
            {LonRole, "lonRole"},
            {NameRole, "nameRole"},
            {MapReleaseDateRole, "mapReleaseDateRole"},
            {NumberEditionRole, "numberEditionRole"},
            {NumberReleaseRole, "numberReleaseRole"},
            {DateReleaseRole, "dateReleaseRole"}};
}

QVariant ENCModel::data(const QModelIndex& index, int role) const
{
    LogRecordEnc r;
    // An index without a record gives an empty QVariant.
    if (!record(index, r))
        return {};
    const QString dotted = QStringLiteral("dd.MM.yyyy");
    switch (role) {
    case DateRole: return logbookText::localTime(r.time, QStringLiteral("dd/MM/yyyy"));
    case TimeRole: return logbookText::localTime(r.time, QStringLiteral("hh:mm:ss"));
    case TimeZoneRole: return logbookText::zone(r.utcOffset);
    case LatRole: return ecsUtils::latToStr(r.lat);
    case LonRole: return ecsUtils::lonToStr(r.lon);
    case NameRole: return QString::fromStdString(r.cellName);
    case MapReleaseDateRole: return logbookText::localDate(r.issueDate, dotted);
    case NumberEditionRole: return QString::number(r.editionNumber);
    case NumberReleaseRole: return QString::number(r.updateNumber);
    // An update date of 0 means there is none, shown as "n/d" instead of a formatted date.
    case DateReleaseRole: return r.updateDate == 0 ? tr("n/d") : logbookText::localDate(r.updateDate, dotted);
    default: return {};
    }
}

Workers::Work ENCModel::refreshWork()
{
    return queryWork("Logbook database is not open", [](ILogBook& book, const Window& window, Rows& rows) {
        // getEnc requires this output argument, but the table needs only the rows.
        uint64_t unused = 0;
        book.getEnc(window.from, window.to, window.interval, 1, rows, unused);
    });
}

void ENCModel::setObjectsVisibility(bool visible)
{
    if (visible == m_window->objectsVisible)
        return;
    // Stored before the worker is checked, so a choice made during a run is kept even though no
    // second run starts.
    m_window->objectsVisible = visible;
    // Only the choice is kept: the worker tells busy and draws nothing.
    if (!isRunning(ShowWorker))
        startWorker(ShowWorker, "ENCModel show", []() -> Workers::Step { return {}; });
}

}  // namespace korvel::ecs::gui
