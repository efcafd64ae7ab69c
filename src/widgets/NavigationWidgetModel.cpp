/*
 * Turns sensor events into a state and a short text for each navigation row and passes them on by
 * signals. A static table ties rows to a sensor kind and data type; received data goes to a
 * type-specific handler or the generic one, which checks the checksum before grading source,
 * validity or mode. Switching or reconfiguring a sensor puts the affected rows in error while data
 * of that kind can be expected. The same object lists sensor troubles as translated lines and
 * passes on odometer distances, the area name and the distance mark. initialize() makes the
 * connections.
 */
#include "widgets/NavigationWidgetModel.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/ICellsInfo.h"
#include "sensors/Odometer.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

namespace {

using korvel::sensors::GnssModeIndicator;
using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;
using Role = NavigationWidgetModel::E_NavDataRoles;
using State = NavigationWidgetModel::E_DataTypeState;

struct RoleRow
{
    Role role;
    SensorType kind;
    SensorDatatype dataType;
};

// Which sensor kind and data type feed each row, in ascending role order.
const RoleRow kRoleTable[] = {
    {NavigationWidgetModel::COG_ROLE, SensorType::Position, SensorDatatype::GnssCogSog},
    {NavigationWidgetModel::HDG_ROLE, SensorType::Heading, SensorDatatype::CompassHeading},
    {NavigationWidgetModel::SOG_ROLE, SensorType::Position, SensorDatatype::GnssCogSog},
    {NavigationWidgetModel::STW_ROLE, SensorType::SpeedLog, SensorDatatype::Stw},
    {NavigationWidgetModel::DPT_ROLE, SensorType::Echo, SensorDatatype::EchoDepth},
    {NavigationWidgetModel::POS_ROLE, SensorType::Position, SensorDatatype::GnssLatLon},
    {NavigationWidgetModel::ROT_ROLE, SensorType::Heading, SensorDatatype::Rot},
    {NavigationWidgetModel::WIND_ROLE, SensorType::Weather, SensorDatatype::Anemometer},
};

// Returns a pointer into the static table, valid for the life of the program, or null for a role
// without a row.
const RoleRow* findRow(Role role)
{
    const auto row =
        std::find_if(std::begin(kRoleTable), std::end(kRoleTable), [role](const RoleRow& r) { return r.role == role; });
    return row == std::end(kRoleTable) ? nullptr : row;
}

// Matches the whole source name exactly, case included: "DR" counts, "dr" or "M_DR" does not.
// Position, STW and the generic rows drop to warning for these sources, while COG/SOG and wind
// test the names themselves.
bool isSpecialSource(const std::string& source)
{
    return source == "DR" || source == "EP" || source == "MAN";
}

bool isInvalidMode(GnssModeIndicator mode)
{
    return mode == GnssModeIndicator::NotValid || mode == GnssModeIndicator::NoData;
}

// Heading alone uses this list. Position and COG/SOG instead ask for a precise mode, and only when
// the fix is flagged as precise.
bool isDegradedHeadingMode(GnssModeIndicator mode)
{
    return mode == GnssModeIndicator::Estimated || mode == GnssModeIndicator::Manual ||
           mode == GnssModeIndicator::Simulator;
}

bool isPreciseMode(GnssModeIndicator mode)
{
    return mode == GnssModeIndicator::Differential || mode == GnssModeIndicator::FloatRtk ||
           mode == GnssModeIndicator::Precise || mode == GnssModeIndicator::Rtk;
}

// Identity of a trouble is the four fields together. The same sensor may thus have a lost entry
// and a CRC entry side by side, or two CRC entries for different sentences.
bool sameTrouble(const korvel::sensors::SensorTrouble& a, const korvel::sensors::SensorTrouble& b)
{
    return a.sensorName == b.sensorName && a.kind == b.kind && a.dataType == b.dataType && a.sentence == b.sentence;
}

// The vessel settings; `missing` is logged when the settings hold none.
settings::VesselSettings* vesselSettings(const char* missing)
{
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return nullptr;
    settings::VesselSettings* vessel = settings->vesselSettings();
    if (!vessel)
        LOG_E << missing;
    return vessel;
}

vessel::Odometer* ownShipOdometer()
{
    vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return nullptr;
    vessel::Odometer* odometer = ownShip->odometer();
    if (!odometer)
        LOG_E << "odometer is nullptr";
    return odometer;
}

// Data-type texts, in the general context; built once for the process (a function-local
// static is initialised thread-safely).
const std::map<int, const char*>& dataTypeTexts()
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation files and does not translate it;
    // that happens at lookup, so the cached table does not fix a language. Keys are the numeric
    // values of SensorDatatype, and values absent here, such as 11 and 32, read as "Unknown type".
    static const std::map<int, const char*> texts = {
        {0, QT_TRANSLATE_NOOP("QObject", "LAT/LON")},
        {1, QT_TRANSLATE_NOOP("QObject", "Date/Time")},
        {2, QT_TRANSLATE_NOOP("QObject", "DATUM")},
        {3, QT_TRANSLATE_NOOP("QObject", "COG/SOG")},
        {4, QT_TRANSLATE_NOOP("QObject", "HDOP")},
        {5, QT_TRANSLATE_NOOP("QObject", "Deviation")},
        {6, QT_TRANSLATE_NOOP("QObject", "Magnetic variation")},
        {7, QT_TRANSLATE_NOOP("QObject", "Course")},
        {8, QT_TRANSLATE_NOOP("QObject", "Ownship data")},
        {9, QT_TRANSLATE_NOOP("QObject", "AIS targets data")},
        {10, QT_TRANSLATE_NOOP("QObject", "Depth")},
        {12, QT_TRANSLATE_NOOP("QObject", "Water temperature")},
        {13, QT_TRANSLATE_NOOP("QObject", "Radar parameters")},
        {14, QT_TRANSLATE_NOOP("QObject", "Radar targets message")},
        {15, QT_TRANSLATE_NOOP("QObject", "Radar targets data")},
        {16, QT_TRANSLATE_NOOP("QObject", "Radar target info")},
        {17, QT_TRANSLATE_NOOP("QObject", "Radar target position")},
        {18, QT_TRANSLATE_NOOP("QObject", "BAM heartbeat")},
        {19, QT_TRANSLATE_NOOP("QObject", "BAM acknowledge")},
        {20, QT_TRANSLATE_NOOP("QObject", "STW")},
        {21, QT_TRANSLATE_NOOP("QObject", "ROT")},
        {22, QT_TRANSLATE_NOOP("QObject", "RRT")},
        {23, QT_TRANSLATE_NOOP("QObject", "Distress info")},
        {24, QT_TRANSLATE_NOOP("QObject", "Distress additional info")},
        {25, QT_TRANSLATE_NOOP("QObject", "USW radio target info")},
        {26, QT_TRANSLATE_NOOP("QObject", "BNWAS")},
        {27, QT_TRANSLATE_NOOP("QObject", "AIS text message")},
        {28, QT_TRANSLATE_NOOP("QObject", "AIS text message ACK")},
        {29, QT_TRANSLATE_NOOP("QObject", "NAVTEX message")},
        {30, QT_TRANSLATE_NOOP("QObject", "Anemometer")},
        {31, QT_TRANSLATE_NOOP("QObject", "NSR")},
        {33, QT_TRANSLATE_NOOP("QObject", "Unknown type")},
    };
    return texts;
}

QString inGeneralContext(const char* text)
{
    // The context must be the one given to QT_TRANSLATE_NOOP, or the lookup finds nothing and
    // returns the source text.
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

NavigationWidgetModel::NavigationWidgetModel(QObject* parent) : QObject(parent), m_distanceMark(tr("N/D"))
{
    for (const RoleRow& row : kRoleTable)
        m_states[row.role] = NavDataInfo{};
    registerQml();
    // The texts are translated here once, so they keep the language installed at construction. The
    // table also decides what hasModeText() reports, and a mode left out reads "N/D".
    m_modeTexts = {{GnssModeIndicator::Autonomous, tr("Autonom")}, {GnssModeIndicator::Differential, tr("Diff")},
                   {GnssModeIndicator::Estimated, tr("Estim")},    {GnssModeIndicator::FloatRtk, tr("FRTK")},
                   {GnssModeIndicator::Manual, tr("Manual")},      {GnssModeIndicator::NoData, tr("N/D")},
                   {GnssModeIndicator::Precise, tr("Precise")},    {GnssModeIndicator::Rtk, tr("RTK")},
                   {GnssModeIndicator::Simulator, tr("Sim")},      {GnssModeIndicator::NotValid, tr("Not valid")}};
}

void NavigationWidgetModel::registerQml()
{
    // Once per process: each registration would otherwise add another entry to the type registry.
    static const bool registered = [] {
        qmlRegisterUncreatableType<NavigationWidgetModel>("tolvek.navigationData", 1, 0, "NavigationData", QString());
        // The signals name the enumerations unqualified: queued connections and QML look them up so.
        qRegisterMetaType<E_NavDataRoles>("E_NavDataRoles");
        qRegisterMetaType<E_DataTypeState>("E_DataTypeState");
        return true;
    }();
    Q_UNUSED(registered)
}

// Can be called again: the odometer connection is unique, and a flag guards the sensor
// connections, as a second set would handle each datum twice. Without a sensor manager it stops
// after the odometer, and a later call can complete the rest.
void NavigationWidgetModel::initialize()
{
    if (vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr")) {
        if (vessel::Odometer* odometer = ownShip->odometer())
            connect(odometer, &vessel::Odometer::distanceChanged, this, &NavigationWidgetModel::odometerDistanceChanged,
                    Qt::UniqueConnection);
    }
    if (!lookup::sensorManager("sensor manager is nullptr"))
        return;
    if (!m_sensorsConnected) {
        if (sensorsProc::Sensors* sensors = lookup::sensors(lookup::quiet)) {
            connect(sensors, &sensorsProc::Sensors::sensorConfigChanged, this,
                    &NavigationWidgetModel::onSensorConfigChanged);
            connect(sensors, &sensorsProc::Sensors::sensorSwitched, this, &NavigationWidgetModel::onSensorSwitched);
            connect(sensors, &sensorsProc::Sensors::sensorDataReceived, this,
                    &NavigationWidgetModel::onSensorDataReceived);
            m_sensorsConnected = true;
        }
    }
    // The RMS figure starts in error while it is taken from a sensor.
    korvel::sensors::SwitchSensor rms;
    rms.sensorType = SensorType::Position;
    rms.dataType = SensorDatatype::GnssDeviation;
    onSensorSwitched(rms);
}

// --- Shared rules

bool NavigationWidgetModel::isCRCValid(const korvel::sensors::SensorDataEvent& event) const
{
    // A sentence that carries no checksum passes; only a present and wrong one fails. Missing data
    // fails too, so a handler that went past this test may use event.data.
    return event.data && (!event.data->hasCrc || event.data->crcValid);
}

QString NavigationWidgetModel::getSensorName(const korvel::sensors::SensorDataEvent& event) const
{
    // Data from a master is labelled by its source name with a prefix, "GPS1" becoming "M_GPS1",
    // and the local manager is not asked.
    if (event.fromMaster)
        return QStringLiteral("M_") + QString::fromStdString(event.source);
    const auto manager = lookup::sensorManager("sensor manager is nullptr");
    return manager ? QString::fromStdString(manager->getSensorName(event.source)) : QString();
}

bool NavigationWidgetModel::hasModeText(GnssModeIndicator mode) const
{
    return m_modeTexts.count(mode) > 0;
}

QString NavigationWidgetModel::modeText(GnssModeIndicator mode) const
{
    const auto it = m_modeTexts.find(mode);
    return it == m_modeTexts.end() ? tr("N/D") : it->second;
}

// Only the data state goes to error, with an empty text; no dataTypeSensorChanged is sent, so the
// last reported sensor name is not withdrawn.
void NavigationWidgetModel::rejectChecksum(E_NavDataRoles role)
{
    record(role, DataState_Error);
    emit dataTypeDataChanged(role, DataState_Error, QString());
}

// --- Sensor data

void NavigationWidgetModel::onSensorDataReceived(korvel::sensors::SensorDataEvent event)
{
    // Empty events end here, so the handlers, processGeneric() in particular, can dereference the
    // data at once.
    if (!event.data)
        return;
    // Depth and ROT are the table rows without a handler of their own and are served by the
    // default branch, where types that feed no row end without a signal.
    switch (event.dataType) {
    case SensorDatatype::GnssLatLon: processPos(event); break;
    case SensorDatatype::GnssCogSog: processCogSog(event); break;
    case SensorDatatype::GnssHdop: processHdop(event); break;
    case SensorDatatype::GnssDeviation: processSkp(event); break;
    case SensorDatatype::CompassHeading: processHdg(event); break;
    case SensorDatatype::Stw: processStw(event); break;
    case SensorDatatype::Anemometer: processWind(event); break;
    default: processGeneric(event); break;
    }
}

void NavigationWidgetModel::processGeneric(const korvel::sensors::SensorDataEvent& event)
{
    const SensorDatatype type = event.data->dataType();
    for (const RoleRow& row : kRoleTable) {
        if (row.dataType != type)
            continue;
        if (!isCRCValid(event)) {
            rejectChecksum(row.role);
            return;
        }
        // A special source gives a warning even with valid data. Invalid data is also just a
        // warning here; error is kept for a failed checksum.
        const State state = isSpecialSource(event.source)
                                ? DataState_Warning
                                : (event.data->isValid() ? DataState_Normal : DataState_Warning);
        emit dataTypeDataChanged(row.role, state, QString());
        emit dataTypeSensorChanged(row.role, DataState_Normal, getSensorName(event));
    }
}

void NavigationWidgetModel::processPos(const korvel::sensors::SensorDataEvent& event)
{
    const auto* fix = dynamic_cast<const korvel::sensors::GnssLatLon*>(event.data.get());
    if (!fix)
        return;
    if (!isCRCValid(event)) {
        rejectChecksum(POS_ROLE);
        return;
    }
    const GnssModeIndicator mode = fix->modeIndicator;
    const bool special = isSpecialSource(event.source);
    State sensorState = DataState_Normal;
    State dataState = DataState_Normal;
    // The cases exclude each other and the first match wins: a special source lowers both states,
    // navStatus U or C only the sensor state, integrity D or F only the data state. The mode is
    // looked at only when none of these applies.
    if (special) {
        sensorState = DataState_Warning;
        dataState = DataState_Warning;
    } else if (fix->navStatus == 'U' || fix->navStatus == 'C') {
        sensorState = DataState_Warning;
    } else if (fix->integrity == 'D' || fix->integrity == 'F') {
        dataState = DataState_Warning;
    } else {
        // Error overrides warning by coming second: a precise fix in mode NoData first gets
        // warning as not precise, then error as invalid.
        if (fix->preciseFix && !isPreciseMode(mode))
            dataState = DataState_Warning;
        if (isInvalidMode(mode))
            dataState = DataState_Error;
    }
    // A special source names no mode, but an unknown one still reads "N/D".
    const QString info = special && hasModeText(mode) ? QString() : modeText(mode);
    record(POS_ROLE, dataState);
    emit dataTypeSensorChanged(POS_ROLE, sensorState, getSensorName(event));
    emit dataTypeDataChanged(POS_ROLE, dataState, info);
}

void NavigationWidgetModel::processCogSog(const korvel::sensors::SensorDataEvent& event)
{
    const auto* cogSog = dynamic_cast<const korvel::sensors::GnssCogSog*>(event.data.get());
    if (!cogSog)
        return;
    if (!isCRCValid(event)) {
        rejectChecksum(COG_ROLE);
        rejectChecksum(SOG_ROLE);
        return;
    }
    const GnssModeIndicator mode = cogSog->modeIndicator;
    State state = DataState_Normal;
    // EP and MAN give a warning whatever the mode. DR stays normal as long as the datum is valid
    // and skips the mode tests. For other sources with valid data, a precise fix in Autonomous
    // mode gives warning, and NoData gives error.
    if (event.source == "EP" || event.source == "MAN" || !cogSog->valid) {
        state = DataState_Warning;
    } else if (event.source != "DR") {
        if (cogSog->preciseFix && !isPreciseMode(mode))
            state = DataState_Warning;
        if (isInvalidMode(mode))
            state = DataState_Error;
    }
    const QString source = getSensorName(event);
    QString cogText;
    QString sogText;
    // Without a manager both texts stay empty. With a drift of direction 45 and speed 2 they read
    // "Drift 45°" and "Drift 2 kn" instead of a mode.
    if (event.source == "EP") {
        // Estimated from the manual drift the officer entered.
        if (const auto manager = lookup::sensorManager(lookup::quiet)) {
            const korvel::sensors::DriftSettings drift = manager->getDrift();
            cogText = tr("Drift %1°").arg(drift.direction);
            sogText = tr("Drift %1 kn").arg(drift.speed);
        }
    } else {
        cogText = sogText = modeText(mode);
    }
    record(COG_ROLE, state);
    record(SOG_ROLE, state);
    emit dataTypeSensorChanged(COG_ROLE, DataState_Normal, source);
    emit dataTypeSensorChanged(SOG_ROLE, DataState_Normal, source);
    emit dataTypeDataChanged(COG_ROLE, state, cogText);
    emit dataTypeDataChanged(SOG_ROLE, state, sogText);
}

void NavigationWidgetModel::processHdg(const korvel::sensors::SensorDataEvent& event)
{
    const auto* heading = dynamic_cast<const korvel::sensors::CompassHeading*>(event.data.get());
    if (!heading)
        return;
    if (!isCRCValid(event)) {
        rejectChecksum(HDG_ROLE);
        return;
    }
    const GnssModeIndicator mode = heading->modeIndicator;
    State state = DataState_Normal;
    QString info;
    // Three steps in rising priority: a degraded mode sets warning and its text, an invalid mode
    // replaces the state by error, and a magnetic heading replaces the text. A magnetic heading in
    // Manual mode thus shows warning with "MAG".
    if (isDegradedHeadingMode(mode)) {
        state = DataState_Warning;
        if (!isSpecialSource(event.source))
            info = modeText(mode);
    }
    if (isInvalidMode(mode))
        state = DataState_Error;
    if (heading->isMagnetic)
        info = tr("MAG");
    record(HDG_ROLE, state);
    emit dataTypeSensorChanged(HDG_ROLE, DataState_Normal, getSensorName(event));
    emit dataTypeDataChanged(HDG_ROLE, state, info);
}

void NavigationWidgetModel::processStw(const korvel::sensors::SensorDataEvent& event)
{
    if (!isCRCValid(event)) {
        rejectChecksum(STW_ROLE);
        return;
    }
    const State state = isSpecialSource(event.source) || !event.data->isValid() ? DataState_Warning : DataState_Normal;
    QString info;
    // Only E and M have a text; other marks leave it empty. The mark does not alter the state,
    // which depends on source and validity alone.
    if (event.data->modeMark == 'E')
        info = tr("Estim");
    else if (event.data->modeMark == 'M')
        info = tr("Manual");
    emit dataTypeSensorChanged(STW_ROLE, DataState_Normal, getSensorName(event));
    emit dataTypeDataChanged(STW_ROLE, state, info);
}

void NavigationWidgetModel::processWind(const korvel::sensors::SensorDataEvent& event)
{
    if (!isCRCValid(event)) {
        rejectChecksum(WIND_ROLE);
        return;
    }
    // Dead reckoning and estimates do not touch the wind: only a manual value degrades it.
    const State state = event.data->isValid() && event.source != "MAN" ? DataState_Normal : DataState_Warning;
    emit dataTypeSensorChanged(WIND_ROLE, DataState_Normal, getSensorName(event));
    emit dataTypeDataChanged(WIND_ROLE, state, QString());
}

void NavigationWidgetModel::processHdop(const korvel::sensors::SensorDataEvent& event)
{
    const auto* hdop = dynamic_cast<const korvel::sensors::GnssHdop*>(event.data.get());
    // Unusable data leaves the flag at its last value instead of marking HDOP as bad.
    if (!hdop || !isCRCValid(event))
        return;
    // In single precision, as the sensor sends it; NaN is not good.
    setIsHdopGood(hdop->hdop <= 4.0f);
}

void NavigationWidgetModel::processSkp(const korvel::sensors::SensorDataEvent& event)
{
    if (!isCRCValid(event))
        emit skpStateChanged(DataState_Error);
    else
        emit skpStateChanged(event.data->isValid() ? DataState_Normal : DataState_Warning);
}

void NavigationWidgetModel::setIsHdopGood(bool isHdopGood)
{
    if (m_isHdopGood == isHdopGood)
        return;
    m_isHdopGood = isHdopGood;
    emit isHdopGoodChanged(isHdopGood);
}

void NavigationWidgetModel::setSKP(double skp, bool from_sensor)
{
    settings::VesselSettings* vessel = vesselSettings("ownshipSettings is nullptr");
    if (!vessel)
        return;
    // A sensor-fed figure is in error until its next datum arrives.
    emit skpStateChanged(from_sensor ? DataState_Error : DataState_Normal);
    vessel->setSetting(settings::VesselSettings::RMS_FROM_SENSOR, from_sensor, true);
    vessel->setSetting(settings::VesselSettings::MANUAL_RMS, skp, true);
}

// --- Source switches and configuration changes

void NavigationWidgetModel::onSensorSwitched(korvel::sensors::SwitchSensor switchInfo)
{
    // The RMS figure feeds no row, so reEvaluate() would find nothing; its state is handled here,
    // and only when the setting takes it from a sensor. With a manual figure the switch is
    // ignored.
    if (switchInfo.dataType == SensorDatatype::GnssDeviation) {
        settings::VesselSettings* vessel = vesselSettings("gc settings is nullptr");
        if (vessel && vessel->getSetting(settings::VesselSettings::RMS_FROM_SENSOR).toBool())
            emit skpStateChanged(DataState_Error);
        return;
    }
    reEvaluate(switchInfo.sensorType, switchInfo.dataType, false);
}

void NavigationWidgetModel::onSensorConfigChanged(korvel::sensors::SensorConfig config)
{
    // A configuration names a sensor kind but no data type, so each row of that kind is revisited,
    // for the sensor state only; no data state is sent from here.
    reEvaluate(static_cast<SensorType>(config.type), std::nullopt, true);
}

void NavigationWidgetModel::reEvaluate(SensorType kind, std::optional<SensorDatatype> dataType, bool sensorOnly)
{
    // Without a data type a whole kind matches: Position covers COG, SOG and POS, while Position
    // with GnssCogSog covers COG and SOG. A pair that feeds no row, such as Position with
    // GnssHdop, returns before the manager is asked.
    const auto fed = [&](const RoleRow& row) { return row.kind == kind && (!dataType || row.dataType == *dataType); };
    if (std::none_of(std::begin(kRoleTable), std::end(kRoleTable), fed))
        return;
    const auto manager = lookup::sensorManager("sensor manager is nullptr");
    if (!manager)
        return;
    // The new source shows itself with its next datum: until then the rows wait for it.
    std::vector<korvel::sensors::SensorConfig> configs;
    manager->getSensorConfigs(configs);
    // A configured sensor of the kind means data can be expected, so the rows wait in error. With
    // none configured there is nothing to wait for and they return to normal.
    const bool awaited = std::any_of(configs.begin(), configs.end(), [kind](const korvel::sensors::SensorConfig& c) {
        return c.type == static_cast<int>(kind);
    });
    const State state = awaited ? DataState_Error : DataState_Normal;
    for (const RoleRow& row : kRoleTable) {
        if (!fed(row))
            continue;
        emit dataTypeSensorChanged(row.role, state, QString());
        if (!sensorOnly)
            emit dataTypeDataChanged(row.role, state, QString());
    }
}

// Unlike getSensorName(), which names the sender of a given event, this asks the manager which
// sensor is active for the row's kind and data type. An unknown role or a missing manager gives an
// empty string.
QString NavigationWidgetModel::getActiveSensorName(E_NavDataRoles role) const
{
    const RoleRow* row = findRow(role);
    if (!row)
        return {};
    const auto manager = lookup::sensorManager("sensor manager is nullptr");
    if (!manager)
        return {};
    return QString::fromStdString(manager->getSensorName(manager->getActiveSensorId(row->kind, row->dataType)));
}

void NavigationWidgetModel::saveNavDataOrderAndVisible(QVariantList navData)
{
    settings::Settings* settings = lookup::settings("settings is nullptr");
    settings::EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr;
    if (!ecs) {
        if (settings)
            LOG_E << "settings is nullptr";
        return;
    }
    ecs->setSetting(settings::EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE, navData, true);
}

// --- Sensor troubles

void NavigationWidgetModel::sensorStatusAdded(const korvel::sensors::SensorTrouble& trouble)
{
    // A trouble already listed is ignored without a signal, so repeated reports neither double a
    // line nor refresh the view. New ones go to the end, and sensorsStatusList() keeps this order.
    const auto same = [&](const auto& t) { return sameTrouble(t, trouble); };
    if (std::any_of(m_troubles.begin(), m_troubles.end(), same))
        return;
    m_troubles.push_back(trouble);
    emit sensorsStatusChanged();
}

void NavigationWidgetModel::sensorStatusRemoved(const korvel::sensors::SensorTrouble& trouble)
{
    const auto same = [&](const auto& t) { return sameTrouble(t, trouble); };
    const auto it = std::find_if(m_troubles.begin(), m_troubles.end(), same);
    if (it == m_troubles.end())
        return;
    m_troubles.erase(it);
    emit sensorsStatusChanged();
}

QString NavigationWidgetModel::translateSensorDatatype(const korvel::sensors::SensorDatatype& type) const
{
    const auto& texts = dataTypeTexts();
    const auto it = texts.find(static_cast<int>(type));
    return inGeneralContext(it == texts.end() ? "Unknown type" : it->second);
}

QStringList NavigationWidgetModel::sensorsStatusList() const
{
    // Indexed by the trouble's kind, so the order is fixed: kind 0 is the lost sensor, kind 9 the
    // internal error. A new entry also needs the range test and the choice of arguments below
    // adapted.
    static const char* const templates[] = {
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 lost"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 sentence invalid CRC"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 sentence is invalid"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 sentence is unreliable"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 sentence navigational status is Unsafe"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 sentence navigational status is Caution"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 is unreliable, INS integrity monitoring is doubtful"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 is unreliable, INS integrity monitoring has failed"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor %2 plausibility check in INS fails"),
        QT_TRANSLATE_NOOP("QObject", "%1 sensor internal error"),
    };
    QStringList lines;
    for (const auto& t : m_troubles) {
        // Keeps the array index within its ten entries; a trouble of another kind stays in the
        // list but gets no line.
        if (t.kind < 0 || t.kind > 9)
            continue;
        const QString name = QString::fromStdString(t.sensorName);
        const QString text = inGeneralContext(templates[t.kind]);
        // Kind 9 has only %1. Kinds 0, 6 and 7 name the data type as %2, the rest the sentence:
        // kind 1 from "GPS1" with "GGA" gives "GPS1 sensor GGA sentence invalid CRC". Both
        // arguments go into one arg() call, so that a "%2" inside the name is not taken for a
        // placeholder.
        if (t.kind == 9)
            lines << text.arg(name);
        else if (t.kind == 0 || t.kind == 6 || t.kind == 7)
            lines << text.arg(name, translateSensorDatatype(t.dataType));
        else
            lines << text.arg(name, QString::fromStdString(t.sentence));
    }
    return lines;
}

// --- Odometer, water area and distance mark

double NavigationWidgetModel::getTripDistance() const
{
    const vessel::Odometer* odometer = ownShipOdometer();
    // A distance of -1 stands for no odometer, which keeps it apart from a true zero.
    return odometer ? odometer->tripDistance() : -1.0;
}

double NavigationWidgetModel::getTotalDistance() const
{
    const vessel::Odometer* odometer = ownShipOdometer();
    return odometer ? odometer->totalDistance() : -1.0;
}

void NavigationWidgetModel::setAreaName(const QString& name)
{
    m_areaName = name;
    emit areaNameChanged(name);
}

void NavigationWidgetModel::setDistMark(const DistanceMarkInfo& mark)
{
    // The number is printed without conversion, so a relative mark has to carry metres and any
    // other kilometres. Relative marks show name, sign and whole metres, -35.4 ending in "-35 m";
    // others show one decimal, 2.34 giving "2.3 km". Exactly zero counts as no mark.
    const double d = mark.distance;
    QString text;
    // No mark, or none the engine could measure: never "nan km".
    if (d == 0.0 || !std::isfinite(d))
        text = tr("N/D");
    else if (mark.relative)
        text = QString::fromStdWString(mark.name) + QLatin1Char(' ') + (d > 0 ? QLatin1Char('+') : QLatin1Char('-')) +
               QString::number(std::abs(d), 'f', 0) + QLatin1Char(' ') + tr("m");
    else
        text = QString::number(d, 'f', 1) + QLatin1Char(' ') + tr("km");
    m_distanceMark = text;
    emit distanceMarkChanged(text);
}

}  // namespace korvel::ecs::gui
