/*
 * Serves lines of position as a flat table in which the role alone picks the value, the column
 * playing no part. setLOPs replaces the whole list inside a model reset; data then reads one line
 * per row and turns its time, type, position and chart cell into text on each request. The chart
 * cell arrives as one packed string, which encText takes apart piece by piece.
 */
#include "logbook/LOPsModel.h"

#include "core/utils/EcsUtils.h"
#include "logbook/LogbookTexts.h"

namespace korvel::ecs::gui {

namespace {

constexpr qlonglong kEncUnknown = 999;

// A value that does not read as a number counts as known.
bool knownNumber(const QString& value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return !ok || number != kEncUnknown;
}

QString encPieceDate(const QString& value)
{
    // The value is cut from milliseconds to seconds before it is formatted: 1577836800000 goes on
    // as 1577836800.
    return logbookText::localDate(value.toLongLong() / 1000, QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

LOPsModel::LOPsModel(QObject* parent) : QAbstractTableModel(parent) {}

void LOPsModel::setLOPs(const std::vector<PositionLine>& lops)
{
    // The list changes between the two reset calls because its size, and so rowCount, changes with
    // it; views drop the indexes they held.
    beginResetModel();
    m_lops = lops;
    endResetModel();
}

int LOPsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lops.size());
}

int LOPsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> LOPsModel::roleNames() const
{
    return {{DateTimeRole, "dateTimeRole"}, {SensorNameRole, "sensorNameRole"}, {TypeRole, "typeRole"},
            {BearingRole, "bearingRole"},   {DistanceRole, "distanceRole"},     {EncRole, "encRole"},
            {MarkRole, "markRole"},         {MarkLatRole, "markLatRole"},       {MarkLonRole, "markLonRole"}};
}

QString LOPsModel::typeText(int32_t type)
{
    // The type is a letter carried as an integer, so 'A' matches 65.
    switch (type) {
    case 'A': return tr("Bearing and distance");
    case 'B': return tr("Bearing");
    case 'D': return tr("Distance");
    default: return tr("N/D");
    }
}

QString LOPsModel::encText(const std::string& enc)
{
    // For example "name:X1;issue_date:999;last_update_number:3" gives "X1,UPDN:3" untranslated:
    // the unknown date leaves nothing behind, not even its comma.
    QString text;
    const QStringList pieces = QString::fromStdString(enc).split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        // A piece needs exactly one colon. The empty piece after a trailing semicolon is passed
        // over here, and so is a value that holds a colon itself.
        if (parts.size() != 2)
            continue;
        const QString& key = parts[0];
        const QString& value = parts[1];
        if (key == QLatin1String("name")) {
            text += value;
        } else if (key == QLatin1String("issue_date")) {
            if (knownNumber(value))
                text += QLatin1Char(',') + tr("ISSUE:") + encPieceDate(value);
        } else if (key == QLatin1String("last_update_number")) {
            // Unknown skips this piece alone and the loop goes on to the update date, while a 0
            // below leaves the loop and the pieces after it go unread. The order of the pieces
            // therefore matters.
            if (value == QLatin1String("999"))
                continue;
            // No update applied: the cell's name and issue say it all.
            if (value.toLongLong() == 0)
                break;
            text += QLatin1Char(',') + tr("UPDN:") + value;
        } else if (key == QLatin1String("last_update_date")) {
            if (knownNumber(value))
                text += QLatin1Char(',') + tr("UP DATE:") + encPieceDate(value);
        }
    }
    return text;
}

QVariant LOPsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 ||
        static_cast<size_t>(index.row()) >= m_lops.size())
        return {};
    const PositionLine& line = m_lops[static_cast<size_t>(index.row())];
    switch (role) {
    case DateTimeRole: return logbookText::localTime(line.time, QStringLiteral("hh:mm:ss dd/MM/yyyy"));
    case SensorNameRole: return QString::fromStdString(line.sensorName);
    case TypeRole: return typeText(line.type);
    case BearingRole: return line.bearing;
    case DistanceRole: return line.distance;
    case EncRole: return encText(line.enc);
    case MarkRole: return QString::fromStdString(line.mark);
    case MarkLatRole: return ecsUtils::latToStr(line.markLat);
    case MarkLonRole: return ecsUtils::lonToStr(line.markLon);
    default: return {};
    }
}

}  // namespace korvel::ecs::gui
