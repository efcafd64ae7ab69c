/*
 * Routes incoming sensor records to own ship, the engine's AIS and ARPA managers, the GUI models
 * and the radio-station receiver. Every record, typed-in manual values included, passes through
 * setData, which first decides by the station's role whether to take it, then announces it to
 * listeners, and applies it only after the checksum test. The table m_dataFromMaster ties the
 * parts together: while a type is marked there, a station that is not master drops its own
 * sensors' records of that type. When a source goes away, invalidate overwrites the values it fed.
 * Receivers and settings objects may be absent, so most steps look them up and skip quietly.
 */
#include "sensors/Sensors.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/Lookup.h"
#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/ISdkManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "sensors/SensorReceivers.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::sensorsProc {

using namespace korvel::sensors;
using vessel::OwnShip;

namespace {

// Stands for "no value" in own ship's setters and in the echo-sounder diagram.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Exclusive limit: an HDOP of exactly 4.0 still rectifies the alert, 4.1 raises it.
constexpr double kHdopLimit = 4.0;
constexpr int kHdopAlertId = 3056;

// Types a master may supply; none is supplied until the master says so.
constexpr SensorDatatype kMasterSuppliedTypes[] = {
    SensorDatatype::GnssLatLon,
    SensorDatatype::GnssDatetime,
    SensorDatatype::GnssDatum,
    SensorDatatype::GnssCogSog,
    SensorDatatype::GnssHdop,
    SensorDatatype::GnssDeviation,
    SensorDatatype::GnssMagneticVariation,
    SensorDatatype::CompassHeading,
    SensorDatatype::AisOwnShipData,
    SensorDatatype::AisTargetData,
    SensorDatatype::EchoDepth,
    SensorDatatype::EchoWaterTemperature,
    SensorDatatype::ArpaRsd,
    SensorDatatype::ArpaTtm,
    SensorDatatype::ArpaTtd,
    SensorDatatype::ArpaTlb,
    SensorDatatype::ArpaTll,
    SensorDatatype::Stw,
    SensorDatatype::Rot,
    SensorDatatype::Anemometer,
};

// Types a station always takes from its own sensors, never from the master.
bool isLocalOnly(SensorDatatype type)
{
    // The rule works both ways: the master's records of these types are dropped, and the station's
    // own pass whatever m_dataFromMaster says.
    switch (type) {
    case SensorDatatype::BamHbt:
    case SensorDatatype::BamAcn:
    case SensorDatatype::Rrt:
    case SensorDatatype::DistressInfo:
    case SensorDatatype::DistressAdditionalInfo:
    case SensorDatatype::UswRadioTargetInfo:
    case SensorDatatype::AisTextMessage:
    case SensorDatatype::AisTextMessageAck: return true;
    default: return false;
    }
}

// Looks at the kind of sensor that produced the record, not at the kind of datum. An AIS device
// can also deliver a position, speed, heading or rate of turn, and setData uses this test to keep
// those off own ship.
bool fromAis(const SensorData& record)
{
    return record.type() == SensorType::Ais;
}

// Positions and courses of a fix that is not valid or has no data are not applied.
bool unusableMode(GnssModeIndicator mode)
{
    // Every other mode passes, Manual included.
    return mode == GnssModeIndicator::NotValid || mode == GnssModeIndicator::NoData;
}

// A record's course outside 0–360 (361 = no course) is no value for own ship.
double courseOrNaN(double course)
{
    // Both ends are accepted, so 0 and 360 stay as they are, while 361, -1 and infinity become
    // NaN.
    return std::isfinite(course) && course >= 0.0 && course <= 360.0 ? course : kNoValue;
}

// Gives null when the event has no data or its record is of another class than its dataType
// suggests, so a mismatched record falls through its case in setData without effect.
template<class Record> std::shared_ptr<Record> recordOf(const SensorDataEvent& event)
{
    return std::dynamic_pointer_cast<Record>(event.data);
}

void addAisSentence(const SensorData& record)
{
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (IAisManager* ais = sdk ? sdk->aisManager() : nullptr)
        ais->addSentences({record.sentence});
}

// Unlike AIS sentences, ARPA sentences go in together with their source.
void addArpaSentence(const std::string& source, const SensorData& record)
{
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (IArpaManager* arpa = sdk ? sdk->arpaManager() : nullptr)
        arpa->addSentences(source, {record.sentence});
}

settings::EchoSettings* echoSettings()
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    return settings ? settings->echoSettings() : nullptr;
}

}  // namespace

// Starts with the default receivers, so m_receivers is never null and the code below uses it
// unchecked; only what it returns needs a null test.
Sensors::Sensors(QObject* parent) : QObject(parent), m_receivers(std::make_unique<SensorReceivers>()) {}

Sensors::~Sensors() = default;

void Sensors::setReceivers(std::unique_ptr<SensorReceivers> receivers)
{
    // A null argument brings back the defaults, which keeps m_receivers non-null.
    m_receivers = receivers ? std::move(receivers) : std::make_unique<SensorReceivers>();
}

bool Sensors::initialize()
{
    if (auto manager = lookup::sensorManager(lookup::quiet)) {
        // The manual values are read once, here. They are fed before the table is filled, which
        // works because filterData treats a type without an entry as not supplied by the master.
        const ManualValue heading = manager->getManualHeading();
        if (heading.enabled) {
            auto record = std::make_shared<CompassHeading>();
            record->heading = heading.value;
            record->isMagnetic = false;
            record->deltaHeading = 0.0;
            record->modeIndicator = GnssModeIndicator::Manual;
            feedManual(SensorType::Heading, SensorDatatype::CompassHeading, std::move(record));
        }
        const ManualValue stw = manager->getManualStw();
        if (stw.enabled) {
            auto record = std::make_shared<SpeedTroughWater>();
            record->speed = stw.value;
            // Only a speed is entered by hand. 361 lies outside 0 to 360, so courseOrNaN turns it
            // into NaN and own ship gets no course through water from this record.
            record->course = 361.0;
            record->valid = true;
            record->deltaSpeed = 0.0;
            feedManual(SensorType::SpeedLog, SensorDatatype::Stw, std::move(record));
        }
    }
    if (settings::Settings* settings = lookup::settings(lookup::quiet))
        m_vesselSettings = settings->vesselSettings();
    // The present role is read directly because the signal reports only later changes. With this
    // object as the connection's context, Qt drops the connection when it is destroyed.
    if (auto* handler = lookup::masterSlaveHandler(lookup::quiet)) {
        m_stationIsMaster = handler->isMaster();
        connect(handler, &MasterSlaveHandler::isMasterChanged, this,
                [this](bool isMaster) { m_stationIsMaster = isMaster; });
    }
    // Clearing first also removes entries for types outside the list, which setData may have
    // added.
    m_dataFromMaster.clear();
    for (SensorDatatype type : kMasterSuppliedTypes)
        m_dataFromMaster[type] = false;
    return true;
}

// A manual value enters like a sensor's datum, from the source "MAN" switched to first.
void Sensors::feedManual(SensorType sensor, SensorDatatype type, std::shared_ptr<SensorData> record)
{
    // The source is not empty, so this call does not invalidate the datum; it only tells listeners
    // about the switch before the first record from that source arrives.
    setSensorSwitched({sensor, type, "", "MAN"});
    SensorDataEvent event;
    event.dataType = type;
    event.data = std::move(record);
    event.source = "MAN";
    setData(event);
}

// Decides for a station that is not master whether a record is taken. With CompassHeading marked
// as supplied, the station's own heading gives false and the master's gives true; for Rrt it is
// the reverse, whatever the table holds.
bool Sensors::filterData(bool fromMaster, SensorDatatype type) const
{
    if (isLocalOnly(type))
        return !fromMaster;
    if (fromMaster)
        return true;
    const auto it = m_dataFromMaster.find(type);
    return it == m_dataFromMaster.end() || !it->second;
}

// A record that carries no checksum passes; an event without data fails, so the cases in setData
// can rely on event.data being set.
bool Sensors::isCRCValid(const SensorDataEvent& event) const
{
    if (!event.data)
        return false;
    return !event.data->hasCrc || event.data->crcValid;
}

// On a master station the filter is skipped entirely: records are taken whatever their origin and
// the table is left alone.
void Sensors::setData(const SensorDataEvent& event)
{
    if (!m_stationIsMaster) {
        if (event.fromMaster) {
            // The lookup inserts false for a type not yet in the table, so types outside
            // kMasterSuppliedTypes are tracked too. The signal goes out on the first record only,
            // not on each one.
            bool& supplied = m_dataFromMaster[event.dataType];
            if (!supplied) {
                supplied = true;
                emit dataFromMasterAvaliableChanged();
            }
        }
        // The flag is set before this test, so from the master's first record on, own records of
        // that type are refused until setDataFromMasterAvaliable or setNoDataFromMaster clears it.
        if (!filterData(event.fromMaster, event.dataType))
            return;
    }

    // Listeners see every datum taken, also those applied nowhere below.
    emit sensorDataReceived(event);

    // Tested after the signal, so listeners also receive events with a failed checksum or without
    // data.
    if (!isCRCValid(event))
        return;
    OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!ownShip)
        return;
    // It must be a named object: a temporary would release the engine object before the switch
    // starts.
    const OwnShip::EngineHold hold(*ownShip);

    switch (event.dataType) {
    case SensorDatatype::GnssLatLon:
        if (const auto r = recordOf<GnssLatLon>(event)) {
            // Leaving here clears nothing: own ship keeps its last position and mode until a
            // usable record or invalidate replaces them.
            if (fromAis(*r) || unusableMode(r->modeIndicator))
                break;
            ownShip->SetPosition(r->latitude, r->longitude, r->offsetX, r->offsetY, r->deltaLat, r->deltaLon);
            ownShip->setGnssModeIndicator(r->modeIndicator);
        }
        break;
    case SensorDatatype::GnssDatetime:
        if (const auto r = recordOf<GnssDatetime>(event)) {
            if (m_receivers->hasGui())
                if (TimeSettingsReceiver* time = m_receivers->timeSettings())
                    time->setGnssTime(r);
        }
        break;
    case SensorDatatype::GnssDatum: {
        // Only the geodetic datum keeps the sensor's name: looked up here, not for every record.
        const auto manager = lookup::sensorManager(lookup::quiet);
        ownShip->setDatumData(recordOf<GnssDatumData>(event),
                              manager ? manager->getSensorName(event.source) : std::string());
        break;
    }
    case SensorDatatype::GnssCogSog:
        if (const auto r = recordOf<GnssCogSog>(event)) {
            if (fromAis(*r) || unusableMode(r->modeIndicator))
                break;
            ownShip->setSog(static_cast<double>(r->sog));
            ownShip->setCog(static_cast<double>(r->cog));
            // Position records write the same indicator, so it shows the mode of whichever usable
            // record came last.
            ownShip->setGnssModeIndicator(r->modeIndicator);
        }
        break;
    case SensorDatatype::GnssHdop:
        if (const auto r = recordOf<GnssHdop>(event))
            applyHdop(ownShip, static_cast<double>(r->hdop));
        break;
    case SensorDatatype::GnssDeviation:
        if (const auto r = recordOf<GnssDeviation>(event)) {
            if (!m_vesselSettings) {
                LOG_E << "alerts settings is nullptr";
                break;
            }
            // Read for each record, so a change of the setting takes effect with the next one.
            // While it is off, the RMS own ship holds is not overwritten from here.
            if (m_vesselSettings->getSetting(settings::VesselSettings::RMS_FROM_SENSOR).toBool())
                ownShip->setRMS(static_cast<double>(r->rms));
        }
        break;
    case SensorDatatype::CompassHeading:
        if (const auto r = recordOf<CompassHeading>(event)) {
            if (fromAis(*r))
                break;
            ownShip->setHdg(r->heading, r->deltaHeading);
            ownShip->setIsHdgMagnetic(r->isMagnetic);
            ownShip->setCompassModeIndicator(r->modeIndicator);
        }
        break;
    case SensorDatatype::AisOwnShipData:
        if (const auto r = recordOf<AisOwnShipSentence>(event))
            addAisSentence(*r);
        break;
    case SensorDatatype::AisTargetData:
        if (const auto r = recordOf<AisTargetSentence>(event)) {
            addAisSentence(*r);
            // Told after the sentence has gone to the engine, so that a receiver looking the
            // target up there can find its new data.
            if (RadioStationReceiver* radio = m_receivers->radioStation())
                radio->aisTargetHeard();
        }
        break;
    case SensorDatatype::EchoDepth:
        if (const auto r = recordOf<EchoDepth>(event)) {
            // Kind 1 brings depth, offset and range, kind 2 the same depth in three units. Any
            // other kind is ignored and does not change the current echo sounder either.
            if (r->kind != 1 && r->kind != 2)
                break;
            EchoSounderReceiver* echo = m_receivers->hasGui() ? m_receivers->echoSounder() : nullptr;
            if (echo && r->kind == 1)
                echo->addDptPoint(r->depth, r->offset, r->maxRange);
            else if (echo)
                echo->addDbtPoint(r->depthMeters, r->depthFeet, r->depthFathoms);
            // Done even without a GUI, since the current echo sounder is a setting and not part of
            // the diagram.
            followEchoSource(event.source);
        }
        break;
    case SensorDatatype::EchoWaterTemperature:
        if (const auto r = recordOf<EchoWaterTemperature>(event)) {
            if (EchoSounderReceiver* echo = m_receivers->hasGui() ? m_receivers->echoSounder() : nullptr) {
                echo->setTemperature(r->temperature);
                echo->setIsActiveEcho(true);
            }
            followEchoSource(event.source);
        }
        break;
    case SensorDatatype::ArpaTtm:
        if (const auto r = recordOf<ARPASentenceTTM>(event))
            addArpaSentence(event.source, *r);
        break;
    case SensorDatatype::ArpaTtd:
        if (const auto r = recordOf<ARPASentenceTTD>(event))
            addArpaSentence(event.source, *r);
        break;
    case SensorDatatype::ArpaTlb:
        if (const auto r = recordOf<ARPASentenceTLB>(event))
            addArpaSentence(event.source, *r);
        break;
    case SensorDatatype::ArpaTll:
        if (const auto r = recordOf<ARPASentenceTLL>(event))
            addArpaSentence(event.source, *r);
        break;
    case SensorDatatype::Stw:
        if (const auto r = recordOf<SpeedTroughWater>(event)) {
            ownShip->setStw(r->speed, r->deltaSpeed);
            ownShip->setCtw(courseOrNaN(r->course));
        }
        break;
    case SensorDatatype::Rot:
        if (const auto r = recordOf<RateOfTurn>(event)) {
            if (!fromAis(*r))
                ownShip->setRot(r->rot);
        }
        break;
    case SensorDatatype::Rrt:
        if (m_receivers->hasGui())
            if (RouteTransferReceiver* transfer = m_receivers->routeTransfer())
                transfer->readRrtSentention(event);
        break;
    case SensorDatatype::DistressInfo:
    case SensorDatatype::DistressAdditionalInfo:
        if (RadioStationReceiver* radio = m_receivers->radioStation())
            radio->addDistressInfo(event);
        break;
    case SensorDatatype::UswRadioTargetInfo:
        if (RadioStationReceiver* radio = m_receivers->radioStation())
            radio->handlePruvsInfo(event);
        break;
    case SensorDatatype::AisTextMessage:
        if (const auto r = recordOf<AisTextMessage>(event)) {
            if (!m_receivers->hasGui())
                LOG_E << "gui is nullptr";
            else if (AisMessagesReceiver* messages = m_receivers->aisMessages())
                messages->addNewMessage(*r);
            else
                LOG_E << "aisMes is nullptr";
        }
        break;
    case SensorDatatype::AisTextMessageAck:
        if (const auto r = recordOf<AisTextMessageAck>(event)) {
            if (!m_receivers->hasGui())
                LOG_E << "gui is nullptr";
            else if (AisMessagesReceiver* messages = m_receivers->aisMessages())
                messages->setMessageReceiveStatus(*r);
            else
                LOG_E << "aisMes is nullptr";
        }
        break;
    // Types without a case, such as Anemometer, ArpaRsd and GnssMagneticVariation, reach only the
    // listeners of sensorDataReceived.
    default: break;
    }
}

// Raises or rectifies the alert by the limit, then stores the value. The store does not depend on
// the alerts manager or on the key.
void Sensors::applyHdop(OwnShip* ownShip, double hdop)
{
    if (auto alerts = lookup::alertsManager(lookup::quiet)) {
        // Made on first use and kept; if the manager gives none, the next HDOP record tries again.
        if (!m_hdopAlertKey)
            m_hdopAlertKey = alerts->createKey("", "HDOP", kHdopAlertId);
        if (m_hdopAlertKey) {
            if (hdop > kHdopLimit) {
                const std::wstring text = L"HDOP exceeded";
                alerts->raise(m_hdopAlertKey, 0, 1, text, text, tr("HDOP exceeded").toStdWString());
            } else {
                alerts->rectify(m_hdopAlertKey);
            }
        }
    }
    ownShip->setHdop(hdop);
}

// The current echo sounder follows the source of the last depth or temperature received.
void Sensors::followEchoSource(const std::string& source)
{
    settings::EchoSettings* echo = echoSettings();
    if (!echo)
        return;
    const QString id = QString::fromUtf8(source.c_str(), static_cast<int>(source.size()));
    // Compared first, so a steady stream of depths from one sounder does not write the setting at
    // every record.
    if (echo->getSetting(settings::EchoSettings::CURRENT_ECHOSOUNDER).toString() != id)
        echo->setSetting(settings::EchoSettings::CURRENT_ECHOSOUNDER, id);
}

void Sensors::clearEchoSource()
{
    // The next depth or temperature record names its source again through followEchoSource.
    if (settings::EchoSettings* echo = echoSettings())
        echo->setSetting(settings::EchoSettings::CURRENT_ECHOSOUNDER, QString());
}

// Replaces what a lost source last delivered with "no value", so stale figures are not taken for
// live ones. Types without a case are left as they are. The caller must pass a non-null own ship.
void Sensors::invalidate(OwnShip* ownShip, SensorDatatype type)
{
    switch (type) {
    case SensorDatatype::GnssLatLon: ownShip->setNoPosition(); break;
    // An empty record is handed over here, not a null pointer.
    case SensorDatatype::GnssDatum: ownShip->setDatumData(std::make_shared<GnssDatumData>(), ""); break;
    case SensorDatatype::GnssCogSog:
        ownShip->setCog(kNoValue);
        ownShip->setSog(kNoValue);
        break;
    case SensorDatatype::CompassHeading:
        ownShip->setHdg(kNoValue, 0.0);
        ownShip->setIsHdgMagnetic(false);
        break;
    case SensorDatatype::EchoDepth:
        if (EchoSounderReceiver* echo = m_receivers->hasGui() ? m_receivers->echoSounder() : nullptr) {
            // Both forms are cleared, because nothing here remembers which kind of depth record
            // came last.
            echo->addDbtPoint(kNoValue, kNoValue, kNoValue);
            echo->addDptPoint(kNoValue, kNoValue, kNoValue);
        }
        clearEchoSource();
        break;
    case SensorDatatype::EchoWaterTemperature:
        if (EchoSounderReceiver* echo = m_receivers->hasGui() ? m_receivers->echoSounder() : nullptr)
            echo->setTemperature(kNoValue);
        clearEchoSource();
        break;
    case SensorDatatype::Stw:
        ownShip->setStw(kNoValue, 0.0);
        ownShip->setCtw(kNoValue);
        break;
    case SensorDatatype::Rot: ownShip->setRot(kNoValue); break;
    default: break;
    }
}

// Changes only the flag and leaves own ship's values alone. A type not yet in the table is added
// and signalled even when available is false, since only an existing equal entry counts as
// unchanged.
void Sensors::setDataFromMasterAvaliable(SensorDatatype type, bool available)
{
    auto it = m_dataFromMaster.find(type);
    if (it != m_dataFromMaster.end() && it->second == available)
        return;
    m_dataFromMaster[type] = available;
    emit dataFromMasterAvaliableChanged();
}

// Drops everything the master supplied, for when it no longer delivers. Without own ship it
// returns early and the flags stay set.
void Sensors::setNoDataFromMaster()
{
    OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!ownShip || m_dataFromMaster.empty())
        return;
    bool changed = false;
    for (auto& entry : m_dataFromMaster) {
        // Values of types the master did not supply come from the station's own sensors and must
        // survive.
        if (!entry.second)
            continue;
        invalidate(ownShip, entry.first);
        entry.second = false;
        changed = true;
    }
    // One signal after the loop, so listeners find all flags already cleared.
    if (changed)
        emit dataFromMasterAvaliableChanged();
}

void Sensors::setSensorConfigChanged(const SensorConfig& config)
{
    emit sensorConfigChanged(config);
    // Called at every configuration change, whatever the change was, and after the signal.
    if (EchoSounderReceiver* echo = m_receivers->hasGui() ? m_receivers->echoSounder() : nullptr)
        echo->onSensorDeleted(static_cast<SensorType>(config.type));
}

void Sensors::setSensorSwitched(const SwitchSensor& switchInfo)
{
    OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!ownShip)
        return;
    // An empty source means that no sensor provides the type any more. The comparison relies on
    // the order of the enumerators: a type placed after Rot is not invalidated here.
    if (switchInfo.source.empty() && static_cast<int>(switchInfo.dataType) <= static_cast<int>(SensorDatatype::Rot))
        invalidate(ownShip, switchInfo.dataType);
    // Sent after the invalidation, so listeners that read own ship see the cleared values. Without
    // own ship it is not sent at all.
    emit sensorSwitched(switchInfo);
}

}  // namespace korvel::ecs::sensorsProc
