/*
 * Lists the configured sensors for the GUI and edits one of them at a time against the sensor
 * manager. readSensors copies the manager's configurations into m_sensors, sorts them and finds
 * the edited sensor again by its id, since rows move. Opening a sensor in the editor starts a
 * trace, whose lines arrive through SensorCallback in three monitors guarded by m_monitorLock. The
 * editor reads its values as a map, keeps the sentence and talker lists in the model meanwhile,
 * and saves through a checked copy of the configuration. Position differences are stored per
 * sensor, and the chosen one is drawn on the chart.
 */
#include "sensors/SensorsListModel.h"

#include <syslog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <QDateTime>
#include <QGeoCoordinate>
#include <QVector>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/SystemLog.h"
#include "sdk/IOwnShipManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/PortrayalParameterScene.h"
#include "settings/SensorSettings.h"
#include "settings/SettingRules.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;
using settings::SensorSettings;

namespace {

// The position in this table is the group number: "MISC" is 0, "TGTD" is 1. groupNameOf turns a
// number into a name with it and getSpecifiedIpAndPort a name into a number, so an entry inserted
// in the middle would shift the groups behind it.
const char* const kTransmissionGroups[] = {
    "MISC",   "TGTD",   "SATD",   "NAVD",   "VDRD",   "RCOM",   "TIME",   "PROP",   "USR1",   "USR2",
    "USR3",   "USR4",   "USR5",   "USR6",   "USR7",   "USR8",   "BAM1",   "BAM2",   "CAM1",   "CAM2",
    "NETA",   "PGP1",   "PGP2",   "PGP3",   "PGP4",   "PGB1",   "PGB2",   "PGB3",   "PGB4",   "RAUDP1",
    "RAUDP2", "RAUDP3", "RAUDP4", "RAUDP5", "RRUDP1", "RRUDP2", "RRUDP3", "RRUDP4", "RRUDP5",
};
// 39 names, so valid group numbers run from 0 to 38; groupNameOf checks against this before it
// indexes the table.
constexpr int kGroupCount = int(std::size(kTransmissionGroups));

// Sentences an INS keeps when the sensor takes its data from the INS.
const QStringList& insSentences()
{
    // Compared with whole names. The status report carries a star in the editor list and is not in
    // this set, so setInsEnabled has to treat it before it looks here.
    static const QStringList set{"GLL", "DPT", "DTM", "THS", "VBW", "VDR", "VTG", "ZDA"};
    return set;
}

// Types of which the list may hold one sensor at most; canAddSpecificDevice refuses a second one.
bool singleInstance(int type)
{
    switch (static_cast<SensorType>(type)) {
    case SensorType::Bam:
    case SensorType::Bnwas:
    case SensorType::Vdr:
    case SensorType::Routes:
    case SensorType::SfiTransmitter: return true;
    default: return false;
    }
}

// The editor page of a sensor type; empty for a type without one.
QString editorPage(int type)
{
    // The three types with a page of their own are tested before the range 0 to 15, so that they
    // get that page even if their number lies within the range. The empty result makes editDevice
    // refuse the sensor.
    QString file;
    if (type == int(SensorType::Vdr))
        file = QStringLiteral("VdrSensor.qml");
    else if (type == int(SensorType::Routes))
        file = QStringLiteral("RouteSensor.qml");
    else if (type == int(SensorType::SfiTransmitter))
        file = QStringLiteral("SfiTransmitter.qml");
    else if (type >= 0 && type <= 15)
        file = QStringLiteral("Sensor.qml");
    return file.isEmpty() ? QString() : QString::fromLatin1(SensorsListModel::kPagesRoot) + file;
}

// Saving such a sensor takes name, priority, timeout, position, talkers and sentences from the
// editor. For the three types excluded here those fields keep the values they had in the
// configuration.
bool hasOwnIdentity(int type)
{
    return type != int(SensorType::Vdr) && type != int(SensorType::Routes) && type != int(SensorType::SfiTransmitter);
}

// An unknown code gives an empty text, so the info line then shows nothing after "Parity: ".
QString parityText(int parity)
{
    switch (parity) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Odd");
    case 2: return QStringLiteral("Even");
    default: return {};
    }
}

// The argument is a code and not a count: 0 reads "1", 1 reads "1.5" and 2 reads "2". An unknown
// code reads "1" as well.
QString stopBitsText(int stopBits)
{
    switch (stopBits) {
    case 1: return QStringLiteral("1.5");
    case 2: return QStringLiteral("2");
    default: return QStringLiteral("1");
    }
}

// A mode outside 0 to 3 gives an empty text, which leaves the mode part of the info line without a
// value.
QString modeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("232");
    case 1: return QStringLiteral("422");
    case 2: return QStringLiteral("485_2W");
    case 3: return QStringLiteral("485_4W");
    default: return {};
    }
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// A key the page left out arrives as an invalid QVariant and becomes an empty string. For an
// address this means that a missing key clears it and does not keep the old one.
std::string toUtf8(const QVariant& value)
{
    return value.toString().toUtf8().toStdString();
}

// The first ";" part of an editor list entry: the sentence or talker it is about.
QString entryName(const QString& entry)
{
    return entry.section(QLatin1Char(';'), 0, 0);
}

// A number the page sent for `key`, within its row of the sensor parameters' table (the editor
// takes its range from the same row): a missing or empty value counts as 0; a value that is no
// number or lies outside the row's range sets `failure` to `error`.
double ruledNumber(const QVariantMap& params, const char* key, const char* error, QString& failure)
{
    // An empty field leaves number at 0 and ok at true, but the 0 still has to pass the range
    // check below: with a row that starts at 1, an empty field is refused.
    const QVariant value = params.value(QLatin1String(key));
    double number = 0;
    bool ok = true;
    if (value.isValid() && !value.isNull() &&
        !(value.userType() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        number = value.toDouble(&ok);
    // A key without a row in the table is refused too, so a new numeric parameter needs its row
    // before the editor can save it.
    const settings::SettingRule* row = settings::sensorParameterRule(QLatin1String(key));
    // NaN compares false with both bounds and would pass the range check alone, hence the separate
    // test for a finite number.
    if (!row || !ok || !std::isfinite(number) || number < row->from || number > row->to) {
        failure = QString::fromLatin1(error);
        return 0;
    }
    return number;
}

}  // namespace

// --- Trace callback

QString SensorCallback::escape(const char* data, size_t size)
{
    // Printable ASCII from 0x20 to 0x7E stays as it is, other bytes become four characters.
    // Carriage return 0x0D gives the text \x0D: high nibble 0, low nibble D. Control characters of
    // a sentence thus stay visible in the monitor.
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(int(size));
    for (size_t i = 0; i < size; ++i) {
        // Through unsigned char, because a plain char may be signed: 0xE9 would be negative, and
        // the shift below would then index outside kHex.
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte >= 0x20 && byte <= 0x7E) {
            out.append(QLatin1Char(char(byte)));
        } else {
            // The array has no terminating zero, so the length 4 must be given when it is
            // appended.
            const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
            out.append(QLatin1String(escaped, 4));
        }
    }
    return out;
}

// The trace methods hold the same lock while they call the model. This therefore waits for a call
// in progress, and after it returns later calls find a null pointer. The model must call it before
// its members go.
void SensorCallback::detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_model = nullptr;
}

// The text is escaped before the lock is taken, which keeps the lock short. The model is then
// called with the lock held, so it cannot be destroyed in the middle of the call. Code reached
// from there must not call detach on the same thread, as the mutex is not recursive.
void SensorCallback::formatedTrace(const std::string& trace)
{
    const QString line = escape(trace.data(), trace.size());
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_model)
        m_model->appendToFormatedMonitor(line);
}

void SensorCallback::rawTrace(const std::vector<char>& trace)
{
    const QString line = escape(trace.data(), trace.size());
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_model)
        m_model->appendToRawMonitor(line);
}

// Carries the whole sorted picture each time and not one new line, so the model replaces its list.
// A line is the local time of the entry and its escaped text, such as "14:05:09 " followed by the
// sentence.
void SensorCallback::sortedTrace(const SortedTrace& trace)
{
    QStringList lines;
    for (const auto& [key, entry] : trace) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(entry.first.time_since_epoch()).count();
        const QString time = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("hh:mm:ss"));
        lines << time + QLatin1Char(' ') + escape(entry.second.data(), entry.second.size());
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_model)
        m_model->setToSortMonitor(lines);
}

// --- The list

SensorsListModel::SensorsListModel(QObject* parent)
    : QAbstractListModel(parent), m_callback(std::make_shared<SensorCallback>(this))
{
}

SensorsListModel::~SensorsListModel()
{
    // The host may hold the callback beyond us: from here on its calls find no model.
    m_callback->detach();
    // After the detach, the manager is asked to let go of the callback, so that it does not go on
    // tracing for a model that is gone.
    stopEditTrace();
}

// Until this runs, or when the sensor manager is missing, the list stays empty.
void SensorsListModel::initialize()
{
    readSensors();
}

// The list is flat: a row has no children, so a valid parent gives 0.
int SensorsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_sensors.size());
}

QHash<int, QByteArray> SensorsListModel::roleNames() const
{
    return {{TypeRole, "typeRole"}, {NameRole, "nameRole"},       {PriorityRole, "priorityRole"},
            {InfoRole, "infoRole"}, {EnabledRole, "enabledRole"}, {IdRole, "idRole"}};
}

QVariant SensorsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || !validRow(index.row()))
        return {};
    const SensorConfig& sensor = m_sensors[size_t(index.row())];
    switch (role) {
    case TypeRole: return static_cast<uint>(sensor.type);
    case NameRole: return fromUtf8(sensor.name);
    // The priority is stored in 64 bits; the view and the editor get its low 32 bits.
    case PriorityRole: return static_cast<uint>(sensor.priority & 0xFFFFFFFFu);
    case InfoRole: return infoText(sensor);
    case EnabledRole: return sensor.active;
    case IdRole: return fromUtf8(sensor.id);
    default: return {};
    }
}

// One line about the connection, built from the fields that matter for the port type: a TCP server
// shows just its port, a TCP client address and port. A port type without a text of its own shows
// whether the manager reports the connection as established, or nothing without a manager.
QString SensorsListModel::infoText(const SensorConfig& sensor) const
{
    const QString address = fromUtf8(sensor.address);
    const QString port = QString::number(sensor.port);
    switch (sensor.portType) {
    case PortTcpClient: return tr("TCP client") + tr(" | IP: %1 | Port: %2").arg(address, port);
    case PortCom:
        // The arguments fill the placeholders by number and not by place in the text. The mode is
        // the sixth argument but %6 stands first, so the line begins "COM port | Mode: 422 |
        // TTY-Port: ".
        return tr("COM port") + tr("%6 | TTY-Port: %1 | Speed: %2 | Bits: %3 | Parity: %4 | Stop bits: %5")
                                    .arg(address, QString::number(sensor.baudRate), QString::number(sensor.dataBits),
                                         parityText(sensor.parity), stopBitsText(sensor.stopBits),
                                         tr(" | Mode: ") + modeText(sensor.serialMode));
    case PortIec61162_450: return QStringLiteral("61162-450") + tr(" | IP: %1 | Port: %2").arg(address, port);
    case PortTcpServer: return tr("TCP server") + tr(" | Port: %1").arg(port);
    case PortUdpReceive: return tr("UDP receive") + tr(" | Port: %1").arg(port);
    case PortUdpSend: return tr("UDP send") + tr(" | IP: %1 | Port: %2").arg(address, port);
    case PortNone: return tr("No port");
    default: break;
    }
    const auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return {};
    return manager->isPortConnected(sensor.connectionId) ? tr("Established") : tr("Not established");
}

// Takes the manager's configurations as the new truth; local changes the manager does not have are
// lost. Without a manager the old list stays.
void SensorsListModel::readSensors()
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return;
    std::vector<SensorConfig> configs;
    manager->getSensorConfigs(configs);
    beginResetModel();
    m_sensors = std::move(configs);
    // By type, then by rising priority value. Equal pairs keep the order in which the manager gave
    // them, so rows do not jump about between two readings.
    std::stable_sort(m_sensors.begin(), m_sensors.end(), [](const SensorConfig& a, const SensorConfig& b) {
        return a.type != b.type ? a.type < b.type : a.priority < b.priority;
    });
    endResetModel();
    // Before the signal, so that listeners which ask for the edited sensor find m_editIndex
    // already pointing at the new row.
    followEditedSensor();
    emit sensorsListChanged();
}

// Rows are not stable, ids are: a sensor edited in row 3 may stand in row 1 after a new priority.
// The index is looked up again by m_editId, and when the sensor has gone the editor closes.
void SensorsListModel::followEditedSensor()
{
    if (m_editIndex < 0)
        return;
    const auto it = std::find_if(m_sensors.begin(), m_sensors.end(),
                                 [this](const SensorConfig& sensor) { return sensor.id == m_editId; });
    if (it == m_sensors.end()) {
        editCancel();
        return;
    }
    m_editIndex = int(it - m_sensors.begin());
}

std::vector<SensorConfig> SensorsListModel::getSpecificSensors(SensorType type) const
{
    std::vector<SensorConfig> found;
    for (const auto& s : m_sensors)
        if (s.type == static_cast<int>(type))
            found.push_back(s);
    return found;
}

// The sensor type names are translated in the QObject context, where the catalogue keeps them.
QString SensorsListModel::getSensorTypeText(int type) const
{
    switch (type) {
    case int(SensorType::Position): return QObject::tr("Position");
    case int(SensorType::Heading): return QObject::tr("Heading");
    case int(SensorType::Ais): return QObject::tr("AIS");
    case int(SensorType::Echo): return QObject::tr("Echo");
    case int(SensorType::Arpa): return QObject::tr("ARPA");
    case int(SensorType::Bam): return QObject::tr("BAM");
    case int(SensorType::SpeedLog): return QObject::tr("Speed Log");
    case int(SensorType::Bnwas): return QObject::tr("BNWAS");
    case int(SensorType::Pelorus): return QObject::tr("Pelorus");
    case int(SensorType::Vdr): return QObject::tr("VDR");
    case int(SensorType::Routes): return QObject::tr("Routes");
    case int(SensorType::DscRadio): return QObject::tr("DSC Radio");
    case int(SensorType::Navtex): return QObject::tr("NAVTEX");
    case int(SensorType::Weather): return QObject::tr("Weather");
    case int(SensorType::SfiTransmitter): return QObject::tr("SFI Transmitter");
    default: return QObject::tr("Unknown type");
    }
}

QStringList SensorsListModel::getTransmissionGroups() const
{
    QStringList names;
    for (const char* name : kTransmissionGroups)
        names << QString::fromLatin1(name);
    return names;
}

// Also fills m_availableTypes, entry for entry with the returned texts. The indices given to
// canAddSpecificDevice and addDevice refer to that list, so the page has to call this first and
// use the positions of the latest result.
QStringList SensorsListModel::getAvailableDevices()
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return {};
    std::vector<SensorType> offered;
    manager->getAvailableDeviceTypes(offered);
    // The type -1 has no case, so this yields the translated text for unknown types, against which
    // the offered types are compared.
    const QString unknown = getSensorTypeText(-1);
    m_availableTypes.clear();
    QStringList texts;
    for (SensorType type : offered) {
        const QString text = getSensorTypeText(int(type));
        // Skipped in both lists together; dropping it from the texts alone would make later
        // indices pick the wrong type.
        if (text == unknown)
            continue;
        m_availableTypes.push_back(type);
        texts << text;
    }
    return texts;
}

// The index counts in the list from getAvailableDevices. A single instance type is refused while
// m_sensors holds one of its kind; other types can be added repeatedly.
bool SensorsListModel::canAddSpecificDevice(int index) const
{
    if (index < 0 || index >= int(m_availableTypes.size()))
        return false;
    const int type = int(m_availableTypes[size_t(index)]);
    return !singleInstance(type) || std::none_of(m_sensors.begin(), m_sensors.end(),
                                                 [type](const SensorConfig& sensor) { return sensor.type == type; });
}

// The new sensor gets the translated type name, in the language active now, as its stored name.
// The list is read again because the configuration with its id is made by the manager.
void SensorsListModel::addDevice(int index)
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager || index < 0 || index >= int(m_availableTypes.size()))
        return;
    const SensorType type = m_availableTypes[size_t(index)];
    const std::string name = getSensorTypeText(int(type)).toUtf8().toStdString();
    if (!manager->addSensor(type, name))
        return;
    LOG_T << "ADDED SENSOR: " << name;
    readSensors();
}

void SensorsListModel::deleteSensor(int row)
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager || !validRow(row))
        return;
    // The host lets go of the port before the sensor goes.
    SensorConfig off = m_sensors[size_t(row)];
    // Switched off in a copy: the list itself changes only when readSensors runs after a
    // successful removal.
    off.active = false;
    manager->changeSensor(off);
    if (!manager->removeSensor(off.id))
        return;
    LOG_T << "sensor removed: " << off.id;
    readSensors();
}

// The row is checked here as well as in changeActive, since its current state is read before the
// call. This way of switching is written to the system log.
void SensorsListModel::switchSensor(int row)
{
    if (validRow(row))
        changeActive(row, !m_sensors[size_t(row)].active, true);
}

// The same change as switchSensor but to a given state and without an entry in the system log.
void SensorsListModel::setSensorActive(int row, bool active)
{
    changeActive(row, active, false);
}

// Sets the new state in the list, offers it to the manager and takes it back on refusal. Log entry
// and signals follow only after acceptance, so a refused switch leaves no trace of a change.
void SensorsListModel::changeActive(int row, bool active, bool toSystemLog)
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager || !validRow(row))
        return;
    SensorConfig& sensor = m_sensors[size_t(row)];
    const bool before = sensor.active;
    sensor.active = active;
    if (!manager->changeSensor(sensor)) {
        // The switch shows what the host has, not what was asked.
        sensor.active = before;
        return;
    }
    if (toSystemLog) {
        // A sensor without a name appears in the log by its id.
        const std::string label = sensor.name.empty() ? sensor.id : sensor.name;
        systemLog::write(LOG_NOTICE, "SNS-CHN - Sensor '" + label + (active ? "' enabled" : "' disabled"));
    }
    emit dataChanged(index(row), index(row));
    emit sensorSwithed();
}

// The value must lie within the "Priority" row of the parameter table, otherwise nothing happens.
// The sensor keeps its place in the list after the change; the new order shows with the next
// readSensors.
void SensorsListModel::setSensorPriority(const QString& id, int priority)
{
    const settings::SettingRule* row = settings::sensorParameterRule(QStringLiteral("Priority"));
    if (!row || priority < row->from || priority > row->to)
        return;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "SensorManager is nullptr";
        return;
    }
    const std::string sensorId = id.toUtf8().toStdString();
    for (size_t row = 0; row < m_sensors.size(); ++row) {
        SensorConfig& sensor = m_sensors[row];
        if (sensor.id != sensorId)
            continue;
        // Kept so that a refusal can restore it: the list must not show a priority the manager has
        // not taken.
        const uint64_t before = sensor.priority;
        sensor.priority = uint64_t(priority);
        if (!manager->changeSensor(sensor)) {
            LOG_E << "Can't change sensor prior;";
            sensor.priority = before;
            continue;
        }
        emit dataChanged(index(int(row)), index(int(row)), {PriorityRole});
    }
}

// --- The editor

void SensorsListModel::setSettingsPage(const QString& page)
{
    if (page == m_settingsPage)
        return;
    m_settingsPage = page;
    emit settingsPageChanged();
}

// Row -1 closes the editor. For another row the page is determined first, so an invalid row or a
// type without a page leaves the current editing session and its trace as they were.
void SensorsListModel::editDevice(int row)
{
    if (row == -1) {
        editCancel();
        return;
    }
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!validRow(row) || !manager)
        return;
    const SensorConfig& sensor = m_sensors[size_t(row)];
    const QString page = editorPage(sensor.type);
    if (page.isEmpty()) {
        LOG_T << "Bad sensor type";
        return;
    }
    // The same sensor opened again while its manager still lives: the trace goes on and the
    // monitors keep their lines. If the manager has gone, m_tracing is expired and the trace is
    // started anew.
    const bool tracing = m_editIndex >= 0 && m_editId == sensor.id && !m_tracing.expired();
    // One trace at a time: the sensor edited before lets go of it.
    if (m_editIndex >= 0 && !tracing)
        stopEditTrace();
    // Only after stopEditTrace, which uses m_editId to name the sensor whose trace ends.
    m_editIndex = row;
    m_editId = sensor.id;
    setSettingsPage(page);
    if (tracing)
        return;
    manager->startTrace(sensor.id, m_callback);
    // A weak reference: it tells later which manager has the callback without keeping that manager
    // alive.
    m_tracing = manager;
}

void SensorsListModel::stopEditTrace()
{
    // The manager that holds the callback, also when the core has lost its reference.
    if (auto manager = m_tracing.lock())
        manager->stopTrace(m_editId, m_callback);
    // From here a second call stops no trace and merely clears the monitors, so editCancel and the
    // destructor may both come through here.
    m_tracing.reset();
    std::lock_guard<std::mutex> lock(m_monitorLock);
    m_formatedMonitor.clear();
    m_rawMonitor.clear();
    m_sortMonitor.clear();
}

// The trace ends first, while m_editId still names its sensor. Emptying the sentence and talker
// lists also makes the next sensor's lists count as a change.
void SensorsListModel::editCancel()
{
    stopEditTrace();
    m_editIndex = -1;
    m_editId.clear();
    m_editError.clear();
    setEditSensorSentences({});
    setEditSensorTalkers({});
    setSettingsPage(QString::fromLatin1(kListPage));
}

// Lists every sentence the manager supports for the type as "name;enabled;checksum". One the
// sensor uses with a checksum ends in ";t;t", one without in ";t;f", an unused one in ";f;f". The
// status report gets a star behind its name, but the search below compares the plain name.
void SensorsListModel::readEditSensorSentences()
{
    if (!validRow(m_editIndex))
        return;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "SensorManager is nullptr";
        return;
    }
    const SensorConfig& sensor = m_sensors[size_t(m_editIndex)];
    QStringList list;
    for (const std::string& formatter : manager->getSupportedSentences(static_cast<SensorType>(sensor.type))) {
        QString label = fromUtf8(formatter);
        if (label == QLatin1String(kStatusReport))
            label += QLatin1Char('*');
        const auto it = std::find_if(sensor.sentences.begin(), sensor.sentences.end(),
                                     [&](const SensorSentence& s) { return s.name == formatter; });
        if (it != sensor.sentences.end())
            list << label + (it->crc ? QStringLiteral(";t;t") : QStringLiteral(";t;f"));
        else
            list << label + QStringLiteral(";f;f");
    }
    setEditSensorSentences(list);
}

// An equal list returns at once and keeps the INS state and the saved list. A new one replaces
// both lists; if it holds the status report, the flag of that entry decides whether INS mode is
// on.
void SensorsListModel::setEditSensorSentences(const QStringList& sentences)
{
    if (sentences == m_editSentences)
        return;
    m_editSentences = sentences;
    m_savedSentences = sentences;
    // The saved list is the one before INS mode: the status report stays off there.
    for (QString& entry : m_savedSentences) {
        // Matched by its beginning, because the entry carries the star and the flags behind the
        // name.
        if (!entry.startsWith(QLatin1String(kStatusReport)))
            continue;
        const QStringList parts = entry.split(QLatin1Char(';'));
        if (parts.size() == 3) {
            m_insEnabled = parts[1] == QLatin1String("t");
            entry = parts[0] + QStringLiteral(";f;") + parts[2];
        }
        break;
    }
    emit editSensorSentencesChanged();
}

// The name must be as it stands in the list, with the star for the status report. A checksum flag
// counts only for an enabled sentence: enabled false with crc true gives ";f;f". With notify false
// the list changes without a signal. An unknown name changes nothing.
void SensorsListModel::setSentenceEnabled(const QString& sentence, bool enabled, bool crc, bool notify)
{
    for (QString& entry : m_editSentences) {
        if (entryName(entry) != sentence)
            continue;
        entry = sentence + (enabled ? QStringLiteral(";t;") : QStringLiteral(";f;")) +
                (enabled && crc ? QStringLiteral("t") : QStringLiteral("f"));
        break;
    }
    if (notify)
        emit editSensorSentencesChanged();
}

// Switching on saves the list, enables the status report and disables what is outside
// insSentences: "RMC;t;t" becomes "RMC;f;f" while "GLL;t;t" stays. Switching off brings the saved
// list back, so sentence changes made in INS mode are dropped.
void SensorsListModel::setInsEnabled(bool enabled)
{
    if (enabled == m_insEnabled)
        return;
    m_insEnabled = enabled;
    if (enabled) {
        // Before the loop below alters the entries; taken later, the earlier choice could not be
        // restored.
        m_savedSentences = m_editSentences;
        const QString starred = QLatin1String(kStatusReport) + QLatin1Char('*');
        for (QString& entry : m_editSentences) {
            const QStringList parts = entry.split(QLatin1Char(';'));
            if (parts.size() != 3)
                continue;
            if (parts[0] == starred)
                entry = starred + QStringLiteral(";t;") + parts[2];
            else if (!insSentences().contains(parts[0]))
                entry = parts[0] + QStringLiteral(";f;f");
        }
    } else {
        m_editSentences = m_savedSentences;
    }
    emit editSensorSentencesChanged();
}

void SensorsListModel::setEditSensorTalkers(const QStringList& talkers)
{
    if (talkers == m_editTalkers)
        return;
    m_editTalkers = talkers;
    emit editSensorTalkersChanged();
}

// Entries have two parts here, such as "GP;t", and no checksum flag. The signal is sent even when
// the talker is not in the list.
void SensorsListModel::setTalkerEnabled(const QString& talker, bool enabled)
{
    for (QString& entry : m_editTalkers) {
        if (entryName(entry) == talker) {
            entry = talker + (enabled ? QStringLiteral(";t") : QStringLiteral(";f"));
            break;
        }
    }
    emit editSensorTalkersChanged();
}

// Increasing moves the entry towards the front. Returns the index where it ends up, so the page
// can keep it selected: with three entries, increasing 2 gives 1, while increasing 0 gives 0
// without a signal.
int SensorsListModel::changeTalkerPriority(int index, bool increase)
{
    if (index < 0 || index >= m_editTalkers.size())
        return index;
    const int to = increase ? index - 1 : index + 1;
    if (to < 0 || to >= m_editTalkers.size())
        return index;
    m_editTalkers.swapItemsAt(index, to);
    emit editSensorTalkersChanged();
    return to;
}

// Names the origin of the sensor's address and port. The type's default endpoint is tested first,
// so it wins over a group with the same endpoint; what matches neither is "Manual". A matching
// group whose number has no name in the table gives an empty text.
QString SensorsListModel::groupNameOf(const SensorConfig& sensor, const std::shared_ptr<ISensorManager>& manager) const
{
    const Endpoint endpoint{sensor.address, sensor.port};
    // Without a manager the default is an empty address and port 0, so a sensor with no endpoint
    // set still reads "Defaults".
    const Endpoint standard =
        manager ? manager->getDefaultEndpoint(static_cast<SensorType>(sensor.type)) : Endpoint{std::string(), 0};
    if (endpoint == standard)
        return tr("Defaults");
    if (manager) {
        for (const auto& [group, groupEndpoint] : manager->getTransmissionGroupEndpoints()) {
            if (groupEndpoint == endpoint)
                return group >= 0 && group < kGroupCount ? QString::fromLatin1(kTransmissionGroups[group]) : QString();
        }
    }
    return tr("Manual");
}

// Collects the values for the editor page and, through readEditSensorSentences, refreshes the
// sentence list as well. The keys are not quite those taken back on saving: "IP" and "Port" go
// out, while the save reads keys by port type, such as "TcpIP" and "TcpPort".
QVariantMap SensorsListModel::getEditableSensorParameters()
{
    if (!validRow(m_editIndex))
        return {};
    const auto manager = lookup::sensorManager(lookup::quiet);
    const SensorConfig& sensor = m_sensors[size_t(m_editIndex)];
    const auto type = static_cast<SensorType>(sensor.type);
    QVariantMap map;
    map["Name"] = fromUtf8(sensor.name);
    map["SensorType"] = sensor.type;
    const QString typeText = getSensorTypeText(sensor.type);
    map["Type"] = typeText == getSensorTypeText(-1) ? QStringLiteral("sensor") : typeText;
    map["Priority"] = static_cast<int>(sensor.priority & 0xFFFFFFFFu);
    // Stored in milliseconds, edited in whole seconds: 30000 becomes 30, and saving multiplies by
    // 1000 again.
    map["Timeout"] = static_cast<uint>(sensor.timeoutMs / 1000);
    map["PosX"] = sensor.posX;
    map["PosY"] = sensor.posY;
    map["diffCorr"] = sensor.diffCorr;
    map["PortType"] = sensor.portType;
    map["StrictParsing"] = sensor.strictParsing;
    map["DataRecording"] = sensor.dataRecording;
    map["RSTA"] = sensor.rsta;
    map["BinaryMode"] = sensor.binaryMode;
    map["MEIVersion"] = sensor.meiVersion == 1 ? 1 : 0;
    map["Device"] = int(sensor.device);
    map["Chanel"] = int(sensor.channel);
    // These four values live in the sensor settings and not in the sensor's configuration; saving
    // writes them back there.
    if (type == SensorType::Vdr) {
        SensorSettings* vdr = nullptr;
        if (auto* store = lookup::settings(lookup::quiet))
            vdr = store->sensorSettings();
        // The built-in defaults when the settings are missing.
        map["VDR_IMAGE_FORMAT"] = vdr ? vdr->getSetting(SensorSettings::VDR_IMAGE_FORMAT).toInt() : 1;
        map["VDR_SFI"] = vdr ? vdr->getSetting(SensorSettings::VDR_SFI).toString() : QStringLiteral("VR0001");
        map["VDR_ACTIVE_INTERVAL"] = vdr ? vdr->getSetting(SensorSettings::VDR_ACTIVE_INTERVAL).toInt() : 15;
        map["VDR_START_SHIFT"] = vdr ? vdr->getSetting(SensorSettings::VDR_START_SHIFT).toInt() : 8;
    }
    if (sensor.portType != PortNone) {
        const QString address = fromUtf8(sensor.address);
        // Only a TCP client and a UDP sender have a remote address to show here; other port types
        // get the loopback address as a start value.
        map["IP"] =
            sensor.portType == PortTcpClient || sensor.portType == PortUdpSend ? address : QStringLiteral("127.0.0.1");
        map["Port"] = int(sensor.port);
        QVector<int> ports;
        QStringList ttys;
        if (manager) {
            QStringList ips;
            QStringList sfi;
            for (const auto& [hardware, ip] : manager->getNetworkInterfaces()) {
                ips << fromUtf8(ip);
                // An interface is recognised by its hardware address. The entry is "ON;", the
                // instance number and the label for a configured one, and "OFF;0;" with the label
                // otherwise; setEditableSensorParameters splits it the same way.
                const auto it = std::find_if(sensor.sfiInstances.begin(), sensor.sfiInstances.end(),
                                             [&](const SfiTransmitterInstance& s) { return s.address == hardware; });
                const QString label = fromUtf8(hardware) + QStringLiteral(" (") + fromUtf8(ip) + QLatin1Char(')');
                sfi << (it != sensor.sfiInstances.end()
                            ? QStringLiteral("ON;") + QString::number(it->instance) + QLatin1Char(';') + label
                            : QStringLiteral("OFF;0;") + label);
            }
            map["AvailableIpInterfaces"] = ips;
            map["SfiCollisionDetectionConfig"] = sfi;
            for (const auto& entry : manager->getAvailablePortTypes(type))
                ports << entry.first;
            for (const std::string& tty : manager->getSerialPorts())
                ttys << fromUtf8(tty);
        }
        // QVector<int> has no direct conversion to QVariant, so it is wrapped explicitly.
        map["AvailablePorts"] = QVariant::fromValue(ports);
        map["TTYs"] = ttys;
        // For a port that is not serial yet, the first serial port found is proposed; value(0)
        // gives an empty string when there is none.
        map["Path"] = sensor.portType == PortCom ? address : ttys.value(0);
        map["BaudRate"] = static_cast<uint>(sensor.baudRate);
        map["Bits"] = static_cast<uint>(sensor.dataBits);
        map["Parity"] = sensor.parity;
        map["StopBits"] = sensor.stopBits;
        map["Mode"] = sensor.serialMode;
        map["CheckSfi"] = sensor.checkSfi;
        map["CheckTagCrc"] = sensor.checkTagCrc;
        map["TagPedantic"] = sensor.tagPedantic;
        map["TransmissionGroups"] = getTransmissionGroups();
        map["UdpSenderIP"] = address;
        map["UdpSenderPort"] = int(sensor.port);
        map["ListenAddress"] = fromUtf8(sensor.listenAddress);
        map["TrGroupName"] = groupNameOf(sensor, manager);
        map["isPosition"] = type == SensorType::Position;
    }
    QStringList talkers;
    for (const std::string& talker : sensor.talkers)
        talkers << fromUtf8(talker);
    map["Talkers"] = talkers.join(QLatin1Char(','));
    readEditSensorSentences();
    // Read from the stored sentences and not from the editor list, so it tells whether the sensor
    // was saved with the status report.
    map["is_ins"] = std::any_of(sensor.sentences.begin(), sensor.sentences.end(),
                                [](const SensorSentence& s) { return s.name == kStatusReport; });
    return map;
}

// The range comes from the row that ruledNumber checks on saving, so page and save agree. A name
// without a row gives an empty map.
QVariantMap SensorsListModel::limits(const QString& name) const
{
    const settings::SettingRule* row = settings::sensorParameterRule(name);
    return row ? row->toQml() : QVariantMap();
}

// Builds the new configuration in a copy, checks it, offers it to the manager and only then stores
// the VDR settings and reads the list again. On failure it returns false and m_editError holds the
// reason, except for an invalid row, where it stays empty. The sentences come from m_editSentences
// and not from params.
bool SensorsListModel::setEditableSensorParameters(const QVariantMap& params)
{
    m_editError.clear();
    if (!validRow(m_editIndex))
        return false;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "SensorManager is nullptr";
        m_editError = tr("The sensor manager is not available");
        return false;
    }
    // A copy of the present configuration, so fields the page does not send for this port or
    // sensor type keep their values.
    SensorConfig config = m_sensors[size_t(m_editIndex)];
    QString failure;
    // After the first failure the remaining numbers are not examined, so the message names the
    // first wrong field. The 0 returned then ends up in the copy, which is discarded.
    const auto real = [&](const char* key, const char* error) -> double {
        return failure.isEmpty() ? ruledNumber(params, key, error, failure) : 0;
    };
    // Cuts off the fraction: 2.9 becomes 2. Positions use real directly to keep theirs.
    const auto number = [&](const char* key, const char* error) { return qint64(real(key, error)); };
    const auto port = [&](const char* key) { return uint16_t(number(key, "invalid port value")); };
    const auto present = [&](const char* key) { return params.contains(QLatin1String(key)); };

    const QVariant portType = params.value(QStringLiteral("PortType"));
    // A missing port type means no port and not the former one.
    config.portType = portType.isValid() ? int(portType.toUInt()) : int(PortNone);
    switch (config.portType) {
    case PortTcpClient:
        config.address = toUtf8(params.value("TcpIP"));
        config.port = port("TcpPort");
        break;
    case PortCom:
        config.address = toUtf8(params.value("Path"));
        config.baudRate = uint32_t(number("BaudRate", "invalid baud rate value"));
        config.dataBits = uint32_t(number("Bits", "invalid character_size value"));
        config.parity = int(number("Parity", "invalid parity value"));
        config.stopBits = int(number("StopBits", "invalid stop_bits value"));
        config.serialMode = int(number("Mode", "invalid mode value"));
        break;
    case PortIec61162_450:
        config.address = toUtf8(params.value("UdpSenderIP"));
        config.port = port("UdpSenderPort");
        config.listenAddress = toUtf8(params.value("ListenAddress"));
        // These options are optional: a page that does not send the key leaves the stored value
        // alone, where an unconditional read would turn a missing flag into false.
        if (present("BinaryMode"))
            config.binaryMode = params.value("BinaryMode").toInt();
        if (present("MEIVersion"))
            config.meiVersion = params.value("MEIVersion").toInt();
        if (present("CheckSfi"))
            config.checkSfi = params.value("CheckSfi").toBool();
        if (present("CheckTagCrc"))
            config.checkTagCrc = params.value("CheckTagCrc").toBool();
        if (present("TagPedantic"))
            config.tagPedantic = params.value("TagPedantic").toBool();
        break;
    case PortTcpServer: config.port = port("TcpSrvPort"); break;
    case PortUdpReceive: config.port = port("UdpReceiverPort"); break;
    case PortUdpSend:
        config.address = toUtf8(params.value("UdpSenderIP"));
        config.port = port("UdpSenderPort");
        break;
    default: break;
    }

    const bool vdr = config.type == int(SensorType::Vdr);
    if (vdr || config.type == int(SensorType::Routes)) {
        config.device = uint8_t(number("Device", "invalid device value"));
        config.channel = uint8_t(number("Chanel", "invalid channel value"));
    }
    if (vdr && failure.isEmpty()) {
        // As they are stored: what their rows refuse, the next start would refuse.
        for (const auto key : {SensorSettings::VDR_IMAGE_FORMAT, SensorSettings::VDR_SFI,
                               SensorSettings::VDR_ACTIVE_INTERVAL, SensorSettings::VDR_START_SHIFT}) {
            const QString name = settings::keyName(key);
            // The same conversions as in the calls that store the values further down, so the
            // value checked is the value stored.
            const QVariant value = key == SensorSettings::VDR_SFI ? QVariant(params.value(name).toString())
                                                                  : QVariant(params.value(name).toInt());
            const settings::SettingRule* row = settings::sensorRules().rule(key);
            if (const QString why = row->refusal(value); !why.isEmpty()) {
                failure = row->title(name) + QStringLiteral(" ") + row->describe(value) + QStringLiteral(": ") + why;
                break;
            }
        }
    }
    if (config.type == int(SensorType::SfiTransmitter)) {
        // Rebuilt from the entries that are on, so switching an interface off removes its
        // instance.
        config.sfiInstances.clear();
        for (const QString& text : params.value("SfiCollisionDetectionConfig").toStringList()) {
            const QStringList parts = text.split(QLatin1Char(';'));
            if (parts.size() != 3 || parts[0] != QLatin1String("ON"))
                continue;
            SfiTransmitterInstance instance;
            // The hardware address in front of " (ip)".
            instance.address = parts[2].toUtf8().left(17).toStdString();
            // Cut to the low byte; a text that is no number gives 0.
            instance.instance = uint8_t(parts[1].toUInt() & 0xFF);
            config.sfiInstances.push_back(instance);
        }
    } else if (hasOwnIdentity(config.type)) {
        config.name = toUtf8(params.value("Name"));
        config.priority = uint64_t(number("Priority", "invalid priority value"));
        // The seconds are range checked before the multiplication, so the limits in the table are
        // in seconds.
        config.timeoutMs = uint32_t(number("Timeout", "invalid timeout value") * 1000);
        config.posX = float(real("PosX", "invalid position value"));
        config.posY = float(real("PosY", "invalid position value"));
        config.strictParsing = params.value("StrictParsing").toBool();
        config.diffCorr = params.value("diffCorr").toBool();
        config.talkers.clear();
        const QString talkers = params.value("Talkers").toString();
        if (!talkers.isEmpty())
            for (const QString& talker : talkers.split(QLatin1Char(',')))
                if (talker.size() == 2)
                    config.talkers.push_back(talker.toUtf8().toStdString());
        config.sentences.clear();
        for (const QString& entry : m_editSentences) {
            // Disabled entries are left out, as the configuration lists just the sentences in use.
            // An entry "GLL;t;f" is stored as GLL without a checksum.
            const QStringList parts = entry.split(QLatin1Char(';'));
            if (parts.size() != 3 || parts[1] == QLatin1String("f"))
                continue;
            QString name = parts[0];
            // The star belongs to the editor's label; the manager knows the sentence by its plain
            // name.
            if (name.endsWith(QLatin1Char('*')))
                name.chop(1);
            config.sentences.push_back({name.toUtf8().toStdString(), parts[2] == QLatin1String("t")});
        }
    }
    if (present("DataRecording"))
        config.dataRecording = params.value("DataRecording").toBool();
    if (present("RSTA"))
        config.rsta = params.value("RSTA").toBool();

    if (!failure.isEmpty()) {
        // Nothing reaches the host.
        LOG_E << failure;
        m_editError = failure;
        return false;
    }
    if (!manager->changeSensor(config)) {
        m_editError = tr("The sensor manager refused the change");
        return false;
    }
    // Only now, so that a refused change leaves no VDR setting behind.
    if (vdr) {
        auto* store = lookup::settings(lookup::quiet);
        if (SensorSettings* sensorSettings = store ? store->sensorSettings() : nullptr) {
            sensorSettings->setSetting(SensorSettings::VDR_IMAGE_FORMAT, params.value("VDR_IMAGE_FORMAT").toInt(),
                                       false);
            sensorSettings->setSetting(SensorSettings::VDR_SFI, params.value("VDR_SFI").toString(), false);
            sensorSettings->setSetting(SensorSettings::VDR_ACTIVE_INTERVAL, params.value("VDR_ACTIVE_INTERVAL").toInt(),
                                       false);
            sensorSettings->setSetting(SensorSettings::VDR_START_SHIFT, params.value("VDR_START_SHIFT").toInt(), false);
            sensorSettings->saveSettings();
        }
    }
    // Shows what the manager made of the change and finds the edited sensor again if a new type
    // order or priority moved it.
    readSensors();
    emit sensorParametersChanged();
    return true;
}

// Gives the endpoint for a chosen group. "Standart" stands for the default endpoint of the edited
// sensor's type, other texts must be names from the group table. "Success" is false, with start
// values for address and port, when no sensor is edited or the group is unknown or has no
// endpoint.
QVariantMap SensorsListModel::getSpecifiedIpAndPort(const QString& group)
{
    QVariantMap result{{"Ip", QStringLiteral("127.0.0.1")}, {"Port", 2002}, {"Success", false}};
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!validRow(m_editIndex) || !manager) {
        LOG_E << "";
        return result;
    }
    const auto type = static_cast<SensorType>(m_sensors[size_t(m_editIndex)].type);
    if (group == QLatin1String("Standart")) {
        const Endpoint endpoint = manager->getDefaultEndpoint(type);
        return {{"Ip", fromUtf8(endpoint.first)}, {"Port", int(endpoint.second)}, {"Success", true}};
    }
    // The place in the name list is the key of the endpoint map; -1 means an unknown name.
    const int number = getTransmissionGroups().indexOf(group);
    if (number < 0)
        return result;
    const auto endpoints = manager->getTransmissionGroupEndpoints();
    const auto it = endpoints.find(number);
    if (it == endpoints.end())
        return result;
    return {{"Ip", fromUtf8(it->second.first)}, {"Port", int(it->second.second)}, {"Success", true}};
}

// --- Monitors

void SensorsListModel::appendLine(QStringList& monitor, const QString& line)
{
    // Caller holds m_monitorLock.
    while (monitor.size() > kMonitorLines - 1)
        monitor.removeFirst();
    // The loop has left at most kMonitorLines - 1 lines, so the monitor never exceeds
    // kMonitorLines and the oldest lines go first.
    monitor.append(line);
}

// Called through SensorCallback. The signal is sent after the inner block has released the lock: a
// directly connected slot that reads getFormatedMonitor takes the same mutex and would otherwise
// block for good.
void SensorsListModel::appendToFormatedMonitor(const QString& line)
{
    {
        std::lock_guard<std::mutex> lock(m_monitorLock);
        appendLine(m_formatedMonitor, line);
    }
    emit monitorFormatedChanged();
}

void SensorsListModel::appendToRawMonitor(const QString& line)
{
    {
        std::lock_guard<std::mutex> lock(m_monitorLock);
        appendLine(m_rawMonitor, line);
    }
    emit monitorRawChanged();
}

// Replaces the whole list, and an unchanged picture sends no signal, which spares the view a
// rebuild.
void SensorsListModel::setToSortMonitor(const QStringList& lines)
{
    {
        std::lock_guard<std::mutex> lock(m_monitorLock);
        if (lines == m_sortMonitor)
            return;
        m_sortMonitor = lines;
    }
    emit monitorSortChanged();
}

// Returns a copy made under the lock, so the reader can use it while trace lines go on arriving.
// The same holds for the other two monitors.
QStringList SensorsListModel::getFormatedMonitor() const
{
    std::lock_guard<std::mutex> lock(m_monitorLock);
    return m_formatedMonitor;
}

QStringList SensorsListModel::getRawMonitor() const
{
    std::lock_guard<std::mutex> lock(m_monitorLock);
    return m_rawMonitor;
}

QStringList SensorsListModel::getSortMonitor() const
{
    std::lock_guard<std::mutex> lock(m_monitorLock);
    return m_sortMonitor;
}

// --- Misclosures

void SensorsListModel::setDiscrepansy(const SensorDataDifferenceEvent& event)
{
    // The content depends on the kind: one value for heading or speed; for a position latitude and
    // longitude difference, followed by bearing and distance in metres if these could be computed.
    // Readers must therefore check the length, which is 0, 1, 2 or 4.
    QVariantList values;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "sensor manager is nullptr";
        return;
    }
    const QString id = fromUtf8(event.sensorId);
    // An event without a difference is passed on as an empty list, so listeners can take down the
    // values of that sensor.
    if (!event.difference) {
        emit sensorDiscrepancyChanged(id, values);
        return;
    }
    // An event from the sensor that is itself active for the datum is dropped without a signal;
    // the switch below tests this with the datum that belongs to each kind.
    const auto isActive = [&](SensorType type, SensorDatatype dataType) {
        return manager->getActiveSensorId(type, dataType) == event.sensorId;
    };
    switch (event.difference->kind()) {
    case SensorType::Heading:
        if (isActive(SensorType::Heading, SensorDatatype::CompassHeading))
            return;
        if (const auto* heading = dynamic_cast<const HeadingDifference*>(event.difference.get()))
            values << heading->value;
        break;
    case SensorType::SpeedLog:
        if (isActive(SensorType::SpeedLog, SensorDatatype::Stw))
            return;
        if (const auto* stw = dynamic_cast<const SpeedTroughWaterDifference*>(event.difference.get()))
            values << stw->value;
        break;
    case SensorType::Position:
        if (isActive(SensorType::Position, SensorDatatype::GnssLatLon))
            return;
        // Stored before processShowDiscrepancy, which reads it from the map. Only position events
        // are kept, one per sensor, the latest replacing the one before.
        m_misclosures[event.sensorId] = event;
        if (const auto* position = dynamic_cast<const PositionDifference*>(event.difference.get())) {
            values << position->latitude << position->longitude;
            double distanceNm = 0;
            double bearing = 0;
            double back = 0;
            if (auto sdk = lookup::sdkManager(lookup::quiet))
                if (sdk->inverseGreatCircle(distanceNm, bearing, back, position->fromLat, position->fromLon,
                                            position->toLat, position->toLon))
                    values << bearing << ecsUtils::convertNmToM(distanceNm);
        }
        processShowDiscrepancy();
        break;
    default: break;
    }
    emit sensorDiscrepancyChanged(id, values);
}

// The choice is stored and signalled even when there is no scene yet. An empty id hides the
// misclosure. For a sensor with a stored position difference the display is switched on, the chart
// is centred on the end point of the difference and the symbol is moved there.
void SensorsListModel::setShowDiscrepancySensorId(const QString& id)
{
    if (id == m_showDiscrepancySensorId)
        return;
    m_showDiscrepancySensorId = id;
    emit showDiscrepancySensorIdChanged(id);
    if (!lookup::guiRoot("gui is nullptr") || !lookup::scene(QStringLiteral("main"), "main scene is nullptr"))
        return;
    ISDKScene* scene = lookup::sdkScene(QStringLiteral("main"), "sdk scene is nullptr");
    if (!scene)
        return;
    if (id.isEmpty()) {
        scene->setPortrayalParameter(PP_MisclosureShown, false);
        return;
    }
    const auto it = m_misclosures.find(id.toUtf8().toStdString());
    if (it == m_misclosures.end())
        return;
    scene->setPortrayalParameter(PP_MisclosureShown, true);
    if (const auto* position = dynamic_cast<const PositionDifference*>(it->second.difference.get()))
        scene->setCenter(QGeoCoordinate(position->toLat, position->toLon));
    processShowDiscrepancy();
}

// Moves the symbol to the end point of the chosen sensor's latest position difference. Called when
// the choice changes and on each new position event; the symbol is drawn for the chosen sensor,
// whichever sensor the event came from.
void SensorsListModel::processShowDiscrepancy()
{
    if (m_showDiscrepancySensorId.isEmpty())
        return;
    const auto it = m_misclosures.find(m_showDiscrepancySensorId.toUtf8().toStdString());
    if (it == m_misclosures.end())
        return;
    const auto* position = dynamic_cast<const PositionDifference*>(it->second.difference.get());
    auto sdk = lookup::sdkManager(lookup::quiet);
    IOwnShipManager* ships = sdk ? sdk->ownShipManager() : nullptr;
    // The ship is held by a weak reference; lock keeps it alive for the call below and gives null
    // if it has gone.
    const auto symbol = ships ? ships->ownShip(1).lock() : nullptr;
    if (symbol && position)
        symbol->setPosition(QGeoCoordinate(position->toLat, position->toLon));
}

}  // namespace korvel::ecs::gui
