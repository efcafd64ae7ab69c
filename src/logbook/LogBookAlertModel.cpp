/*
 * Shows logbook alarms as table rows and, on request, as marks on a chart layer. A refresh queries
 * the logbook for the shared window, data formats one record per role, and showWork hands the same
 * list to the layer. Rows and marks share the list index, which lets centerByAlarm go from a row
 * to the chart and highlightAlert from a mark back to its row.
 */
#include "logbook/LogBookAlertModel.h"

#include <QGeoCoordinate>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "logbook/LogbookTexts.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kAlertsLayer = 5;
// Stands for a missing coordinate. It is compared with ==, which works because -999 has an exact
// double form; a computed value close to it would count as a position.
constexpr double kNoAlarmPosition = -999.0;

}  // namespace

LogBookAlertModel::LogBookAlertModel(QObject* parent) : RecordTable(parent) {}

int LogBookAlertModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QHash<int, QByteArray> LogBookAlertModel::roleNames() const
{
    return {{DateRole, "dateRole"},         {UtcRole, "utcRole"}, {TimeZoneRole, "timeZoneRole"},
            {LatRole, "latRole"},           {LonRole, "lonRole"}, {TypeRole, "typeRole"},
            {CategoryRole, "categoryRole"}, {IdRole, "idRole"},   {DescrRole, "descrRole"}};
}

QString LogBookAlertModel::typeCode(char priority, char state)
{
    // The place of a letter in its string is its digit, so reordering either string changes the
    // icon codes. Priority 'W' with state 'A' gives "1" then "2", hence "12".
    static const char kPriorities[] = "CWAE";
    static const char kStates[] = "NOAUSV";
    QString code;
    for (int i = 0; kPriorities[i]; ++i)
        if (priority == kPriorities[i])
            code += QString::number(i);
    for (int i = 0; kStates[i]; ++i)
        if (state == kStates[i])
            code += QString::number(i);
    return code;
}

QVariant LogBookAlertModel::data(const QModelIndex& index, int role) const
{
    LogRecordAlarm r;
    if (!record(index, r))
        return {};
    switch (role) {
    case DateRole: return logbookText::localTime(r.time, QStringLiteral("dd/MM/yyyy"));
    case UtcRole: return logbookText::localTime(r.time, QStringLiteral("hh:mm:ss"));
    case TimeZoneRole: return logbookText::zone(r.utcOffset);
    // Latitude and longitude are tested apart, so one can read N/D while the other is shown.
    case LatRole: return r.lat == kNoAlarmPosition ? tr("N/D") : ecsUtils::latToStr(r.lat);
    case LonRole: return r.lon == kNoAlarmPosition ? tr("N/D") : ecsUtils::lonToStr(r.lon);
    case TypeRole: return typeCode(r.priority, r.state);
    case CategoryRole: return QString(QLatin1Char(r.category));
    case IdRole: return static_cast<int>(r.alertId);
    case DescrRole: return QString::fromStdString(r.description);
    default: return {};
    }
}

Workers::Work LogBookAlertModel::refreshWork()
{
    // The lambda captures nothing: window and result list come in as arguments, which keeps the
    // query off the model's own members.
    return queryWork("Logbook database is not open", [](ILogBook& book, const Window& window, Rows& rows) {
        uint64_t unused = 0;
        book.getAlarms(window.from, window.to, window.interval, 1, rows, unused);
    });
}

std::function<void(bool)> LogBookAlertModel::showWork()
{
    QString missing;
    // The scene is looked up here, before the worker starts; a failure travels along as text and
    // is logged when the work runs.
    ISDKScene* scene = mainChartScene(missing);
    return [scene, missing, list = rows()](bool show) {
        if (!scene) {
            LOG_E << missing;
            return;
        }
        auto* layer = dynamic_cast<IAlertsLayer*>(scene->getLayer(kAlertsLayer));
        if (!layer) {
            LOG_E << "layer is nullptr";
            return;
        }
        // Hiding hands the layer an empty list, so the same call both draws and clears.
        layer->setAlarms(show ? *list : Rows{});
    };
}

void LogBookAlertModel::centerByAlarm(int row)
{
    // The row is checked against the whole list, not the exposed rows, and nothing moves while the
    // alarms are hidden.
    const auto list = rows();
    if (row < 0 || static_cast<size_t>(row) >= list->size() || !m_window->objectsVisible)
        return;
    QString missing;
    ISDKScene* scene = mainChartScene(missing);
    if (!scene) {
        LOG_E << missing;
        return;
    }
    const LogRecordAlarm& alarm = (*list)[static_cast<size_t>(row)];
    // An alarm raised before the first position has none to show.
    if (alarm.lat == kNoAlarmPosition || alarm.lon == kNoAlarmPosition)
        return;
    scene->setCenter(QGeoCoordinate(alarm.lat, alarm.lon));
}

void LogBookAlertModel::highlightAlert(uint64_t value)
{
    const auto row = static_cast<int32_t>(value);
    if (row < 0 || row >= recordsHeld())
        return;
    // The view knows the exposed rows alone, so the row is exposed before it is selected: with 256
    // exposed, row 700 first adds rows 256 to 700.
    exposeUpTo(row);
    emit selectRow(row);
}

}  // namespace korvel::ecs::gui
