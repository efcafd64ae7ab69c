/*
 * Keeps the display settings of four radar rows in memory and passes each edit on as an event. One
 * table ties every role to its view name and to the parameter number it is sent as; parameterOf
 * and roleNames both read it. The constructor creates the rows and no code here adds or removes
 * one. An accepted edit goes through setData in a fixed order: row updated, event posted, views
 * told.
 */
#include "targets/RadarListModel.h"

#include <any>
#include <utility>

#include "core/Lookup.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "targets/RadarSensorSettingsModel.h"

namespace korvel::ecs::gui {

namespace {

using Radar = RadarSensorSettingsModel;

struct RadarListRole
{
    int role;
    const char* name;
    // Must not be 0: parameterOf returns 0 for an unknown role, and setData refuses such a role.
    int parameter;
};

// A new role also needs a case in the switches of data and setData; without one, data gives an
// empty value and setData returns false.
constexpr RadarListRole kRadarListRoles[] = {
    {RadarListModel::nameRole, "nameRole", Radar::DisplayedName},
    {RadarListModel::isRliRole, "isRliRole", Radar::OverlayOn},
    {RadarListModel::isReduceNoiseRole, "isReduceNoiseRole", Radar::FilterIR_On},
    {RadarListModel::powerRole, "powerRole", Radar::FilterGain},
    {RadarListModel::isPowerAutoRole, "isPowerAutoRole", Radar::FilterAutoGain},
    {RadarListModel::wavesRole, "wavesRole", Radar::FilterSea},
    {RadarListModel::isWavesAutoRole, "isWavesAutoRole", Radar::FilterAutoSea},
    {RadarListModel::rainRole, "rainRole", Radar::FilterRain},
    {RadarListModel::brightRole, "brightRole", Radar::ColorBrightness},
    {RadarListModel::contrastRole, "contrastRole", Radar::ColorContrast},
    {RadarListModel::opacityRole, "opacityRole", Radar::ColorOpacity},
};

}  // namespace

RadarListModel::RadarListModel(QObject* parent) : QAbstractListModel(parent)
{
    const char* names[] = {"Furuno", "Bridgemaster", "Furuno2", "Bridgemaster2"};
    for (int id = 0; id < 4; ++id) {
        RadarSettingsTmp row;
        // The id equals the row number and is what the event carries, so an edit of the third row
        // is sent with id 2.
        row.id = id;
        row.name = names[id];
        m_rows.append(row);
    }
}

int RadarListModel::parameterOf(int role)
{
    for (const auto& entry : kRadarListRoles)
        if (entry.role == role)
            return entry.parameter;
    return 0;
}

int RadarListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant RadarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const RadarSettingsTmp& row = m_rows.at(index.row());
    switch (role) {
    case nameRole: return QString::fromStdString(row.name);
    case isRliRole: return row.overlayOn;
    case isReduceNoiseRole: return row.reduceNoise;
    case powerRole: return row.gain;
    case isPowerAutoRole: return row.autoGain;
    case wavesRole: return row.sea;
    case isWavesAutoRole: return row.autoSea;
    case rainRole: return row.rain;
    case brightRole: return row.brightness;
    case contrastRole: return row.contrast;
    case opacityRole: return row.opacity;
    default: return {};
    }
}

bool RadarListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Checked before the row is touched: without a dispatcher the edit is refused and the row
    // keeps its old value.
    auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    if (!dispatcher || !index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    const int parameter = parameterOf(role);
    // Refuses roles outside the table, among them Qt::EditRole, which is setData's default
    // argument.
    if (!parameter)
        return false;
    RadarSettingsTmp& row = m_rows[index.row()];
    switch (role) {
    case nameRole: row.name = value.toString().toStdString(); break;
    case isRliRole: row.overlayOn = value.toBool(); break;
    case isReduceNoiseRole: row.reduceNoise = value.toBool(); break;
    // The row stores the converted number while the event carries the original variant: the string
    // "40" is kept as 40 but sent as a string.
    case powerRole: row.gain = value.toInt(); break;
    case isPowerAutoRole: row.autoGain = value.toBool(); break;
    case wavesRole: row.sea = value.toInt(); break;
    case isWavesAutoRole: row.autoSea = value.toBool(); break;
    case rainRole: row.rain = value.toInt(); break;
    case brightRole: row.brightness = value.toInt(); break;
    case contrastRole: row.contrast = value.toInt(); break;
    case opacityRole: row.opacity = value.toInt(); break;
    default: return false;
    }
    // std::any_cast needs the exact type, so a receiver must ask for this same nested pair. The
    // event is posted even when the value equals the one already held.
    dispatcher->postEvent(int(Events::RadarSettingChange),
                          std::any(std::pair<int, std::pair<int, QVariant>>{row.id, {parameter, value}}),
                          korvel::event_dispatch::EventIdentity::empty());
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> RadarListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const auto& entry : kRadarListRoles)
        names.insert(entry.role, entry.name);
    return names;
}

}  // namespace korvel::ecs::gui
