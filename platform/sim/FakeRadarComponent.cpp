/*
 * Plays a radar component against the event dispatcher, holding its state in one map from radar id
 * to named values. An observer put in by start() picks out the radar events, and onPosted() later
 * applies them to the map or the recording and answers through deliver(). Two timers add what
 * nobody asked for: status reports, and the growth of a running recording. The rest relies on
 * radar ids running from 0 without gaps, with the shared values under an extra key of -1. start()
 * must be called once before anything is watched or sent.
 */
#include "FakeRadarComponent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStringList>

#include <filesystem>
#include <tuple>
#include <utility>

#include "RadarParameters.h"
#include "core/utils/HandOver.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/radar/RadarValues.h"

namespace sim {

namespace {

using RadarSent = std::pair<int, std::pair<int, QVariant>>;

// Key of the entry that holds the values shared by the radars. It lives in the same map as they
// do, so loops over radars have to skip it and radars() has to leave it out of its count.
constexpr int kRadarGlobal = -1;
// The bytes a recording grows by each tick: a stand-in for radar images.
constexpr int kRecordChunk = 64 * 1024;

MonitoringTable radarTable(std::initializer_list<std::pair<QString, QString>> records)
{
    MonitoringTable table;
    for (const auto& [name, value] : records)
        table.append({name, value, 0});
    return table;
}

QVariantMap radarEntry(int id, const QString& name, int handler, int typeRow)
{
    // RangeNm_id is the row of RangeNm in RangeNm_list: counting from 0, "3" stands at row 4,
    // which matches 3.0. Change the three together.
    return {
        {"DisplayedName", name},
        {"RadarId", id},
        {"RadarHandlerType", handler},
        {"RadarHandlerType_id", typeRow},
        {"CHANNEL_REJECTED", false},
        {"HW_Master", true},
        {"HW_ControlEstablished", true},
        {"RadarAntennaPos_X", 0.0},
        {"RadarAntennaPos_Y", 12.5},
        {"RadarAdjust_Angle", 0.0},
        {"RadarAdjust_Distance", 0.0},
        {"RadarAdjust_DistancePresentation", QVariant::fromValue(NumericParamPresentation{0.5, -50.0, 50.0, 1})},
        {"OverlayUpdateFrequencyHz", 2},
        {"ColorOpacity", 80},
        {"ColorBrightness", 50},
        {"ColorContrast", 50},
        {"FilterGain", 50},
        {"FilterAutoGain", false},
        {"FilterRain", 10},
        {"FilterSea", 20},
        {"FilterAutoSea", false},
        {"FilterIR_On", true},
        {"SW_FilterIR_id", 1},
        {"SW_FilterMode_id", 0},
        {"SW_FilterMainBang", 30},
        {"RangeNm", 3.0},
        {"RangeNm_list", QStringList{"0.25", "0.5", "1", "2", "3", "6", "12", "24"}},
        {"RangeNm_id", 4},
        {"RangeUpEnabled", true},
        {"RangeDownEnabled", true},
        {"BlankSectorEnable", false},
        {"BlankSectorStart", 170},
        {"BlankSectorWidth", 20},
        {"ARPA_Tracking_ON", false},
        {"ARPA_TargetsLimit", 40},
        {"ARPA_AllowAutoAcquisition", false},
        {"ARPA_TrackedTargetsNum", 0},
        {"SW_FilterARPA_Gain", 50},
        {"SW_FilterARPA_Rain", 10},
        {"SW_FilterARPA_Sea", 20},
    };
}

// The radar of an ONWA handler adds its own link and transmitter values.
QVariantMap onwaEntry(int id, const QString& name)
{
    QVariantMap entry = radarEntry(id, name, 5, 5);
    // Inserting a whole map overwrites a key that is already there, so a name used in both lists
    // would take the value given here.
    entry.insert({
        {"ONWA_dev_name", "KRA-1007"},
        {"ONWA_Connect_Control_IP", "192.168.10.20"},
        {"ONWA_Connect_Control_Port", 10001},
        {"ONWA_transmit", false},
        {"ONWA_motor", true},
        {"ONWA_pulse_list", QStringList{"SP", "MP", "LP"}},
        {"ONWA_pulse_id", 0},
        {"ONWA_interference_rejection_id", 1},
        {"ONWA_echo_strength", 3},
        {"ONWA_Info_AntennaRPM", "24"},
    });
    return entry;
}

QString radarValueText(const QVariant& value)
{
    // A QString also converts to a QStringList, so it is ruled out by type; without that, a plain
    // "SP" would be shown as "[SP]". A real list of SP and MP gives "[SP, MP]".
    if (value.canConvert<QStringList>() && value.userType() != QMetaType::QString)
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
    return value.toString();
}

}  // namespace

// An empty recordsRoot leaves m_recordsDir empty, which startRecording() takes as a sign to record
// nothing. The timers are only set up here: start() runs the status timer and startRecording() the
// other one. m_context is the receiver of both connections, so they end when it is destroyed.
FakeRadarComponent::FakeRadarComponent(std::shared_ptr<FakeEventDispatcher> dispatcher, const QString& recordsRoot)
    : m_dispatcher(dispatcher),
      m_recordsDir(recordsRoot.isEmpty() ? QString() : QDir(recordsRoot).filePath(QStringLiteral("RadarRecords"))),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // The row numbers used elsewhere depend on the order of RadarHandlerType_list: addRadar()
    // takes a row as the type, and row 5, "ONWA KRA-1007", is the one that gets the ONWA values. A
    // RadarCurrentId of -1 means that no radar is in use.
    m_settings[kRadarGlobal] = {
        {"RadarCurrentId", -1},
        {"OverlayOn", false},
        {"OwnshipPositioningEnabled", true},
        {"RadarHandlerType_list",
         QStringList{"Demo", "RTE", "RIB6", "RPU 1.3", "ONWA KRA-1006", "ONWA KRA-1007", "ONWA KRA-1009",
                     "ONWA KRA-4001", "ONWA KRA-3002", "ONWA KRA-5002", "Asterix 240"}},
        {"SW_FilterMode_list", QStringList{"Off", "Raw", "CFAR"}},
        {"SW_FilterShowComponent_list", QStringList{"All", "Targets", "Clutter"}},
        {"SW_FilterIR_list", QStringList{"Off", "Low", "High"}},
        {"RadarVideoTest_list", QStringList{"None", "Rings", "Spokes"}},
        {"Radar_BearingPPR_list", QStringList{"2048", "4096"}},
        {"ONWA_interference_rejection_list", QStringList{"IR_Off", "IR_1", "IR_2", "IR_3"}},
        {"ARPA_ClickedPosInfo_Mode_list", QStringList{"Acquire", "Cancel"}},
    };
    m_settings[0] = radarEntry(0, QStringLiteral("Radar 1"), 0, 0);
    m_settings[1] = onwaEntry(1, QStringLiteral("Radar 2"));
    m_statusTimer.setInterval(3000);
    m_recordTimer.setInterval(1000);
    QObject::connect(&m_statusTimer, &QTimer::timeout, m_context.get(), [this] { sendStatus(); });
    QObject::connect(&m_recordTimer, &QTimer::timeout, m_context.get(), [this] { growRecording(); });
}

FakeRadarComponent::~FakeRadarComponent()
{
    *m_alive = false;
}

void FakeRadarComponent::setStatusInterval(std::chrono::milliseconds interval)
{
    m_statusTimer.setInterval(int(interval.count()));
}

void FakeRadarComponent::setRecordTick(std::chrono::milliseconds interval)
{
    m_recordTimer.setInterval(int(interval.count()));
}

int FakeRadarComponent::radars() const
{
    // The map size less the shared entry: the starting map has keys -1, 0 and 1, so this gives 2.
    return int(m_settings.size()) - (m_settings.contains(kRadarGlobal) ? 1 : 0);
}

void FakeRadarComponent::start()
{
    if (auto dispatcher = m_dispatcher.lock()) {
        // The observer may stay with the dispatcher longer than this object lives. The weak
        // pointer expires when m_alive is destroyed, and from then on the observer queues nothing
        // that would use this.
        std::weak_ptr<bool> alive = m_alive;
        QObject* context = m_context.get();
        // describe() doubles as the filter: an empty text means the event is not the radar's. A
        // radar event with an unexpected payload still gets a text, so it is queued and logged.
        // The payload is copied into the queued call because posted is only a reference for the
        // length of the observer call.
        dispatcher->addPostObserver([this, alive, context](const FakeEventDispatcher::Posted& posted) {
            if (describe(posted.id, posted.payload).isEmpty())
                return;
            // Taken up like a component of its own: after the module's call has returned.
            if (alive.lock())
                korvel::ecs::postTo(context,
                                    [this, id = posted.id, payload = posted.payload] { onPosted(id, payload); });
        });
    }
    // Sent after the observer is in place, so that a change the module posts in answer to the
    // first map is already seen.
    deliver(int(Events::RadarSettingsMap), m_settings);
    m_statusTimer.start();
}

QString FakeRadarComponent::describe(int id, const std::any& payload)
{
    // A parameter number without a name is shown as the number itself, so no setting change goes
    // unworded.
    const auto named = [](int key) {
        const QString name = radarParameterName(key);
        return name.isEmpty() ? QString::number(key) : name;
    };
    // A value may come in two shapes, a RadarSettingMsg or nested pairs, and both are worded
    // alike: radar 0 with RangeNm set to 6 gives "radar: 48 {0, RangeNm, 6}". The pointer form of
    // any_cast returns null on another type instead of throwing, which leads on to the next shape
    // and then to the unknown text. Name and value go in through one arg() call, so a value that
    // itself contains "%3" stays as it is.
    switch (static_cast<Events>(id)) {
    case Events::RadarSettingChange:
        if (const auto* msg = std::any_cast<RadarSettingMsg>(&payload))
            return QStringLiteral("radar: 48 {%1, %2, %3}")
                .arg(msg->radarId)
                .arg(named(msg->key), radarValueText(msg->value));
        if (const auto* row = std::any_cast<RadarSent>(&payload))
            return QStringLiteral("radar: 48 {%1, {%2, %3}}")
                .arg(row->first)
                .arg(named(row->second.first), radarValueText(row->second.second));
        return QStringLiteral("radar: 48 of an unknown payload");
    case Events::RadarAdd:
    case Events::RadarDelete:
    case Events::RadarRecordStop:
        if (const auto* number = std::any_cast<int>(&payload))
            return QStringLiteral("radar: %1 %2").arg(id).arg(*number);
        return QStringLiteral("radar: %1 of an unknown payload").arg(id);
    case Events::RadarRecordStart:
        if (const auto* start = std::any_cast<std::tuple<int, bool>>(&payload))
            return QStringLiteral("radar: 71 {%1, %2}").arg(std::get<0>(*start)).arg(std::get<1>(*start));
        return QStringLiteral("radar: 71 of an unknown payload");
    default: return {};
    }
}

void FakeRadarComponent::onPosted(int id, const std::any& payload)
{
    // Logged before it is applied, so the line comes ahead of the answers it causes. An event
    // whose payload has an unexpected type is logged as such and, for a value, an add or a delete,
    // changes nothing; the two recording events do not look at their payload.
    if (m_log)
        m_log(describe(id, payload));
    switch (static_cast<Events>(id)) {
    case Events::RadarSettingChange:
        if (const auto* msg = std::any_cast<RadarSettingMsg>(&payload))
            setValue(msg->radarId, msg->key, msg->value);
        else if (const auto* row = std::any_cast<RadarSent>(&payload))
            setValue(row->first, row->second.first, row->second.second);
        break;
    case Events::RadarAdd:
        if (const auto* type = std::any_cast<int>(&payload))
            addRadar(*type);
        break;
    case Events::RadarDelete:
        if (const auto* radar = std::any_cast<int>(&payload))
            deleteRadar(*radar);
        break;
    case Events::RadarRecordStart: startRecording(); break;
    case Events::RadarRecordStop: stopRecording(); break;
    default: break;
    }
}

void FakeRadarComponent::setValue(int radar, int key, const QVariant& value)
{
    // Values arrive by number but are stored by name, so a number without a name cannot be stored.
    // It is dropped without an answer, and so is number 0.
    const QString name = radarParameterName(key);
    if (name.isEmpty() || key == 0)
        return;
    // operator[] below would create a missing entry, and radars() would then count a radar that
    // was never added. A value for radar 5 while only 0 and 1 exist is therefore dropped.
    if (radar != kRadarGlobal && !m_settings.contains(radar))
        return;
    m_settings[radar].insert(name, value);
    // The answer repeats the number and value as they came, and goes out after the map is updated,
    // so a receiver that reads settings() finds the new value there.
    deliver(int(Events::RadarSetting), RadarSettingMsg{radar, key, value});
}

void FakeRadarComponent::addRadar(int type)
{
    // The type is a row of the handler list, 0 to 10 with the starting list. Any other number is
    // ignored and no update is sent.
    const QStringList types = m_settings.value(kRadarGlobal).value("RadarHandlerType_list").toStringList();
    if (type < 0 || type >= types.size())
        return;
    // The next id after the last: the module lists radars by their place.
    int id = 0;
    while (m_settings.contains(id))
        ++id;
    // Ids count from 0 and names from 1: with radars 0 and 1 present, the new one has id 2 and is
    // called "Radar 3".
    const QString name = QStringLiteral("Radar %1").arg(id + 1);
    m_settings[id] = type == 5 ? onwaEntry(id, name) : radarEntry(id, name, type, type);
    deliver(int(Events::RadarSettingsMapUpdate), m_settings);
}

void FakeRadarComponent::deleteRadar(int radar)
{
    // A negative id is turned away first because -1 would remove the shared entry. remove()
    // returns 0 for an id that is not there, which ends the call without an update.
    if (radar < 0 || !m_settings.remove(radar))
        return;
    // The radar in use goes with it; the others move up so that ids stay 0, 1, 2...
    SettingsMap renumbered;
    renumbered[kRadarGlobal] = m_settings.value(kRadarGlobal);
    int id = 0;
    // QMap iterates in key order, so the remaining radars keep their order while they close the
    // gap. Of radars 0, 1 and 2, deleting 1 makes 2 the new 1, and its RadarId follows the new
    // key. DisplayedName is left as it was.
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        if (it.key() == kRadarGlobal)
            continue;
        QVariantMap entry = it.value();
        entry.insert("RadarId", id);
        renumbered[id++] = entry;
    }
    // The radar in use is tracked by id and has to follow the renumbering. When 1 is deleted, a
    // current 2 becomes 1, a current 1 becomes -1 and a current 0 stays.
    const int current = renumbered[kRadarGlobal].value("RadarCurrentId").toInt();
    if (current == radar)
        renumbered[kRadarGlobal].insert("RadarCurrentId", -1);
    else if (current > radar)
        renumbered[kRadarGlobal].insert("RadarCurrentId", current - 1);
    m_settings = renumbered;
    deliver(int(Events::RadarSettingsMapUpdate), m_settings);
}

void FakeRadarComponent::startRecording()
{
    // A path that is not empty marks a running recording, so a second start is ignored. Without a
    // records folder, or if it cannot be made, nothing starts and no event is sent.
    if (!m_recordingPath.isEmpty() || m_recordsDir.isEmpty() || !QDir().mkpath(m_recordsDir))
        return;
    m_recordingPath =
        QDir(m_recordsDir).filePath(m_clock().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".db"));
    // A new file where no entry of that name stood: never through a link put there.
    const int fd = ::open(QFile::encodeName(m_recordingPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // The name is exact to the second, so starting again within the same second meets the earlier
    // file and O_EXCL makes the open fail. The path is cleared because it would otherwise block
    // later starts as a recording under way.
    if (fd < 0) {
        m_recordingPath.clear();
        return;
    }
    ::close(fd);
    ++m_recordings;
    m_recordTimer.start();
    deliver(int(Events::RadarRecordStarted), std::filesystem::path(m_recordingPath.toStdString()));
}

void FakeRadarComponent::growRecording()
{
    // Counted before the file is opened, so a tick counts even when nothing can be written.
    ++m_recordTicks;
    // Only the recording it made: a link or anything but a regular file put in its place is not
    // written through.
    const int fd = ::open(QFile::encodeName(m_recordingPath).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK makes it fail on a pipe
    // without a reader instead of waiting there. Without O_CREAT a deleted recording is not made
    // anew; the timer just goes on ticking.
    if (fd < 0)
        return;
    struct stat st;
    // The check is made on the open descriptor and not on the path, so it concerns the very file
    // that is written to next.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const QByteArray chunk(kRecordChunk, '\0');
        [[maybe_unused]] const ssize_t written = ::write(fd, chunk.constData(), size_t(chunk.size()));
    }
    ::close(fd);
}

void FakeRadarComponent::stopRecording()
{
    if (m_recordingPath.isEmpty())
        return;
    // The timer stops before the path is cleared, so no tick runs with an empty path. The file
    // stays on disk. A stop without a recording has already returned above and is not answered.
    m_recordTimer.stop();
    m_recordingPath.clear();
    deliver(int(Events::RadarRecordStopped), std::any());
}

void FakeRadarComponent::sendStatus()
{
    ++m_statusTicks;
    const int hwControl = radarParameterNumber(QStringLiteral("HW_ControlEstablished"));
    const int tracked = radarParameterNumber(QStringLiteral("ARPA_TrackedTargetsNum"));
    const int video = radarParameterNumber(QStringLiteral("VideoChannelDiagnosticReport"));
    const int control = radarParameterNumber(QStringLiteral("ControlChannelDiagnosticReport"));
    // Gives the reports something that moves: on tick 1 the speed is 25 and the packet count 180,
    // on tick 2 they are 24 and 360. A nested map in the reports groups tables under one heading,
    // as "Antenna" does.
    const QString rpm = QString::number(24 + m_statusTicks % 2);
    const QVariantMap videoReport = {
        {"Connection",
         QVariant::fromValue(radarTable({{"State", "connected"}, {"Packets", QString::number(m_statusTicks * 180)}}))},
        {"Connection.Oscillogram", QVariant::fromValue(radarTable({{"State", "idle"}}))},
        {"Trigger period estimation", QVariant::fromValue(radarTable({{"Period, us", "1000"}}))},
        {"Signal fault monitoring", QVariant::fromValue(radarTable({{"Faults", "none"}}))},
        {"Video", QVariant::fromValue(radarTable({{"Level", "normal"}}))},
        {"Antenna",
         QVariantMap{{"Rotation speed", QVariant::fromValue(radarTable({{"RPM", rpm}}))},
                     {"Bearings sensor",
                      QVariant::fromValue(radarTable({{"radar", "ok"}, {"radar-processor", "ok"}, {"PPR", "4096"}}))}}},
    };
    const QVariantMap controlReport = {
        {"Connection", QVariant::fromValue(radarTable({{"State", "connected"}}))},
        {"Connections", QVariantMap{{"Control", QVariant::fromValue(radarTable({{"State", "up"}}))},
                                    {"Status", QVariant::fromValue(radarTable({{"State", "up"}}))},
                                    {"Status Broadcast", QVariant::fromValue(radarTable({{"State", "up"}}))}}},
    };
    // Both reports are built once and sent for each radar; none of these values is put into
    // m_settings. The loop walks m_settings itself, so the map must not change during a delivery,
    // which is one reason why start() queues posted events.
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        if (it.key() == kRadarGlobal)
            continue;
        deliver(int(Events::RadarInfo), RadarSettingMsg{it.key(), hwControl, true});
        deliver(int(Events::RadarInfo), RadarSettingMsg{it.key(), tracked, 0});
        deliver(int(Events::RadarInfo), RadarSettingMsg{it.key(), video, videoReport});
        deliver(int(Events::RadarInfo), RadarSettingMsg{it.key(), control, controlReport});
    }
}

void FakeRadarComponent::deliver(int id, const std::any& payload)
{
    // Only a weak pointer is held, so a dispatcher that has gone means the event is dropped. The
    // sender name is set on an otherwise empty identity, so receivers can tell where the event
    // came from.
    auto dispatcher = m_dispatcher.lock();
    if (!dispatcher)
        return;
    auto identity = korvel::event_dispatch::EventIdentity::empty();
    identity.sender = kSenderName;
    dispatcher->deliver(id, identity, payload);
}

QJsonValue radarSection(const FakeRadarComponent* radar)
{
    // A run without a radar component passes null and reports 0 for both numbers.
    return QJsonObject{{"radars", radar ? radar->radars() : 0}, {"recordings", radar ? radar->recordingsStarted() : 0}};
}

}  // namespace sim
