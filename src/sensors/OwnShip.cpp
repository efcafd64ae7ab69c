/*
 * Keeps the own-ship state in the engine's ship object: position and motion values are written
 * there, signalled once accepted, and read back from there on request. Stored vessel settings are
 * replayed into the same object at the start and followed afterwards, with an optional barge
 * merged into the dimensions. Each new position also drives the anchor watch alerts, and new datum
 * data drives the datum alert. A mutex guards the engine pointer, the talker and the datum, which
 * may be read from other threads. Until initialize has found the engine object, position and
 * motion writes do nothing.
 */
#include "sensors/OwnShip.h"

#include <QCoreApplication>
#include <QPointF>
#include <QThread>
#include <QTimer>
#include <QtGlobal>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "core/Log.h"
#include "core/MessageSink.h"
#include "core/utils/EcsUtils.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/IOwnShipManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/PortrayalParameterScene.h"
#include "sensors/Odometer.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::vessel {

using settings::CommonData;
using settings::VesselSettings;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// These scales turn offsets on board into degrees. The longitude scale shrinks with the cosine of
// the latitude where it is used: at 60 degrees one degree of longitude is about 55661 m.
constexpr double kMetresPerDegreeLat = 111134.861111;
constexpr double kMetresPerDegreeLonAtEquator = 111321.377778;
constexpr int kAnchorAlertId = 3032;
constexpr int kAnchorEscalationAlertId = 3031;
constexpr int kDatumAlertId = 3005;
// Two minutes, handed over when the watch alert is raised with its follow-up.
constexpr int64_t kAnchorEscalationMs = 120000;
// checkDatums treats this value like code 0: no datum alert.
constexpr int32_t kNoDatum = 2147483647;
constexpr double kKnotInMetresPerSecond = 0.514444;
// The time the ship runs on in the manoeuvring zone; at 10 knots it adds about 15.4 m to each side
// length.
constexpr double kZoneSeconds = 3.0;

// Keys that the dimension updates read themselves; the replay leaves them to those. A moved
// barge changes the outline as much as a longer one does.
constexpr int kHorizontalDimensionKeys[] = {VesselSettings::VESSEL_CCRP_A,  VesselSettings::VESSEL_CCRP_B,
                                            VesselSettings::VESSEL_CCRP_C,  VesselSettings::VESSEL_CCRP_D,
                                            VesselSettings::BARGE_IS_EXIST, VesselSettings::BARGE_LENGTH,
                                            VesselSettings::BARGE_WIDTH,    VesselSettings::BARGE_POSITION};
// BARGE_IS_EXIST stands in both lists, since a barge that comes or goes changes the outline and
// the depths alike.
constexpr int kVerticalDimensionKeys[] = {VesselSettings::VESSEL_HEIGHT_MAX,
                                          VesselSettings::VESSEL_DRAUGHT_CURRENT,
                                          VesselSettings::VESSEL_DRAUGHT_MAX,
                                          VesselSettings::VESSEL_CLEARENCE,
                                          VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE,
                                          VesselSettings::BARGE_IS_EXIST,
                                          VesselSettings::BARGE_HEIGHT_MAX,
                                          VesselSettings::BARGE_DRAUGHT_CURRENT,
                                          VesselSettings::BARGE_DRAUGHT_MAX,
                                          VesselSettings::BARGE_CLEARENCE,
                                          VesselSettings::BARGE_DRAUGHT_DESIGNED_WATERLINE};

template<size_t N> bool contains(const int (&keys)[N], int key)
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Whole metres of an offset on board. The no-value marker and non-finite values count as no
// offset: converting them would be undefined or move the ship by kilometres.
int wholeMetres(double offset)
{
    if (!std::isfinite(offset) || std::abs(offset) >= OwnShip::kNoOffset)
        return 0;
    // The cast cuts towards zero: 3.9 becomes 3 and -3.9 becomes -3.
    return static_cast<int>(offset);
}

// The larger of the two; a NaN first operand gives the second.
double larger(double first, double second)
{
    // The order of the operands matters: a NaN second operand is returned as NaN, so callers put
    // the value that may be missing first.
    return first > second ? first : second;
}

// A value that does not convert to a number comes back as 0, not as NaN.
double settingOf(VesselSettings* vessel, VesselSettings::E_VesselSettings key)
{
    return vessel->getSetting(key).toDouble();
}

bool isDrawableCircle(double lat, double lon, double radius)
{
    // The coordinate test covers the ranges of latitude and longitude as well as NaN.
    return std::isfinite(radius) && radius > 0.0 && QGeoCoordinate(lat, lon).isValid();
}

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// The alerts of the anchor watch that are active: the watch alert or its follow-up.
class AnchorAlertFilter : public korvel::bam::IAlertFilter
{
public:
    explicit AnchorAlertFilter(std::deque<std::shared_ptr<korvel::bam::IAlertKey>> keys) : m_keys(std::move(keys)) {}
    // The filter has nothing to configure: both property calls report success without doing
    // anything, and getProperty leaves its output as it was.
    bool setProperty(unsigned, const std::any&) override { return true; }
    bool getProperty(unsigned, std::any&) const override { return true; }
    bool isAllowed(const std::shared_ptr<korvel::bam::IAlert>& alert) const override
    {
        if (!alert || !alert->isActive())
            return false;
        const auto key = alert->key();
        if (!key)
            return false;
        // Keys are compared by their content, so an alert carrying another key object for the same
        // alert still matches.
        return std::any_of(m_keys.begin(), m_keys.end(), [&key](const auto& held) { return key->equals(held); });
    }

private:
    const std::deque<std::shared_ptr<korvel::bam::IAlertKey>> m_keys;
};

// Accepts a stored number only within plus or minus the limit. The output may already be written
// when the result is false, so callers must not use it then.
bool readCoordinate(CommonData* common, CommonData::E_CommonData key, double limit, double& out)
{
    const QVariant value = common->getCommonData(key);
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    out = value.toDouble(&ok);
    return ok && std::isfinite(out) && std::abs(out) <= limit;
}

}  // namespace

OwnShip::OwnShip(QObject* parent) : QObject(parent), m_odometer(new Odometer(this))
{
    // Qt needs these types registered before it can copy them into queued signals, which it uses
    // when sender and receiver live on different threads.
    qRegisterMetaType<korvel::sensors::GnssModeIndicator>();
    qRegisterMetaType<std::shared_ptr<korvel::sensors::GnssDatumData>>();
}

// Defined here, where QTimer is a complete type, as the deleter of the owned timer requires.
OwnShip::~OwnShip() = default;

// Needs the engine object first; without it neither the settings replay nor the stored position,
// the anchor watch or the odometer is started.
void OwnShip::initialize()
{
    const std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    IOwnShipManager* manager = sdk->ownShipManager();
    if (!manager) {
        LOG_E << "ownShipManager is nullptr";
        return;
    }
    // Only a weak pointer is kept, so this class does not extend the life of the engine object;
    // users lock it for as long as they need it.
    const std::weak_ptr<ISdkOwnShip> weak = manager->ownShip(0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sdkOwnShip = weak;
    }
    const std::shared_ptr<ISdkOwnShip> object = weak.lock();
    if (!object) {
        LOG_E << "sdk ownship is nullptr";
        return;
    }

    settings::Settings* settings = lookup::settings(lookup::quiet);
    if (VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr) {
        for (int key = 0; key < VesselSettings::LENGTH; ++key) {
            // The dimension keys are left out so that the outline and the depths are each computed
            // once after the loop, not again for every key that belongs to them.
            if (contains(kHorizontalDimensionKeys, key) || contains(kVerticalDimensionKeys, key))
                continue;
            const auto setting = static_cast<VesselSettings::E_VesselSettings>(key);
            onVesselSettingsChanged(key, vessel->getSetting(setting));
        }
        updateVesselDimensions();
        updateVesselVerticalDimensions();
        connect(vessel, &VesselSettings::settingChanged, this,
                [this](VesselSettings::E_VesselSettings key, const QVariant& value) {
                    onVesselSettingsChanged(key, value);
                });
    }

    restoreLastPosition(object);

    m_anchorRestoreTimer = std::make_unique<QTimer>();
    m_anchorRestoreTimer->setSingleShot(true);
    m_anchorRestoreTimer->setInterval(m_anchorRestoreDelay);
    connect(m_anchorRestoreTimer.get(), &QTimer::timeout, this, &OwnShip::restoreAnchorWatch);
    // Starting the watch needs the main scene, and a failed restore switches the stored watch off.
    // Running it directly here, before the scene exists, would therefore lose the watch.
    m_anchorRestoreTimer->start();

    // Comes last because the odometer takes its positions from this object, which by now has its
    // engine object.
    if (m_odometer)
        m_odometer->initialize(this);
}

// Shows the last known position until a fix arrives. It signals the position but does not report a
// fix, and it changes nothing unless both coordinates are stored and in range.
void OwnShip::restoreLastPosition(const std::shared_ptr<ISdkOwnShip>& object)
{
    settings::Settings* settings = lookup::settings("settings are nullptr");
    if (!settings)
        return;
    CommonData* common = settings->commonData();
    if (!common) {
        LOG_E << "commonData is nullptr";
        return;
    }
    // Missing keys would read as 0°N 0°E, a position the ship never had.
    double lat = 0.0;
    double lon = 0.0;
    if (!readCoordinate(common, CommonData::VESSEL_LAST_LAT, 90.0, lat) ||
        !readCoordinate(common, CommonData::VESSEL_LAST_LON, 180.0, lon))
        return;
    object->setPosition(QGeoCoordinate(lat, lon));
    // Tells the first SetPosition to clear the track, so that no line is drawn from the stored
    // position to the first fix.
    m_storedPositionShown = true;
    emit positionChanged(lat, lon);
}

// Keeps one strong pointer to the engine object while a scope does many reads or writes, which
// saves a lock for each. On another thread it does nothing, because the hold count and the held
// pointer belong to the ship's thread.
OwnShip::EngineHold::EngineHold(OwnShip& ship)
{
    if (QThread::currentThread() != ship.thread())
        return;
    m_ship = &ship;
    // Holds may be nested: two of them count 1, 2, 1, 0, and just the first takes the pointer. If
    // the engine object is already gone, the whole hold works with a null pointer.
    if (ship.m_holds++ == 0)
        ship.m_heldObject = ship.lockedEngineObject();
}

OwnShip::EngineHold::~EngineHold()
{
    if (m_ship && --m_ship->m_holds == 0)
        m_ship->m_heldObject.reset();
}

std::shared_ptr<ISdkOwnShip> OwnShip::engineObject() const
{
    // The thread is tested first, so other threads do not touch the hold count and take the locked
    // way below.
    if (QThread::currentThread() == thread() && m_holds > 0)
        return m_heldObject;
    return lockedEngineObject();
}

std::shared_ptr<ISdkOwnShip> OwnShip::lockedEngineObject() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The result keeps the object alive for the caller after the mutex is released; it is null
    // once the engine has dropped the object.
    return m_sdkOwnShip.lock();
}

// NaN stands for no value: no engine object, a failed read or a type that has no conversion to a
// number. A convertible type whose content fails to convert gives 0.
double OwnShip::readAttribute(int code) const
{
    const auto object = engineObject();
    if (!object)
        return kNaN;
    QVariant value;
    if (!object->getAttribute(code, value) || !value.canConvert<double>())
        return kNaN;
    if (value.userType() == QMetaType::Double)
        return value.toDouble();
    bool ok = false;
    const double converted = value.toDouble(&ok);
    return ok ? converted : 0.0;
}

// False when there is no engine object or the engine refuses the value. Callers signal a change
// only on true.
bool OwnShip::writeAttribute(int code, double value)
{
    const auto object = engineObject();
    return object && object->setAttribute(code, QVariant(value));
}

// This reader and those below ask the engine anew on each call and return NaN without a value, so
// callers test with isnan before calculating.
double OwnShip::cog() const
{
    return readAttribute(VAC_CourseOverGround);
}
double OwnShip::ctw() const
{
    return readAttribute(VAC_CourseThroughWater);
}
double OwnShip::hdg() const
{
    return readAttribute(VAC_Heading);
}
double OwnShip::sog() const
{
    return readAttribute(VAC_SpeedOverGround);
}
double OwnShip::stw() const
{
    return readAttribute(VAC_SpeedThroughWater);
}
double OwnShip::rot() const
{
    return readAttribute(VAC_RateOfTurn);
}
// The four distances come back as updateVesselDimensions wrote them, with the barge included, and
// so can differ from the stored settings.
double OwnShip::ccrpA() const
{
    return readAttribute(VAC_CcrpBow);
}
double OwnShip::ccrpB() const
{
    return readAttribute(VAC_CcrpStern);
}
double OwnShip::ccrpC() const
{
    return readAttribute(VAC_CcrpPort);
}
double OwnShip::ccrpD() const
{
    return readAttribute(VAC_CcrpStarboard);
}
// Safety height and depth are derived values, written by updateVesselVerticalDimensions from
// draught, clearance and height.
double OwnShip::safetyHeight() const
{
    return readAttribute(VAC_SafetyHeight);
}
double OwnShip::safetyDepth() const
{
    return readAttribute(VAC_SafetyDepth);
}

QGeoCoordinate OwnShip::position() const
{
    // Starts out invalid and stays so without an engine object, so callers check isValid instead
    // of a return code.
    QGeoCoordinate position;
    if (const auto object = engineObject())
        object->position(position);
    return position;
}

QString OwnShip::talker() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_talker;
}

std::shared_ptr<korvel::sensors::GnssDatumData> OwnShip::getDatumData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The shared pointer is copied under the lock, so the caller's data stays alive even if
    // another datum is set meanwhile.
    return m_datumData;
}

// Takes a fix in a fixed order: shift it from the antenna to the ship's reference point, clear the
// track if needed, store it, then judge the anchor watch and signal. The signal carries the
// shifted position, not the one passed in.
void OwnShip::SetPosition(double lat, double lon, float offsetX, float offsetY, double deltaLat, double deltaLon)
{
    const auto object = engineObject();
    if (!object)
        return;
    // Must come before the position is stored. The offsets enter in whole metres, so 2.7 m shifts
    // by 2 m, while the members below keep the exact values.
    calcCoordOffset(lat, lon, wholeMetres(offsetX), wholeMetres(offsetY));
    // The wake starts at the first fix, not at where the ship was when the console went off.
    if (m_storedPositionShown) {
        // Done before the new position is set, so that the position becomes part of the fresh
        // track.
        object->resetTrack();
        m_storedPositionShown = false;
    }
    object->setPosition(QGeoCoordinate(lat, lon));
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_deltaLat = deltaLat;
    m_deltaLon = deltaLon;
    // Follows setPosition because the alarm state is read back from the engine, which has to know
    // the new position.
    processAnchorWatch();
    emit positionChanged(lat, lon);
    // The exchange returns the former state, so the signal goes out on the change from no fix to a
    // fix and not with each position.
    if (!m_hasFix.exchange(true))
        emit hasFixChanged(true);
}

// Hands the engine an invalid coordinate and signals NaN for latitude and longitude, which
// receivers must expect. The offsets go back to their no-value marker.
void OwnShip::setNoPosition()
{
    const auto object = engineObject();
    if (!object)
        return;
    const QGeoCoordinate none;
    object->setPosition(none);
    m_storedPositionShown = false;
    m_offsetX = kNoOffset;
    m_offsetY = kNoOffset;
    emit positionChanged(none.latitude(), none.longitude());
    if (m_hasFix.exchange(false))
        emit hasFixChanged(false);
}

// Moves the position by minus a along the heading and minus b to starboard, treating the surface
// as flat. With heading 0, a = 10 and b = 0 the bearing is 180 degrees and the latitude falls by
// about 0.00009 degrees.
void OwnShip::calcCoordOffset(double& lat, double& lon, int a, int b) const
{
    const double heading = hdg();
    if (heading > 360.0)
        return;
    const double x = -a;
    const double y = -b;
    const double distance = std::sqrt(x * x + y * y);
    // The negated comparisons also catch NaN: without a usable heading, or with no offset, the
    // position stays as it came.
    if (!(distance > 0.0) || !(std::abs(heading) <= 360.0))
        return;
    const double bearing = (std::atan2(y, x) * 180.0 / M_PI + heading) * M_PI / 180.0;
    // The starting latitude is kept because the longitude step below must be scaled with it, not
    // with the shifted one.
    const double lat0 = lat;
    lat = lat0 + distance * std::cos(bearing) / kMetresPerDegreeLat;
    // At the poles a longitude step has no meaning (and would divide by zero).
    if (std::abs(lat0) < 90.0)
        lon = lon + distance * std::sin(bearing) / (kMetresPerDegreeLonAtEquator * std::cos(lat0 * M_PI / 180.0));
}

// Signals only what the engine has accepted, so a receiver that reads the value back finds it
// there. An unchanged value is signalled too.
void OwnShip::writeAndSignal(int code, double value, void (OwnShip::*changed)(double))
{
    if (writeAttribute(code, value))
        emit(this->*changed)(value);
}

void OwnShip::setCog(double cog)
{
    writeAndSignal(VAC_CourseOverGround, cog, &OwnShip::cogChanged);
}
void OwnShip::setSog(double sog)
{
    writeAndSignal(VAC_SpeedOverGround, sog, &OwnShip::sogChanged);
}
void OwnShip::setRot(double rot)
{
    writeAndSignal(VAC_RateOfTurn, rot, &OwnShip::rotChanged);
}
void OwnShip::setCtw(double ctw)
{
    writeAndSignal(VAC_CourseThroughWater, ctw, &OwnShip::ctwChanged);
}

void OwnShip::setHdg(double hdg, double deltaHeading)
{
    if (!writeAttribute(VAC_Heading, hdg))
        return;
    // Stored only after the engine took the heading and before the signal, so that receivers see
    // heading and delta together.
    m_deltaHeading = deltaHeading;
    emit hdgChanged(hdg);
}

void OwnShip::setStw(double stw, double deltaStw)
{
    if (!writeAttribute(VAC_SpeedThroughWater, stw))
        return;
    m_deltaStw = deltaStw;
    emit stwChanged(stw);
}

void OwnShip::setRMS(double rms)
{
    // The comparison is relative, so tiny rounding differences are ignored. NaN equals nothing and
    // is therefore stored and signalled on each call.
    if (qFuzzyCompare(m_rms.load(), rms))
        return;
    m_rms = rms;
    emit rmsChanged(rms);
}

void OwnShip::setHdop(double hdop)
{
    m_hdop = hdop;
}

void OwnShip::setGnssModeIndicator(korvel::sensors::GnssModeIndicator indicator)
{
    // Storing and comparing happen in one atomic step, so the signal follows a real change even
    // when setters run on several threads.
    if (m_gnssModeIndicator.exchange(indicator) != indicator)
        emit gnssModeIndicatorChanged(indicator);
}

void OwnShip::setCompassModeIndicator(const korvel::sensors::GnssModeIndicator& indicator)
{
    if (m_compassModeIndicator.exchange(indicator) != indicator)
        emit compassModeIndicatorChanged(indicator);
}

void OwnShip::setIsHdgMagnetic(bool magnetic)
{
    if (m_isHdgMagnetic.exchange(magnetic) != magnetic)
        emit isHdgMagneticChanged(magnetic);
}

void OwnShip::setTalker(const QString& talker)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_talker == talker)
            return;
        m_talker = talker;
    }
    // Sent after the lock has been released: a directly connected receiver that calls talker()
    // would otherwise wait for ever on the same mutex.
    emit talkerChanged(talker);
}

void OwnShip::setDatumData(std::shared_ptr<korvel::sensors::GnssDatumData> datum, const std::string& sensorName)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Compares the pointers, not the contents. A changed datum must therefore arrive as a new
        // object to be noticed.
        if (datum == m_datumData)
            return;
        m_datumData = datum;
        m_datumSensorName = sensorName;
    }
    // Runs outside the lock above because it takes the same mutex itself.
    checkDatums();
    emit gnssDataChanged(datum);
}

void OwnShip::resetPastTrack()
{
    const auto object = engineObject();
    if (!object)
        return;
    // The first object's track is cleared at once, so it is gone even when the second object
    // cannot be reached below.
    object->resetTrack();
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    IOwnShipManager* manager = sdk->ownShipManager();
    if (!manager) {
        LOG_E << "ownShipManager is nullptr";
        return;
    }
    // The second object carries the past track.
    const auto second = manager->ownShip(1).lock();
    if (!second) {
        LOG_E << "sdk second ownship is nullptr";
        return;
    }
    second->resetTrack();
}

// Passes the call on; false also means that the odometer exists but does not run.
bool OwnShip::resetTripDistance()
{
    if (!m_odometer) {
        LOG_E << "odometer is nullptr";
        return false;
    }
    return m_odometer->resetTripDistance();
}

bool OwnShip::resetTotalDistance()
{
    if (!m_odometer) {
        LOG_E << "odometer is nullptr";
        return false;
    }
    return m_odometer->resetTotalDistance();
}

// Called for the replay at the start and for later changes. A setting is either passed to the
// engine directly or triggers a new calculation of the dimensions; other settings have no effect
// here.
void OwnShip::onVesselSettingsChanged(int setting, const QVariant& value)
{
    // The settings the engine keeps as own-ship attributes, as they are stored.
    static const std::map<int, int> kVesselAttributeCodes = {
        {VesselSettings::TURN_RADIUS, VAC_TurnRadius},
        {VesselSettings::ECONOMIC_SPEED, VAC_EconomicSpeed},
        {VesselSettings::DEVIATION_STBD, VAC_DeviationStarboard},
        {VesselSettings::DEVIATION_PORT, VAC_DeviationPort},
        {VesselSettings::MAX_DRIFT_ANGLE, VAC_MaxDriftAngle},
    };
    const auto code = kVesselAttributeCodes.find(setting);
    if (code != kVesselAttributeCodes.end()) {
        const auto object = engineObject();
        if (!object || !object->setAttribute(code->second, value))
            LOG_E << "failed to set ownship attribute:" << setting;
        return;
    }
    // Two separate tests, because a key found in both lists has to update both sets of dimensions.
    if (contains(kHorizontalDimensionKeys, setting))
        updateVesselDimensions();
    if (contains(kVerticalDimensionKeys, setting))
        updateVesselVerticalDimensions();
}

// Combines ship and barge into one outline around the reference point and writes its four
// distances to the engine. It starts from the settings each time, so repeated calls do not add the
// barge twice.
void OwnShip::updateVesselDimensions()
{
    const auto object = engineObject();
    settings::Settings* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    if (!object || !vessel)
        return;
    double a = settingOf(vessel, VesselSettings::VESSEL_CCRP_A);
    double b = settingOf(vessel, VesselSettings::VESSEL_CCRP_B);
    double c = settingOf(vessel, VesselSettings::VESSEL_CCRP_C);
    double d = settingOf(vessel, VesselSettings::VESSEL_CCRP_D);
    if (vessel->getSetting(VesselSettings::BARGE_IS_EXIST).toBool()) {
        const double length = settingOf(vessel, VesselSettings::BARGE_LENGTH);
        const double width = settingOf(vessel, VesselSettings::BARGE_WIDTH);
        // A barge alongside longer than the ship, or one ahead or astern wider than it,
        // sticks out equally at both ends.
        const auto centreLength = [&] {
            // With a = 60, b = 40 and a barge of 120 m, half is 50, so each end gains 10 m: a
            // becomes 70 and b 50. Half is taken before a and b change, since it depends on both.
            if (length > a + b) {
                const double half = (a + b) / 2;
                a += length / 2 - half;
                b += length / 2 - half;
            }
        };
        const auto centreWidth = [&] {
            // The same for the width: with c = d = 8 and a barge 20 m wide, each side gains 2 m
            // and becomes 10.
            if (width > c + d) {
                const double half = (c + d) / 2;
                c += width / 2 - half;
                d += width / 2 - half;
            }
        };
        // The side where the barge lies grows by its full width or length, and the other dimension
        // is centred first. An unknown position leaves the ship's own outline.
        switch (vessel->getSetting(VesselSettings::BARGE_POSITION).toInt()) {
        case 0:  // on the left
            centreLength();
            c += width;
            break;
        case 1:  // on the right
            centreLength();
            d += width;
            break;
        case 2:  // ahead
            centreWidth();
            a += length;
            break;
        case 3:  // astern
            centreWidth();
            b += length;
            break;
        default: break;
        }
    }
    object->setAttribute(VAC_CcrpBow, a);
    object->setAttribute(VAC_CcrpStern, b);
    object->setAttribute(VAC_CcrpPort, c);
    object->setAttribute(VAC_CcrpStarboard, d);
    // One signal after all four values, so a receiver does not calculate with a half-updated
    // outline.
    emit dimensionsChanged();
}

// Derives draught, safety depth and height above water. With a draught of 5, a clearance of 2, a
// greatest height of 30 and a designed waterline draught of 6, the depth is 7 and the height 30 +
// 6 - 5 = 31.
void OwnShip::updateVesselVerticalDimensions()
{
    const auto object = engineObject();
    settings::Settings* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    if (!object || !vessel)
        return;
    using ecsUtils::wholeCentimetres;
    const double draughtNow = settingOf(vessel, VesselSettings::VESSEL_DRAUGHT_CURRENT);
    const double clearance = settingOf(vessel, VesselSettings::VESSEL_CLEARENCE);
    double draught = draughtNow;
    // Sums of entered values, to the centimetre: the depth the officer reckons, not a binary neighbour.
    double depth = wholeCentimetres(draughtNow + clearance);
    // Height above the water at the current draught.
    double height = wholeCentimetres(settingOf(vessel, VesselSettings::VESSEL_HEIGHT_MAX) +
                                     settingOf(vessel, VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE) - draughtNow);
    if (vessel->getSetting(VesselSettings::BARGE_IS_EXIST).toBool()) {
        const double bargeDraught = settingOf(vessel, VesselSettings::BARGE_DRAUGHT_CURRENT);
        const double bargeClearance = settingOf(vessel, VesselSettings::BARGE_CLEARENCE);
        // Ship and barge are compared value by value, so the results may come from different
        // hulls. To the ship above, a barge with draught 6, clearance 2 and height 20 over a
        // waterline draught of 6 gives draught 6, depth 8 and an unchanged height of 31.
        draught = larger(bargeDraught, draughtNow);
        depth = larger(wholeCentimetres(bargeDraught + bargeClearance), depth);
        height =
            larger(wholeCentimetres(settingOf(vessel, VesselSettings::BARGE_HEIGHT_MAX) +
                                    settingOf(vessel, VesselSettings::BARGE_DRAUGHT_DESIGNED_WATERLINE) - bargeDraught),
                   height);
    }
    object->setAttribute(VAC_CurrentDraught, draught);
    object->setAttribute(VAC_SafetyDepth, depth);
    object->setAttribute(VAC_SafetyHeight, height);
    emit verticalDimensionsChanged();
}

// Size of the area around the moving ship, measured across and along its course. Hull 100 by 20 m,
// drift 30 degrees, 10 knots and a margin of 5 m give a width of 67.3 + 15.4 + 5 = 87.7 m and a
// length of 96.6 + 15.4 + 5 = 117.0 m.
bool OwnShip::maneuverZone(int accuracy, double& width, double& length) const
{
    const double courseOverGround = cog();
    const double heading = hdg();
    const double speedOverGround = sog();
    const double speedThroughWater = stw();
    // One direction and one speed are enough. Without either the outputs stay as they were.
    if ((std::isnan(heading) && std::isnan(courseOverGround)) ||
        (std::isnan(speedOverGround) && std::isnan(speedThroughWater)))
        return false;
    // Values over ground are preferred. When the heading stands in for the course, the drift below
    // becomes 0.
    const double course = std::isnan(courseOverGround) ? heading : courseOverGround;
    const double speed = std::isnan(speedOverGround) ? speedThroughWater : speedOverGround;
    const double alongShip = ccrpA() + ccrpB();
    const double acrossShip = ccrpC() + ccrpD();

    double drift = 0.0;
    if (!std::isnan(heading)) {
        drift = std::abs(ecsUtils::normalizeAngle180(course - heading));
        // Folds the angle to at most 90 degrees, as the outline is the same going ahead or astern:
        // 170 degrees counts as 10. Without a heading the drift stays 0.
        if (drift > 90.0)
            drift = 180.0 - drift;
    }
    drift *= M_PI / 180.0;

    // Position accuracy and RMS are combined as a root of squares: 3 and 4 give 5, not 7.
    const double margin = std::hypot(static_cast<double>(accuracy), rms());
    const double run = speed * kZoneSeconds * kKnotInMetresPerSecond;
    width = std::abs(acrossShip * std::cos(drift) + alongShip * std::sin(drift)) + run + margin;
    length = alongShip * std::cos(drift) + acrossShip * std::sin(drift) + run + margin;
    return true;
}

bool OwnShip::getManeurZoneWidth(int accuracy, double& width) const
{
    // Both sizes come from one calculation; the one not asked for is dropped.
    double length = 0.0;
    return maneuverZone(accuracy, width, length);
}

bool OwnShip::getManeurZoneLength(int accuracy, double& length) const
{
    double width = 0.0;
    return maneuverZone(accuracy, width, length);
}

// Finds the anchor from the ship's position, stores the circle and starts the watch. The enabled
// flag is stored and signalled only after the start has succeeded.
bool OwnShip::activateAnchorWatch(double radius)
{
    if (!(std::isfinite(radius) && radius > 0.0))
        return false;
    // The anchor offset has to be turned by the heading; without one calcCoordOffset would leave
    // the anchor at the ship's reference point.
    if (std::isnan(hdg()))
        return false;
    settings::Settings* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    if (!vessel)
        return false;
    // Without a fix there is no anchor position to store or draw.
    const QGeoCoordinate ship = position();
    if (!ship.isValid())
        return false;
    double lat = ship.latitude();
    double lon = ship.longitude();
    // calcCoordOffset moves against its offsets, so they are negated to get from the ship out to
    // the anchor. An ANCHOR_X of 50 at heading 0 moves the point 50 m north, about 0.00045
    // degrees.
    calcCoordOffset(lat, lon, -wholeMetres(settingOf(vessel, VesselSettings::ANCHOR_X)),
                    -wholeMetres(settingOf(vessel, VesselSettings::ANCHOR_Y)));
    // The circle is stored as a finished position, so restoreAnchorWatch can draw it after a
    // restart without needing a heading.
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_LAT, lat, true);
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_LON, lon, true);
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_RADIUS, radius, true);
    const bool ok = startAnchorWatch(lat, lon, radius);
    if (ok) {
        vessel->setSetting(VesselSettings::ANCHOR_WATCH_ENABLED, true, true);
        emit anchorWatchEnabledChanged(true, true);
    }
    return ok;
}

// Shared by a new watch and a restored one. The checks come before the first parameter is set, so
// a failure leaves the scene untouched.
bool OwnShip::startAnchorWatch(double lat, double lon, double radius)
{
    if (!lookup::guiRoot("gui is nullptr"))
        return false;
    ISDKScene* scene = lookup::sdkScene(QStringLiteral("main"), "main scene is nullptr");
    if (!scene)
        return false;
    // A hand-edited vessel file must not give the engine a degenerate circle.
    if (!isDrawableCircle(lat, lon, radius)) {
        LOG_E << "invalid anchor watch circle: " << lat << " " << lon << " " << radius;
        return false;
    }
    scene->setPortrayalParameter(PP_AnchorWatchReset, false);
    scene->setPortrayalParameter(PP_AnchorWatchRadius, radius);
    scene->setPortrayalParameter(PP_AnchorWatchLatitude, lat);
    scene->setPortrayalParameter(PP_AnchorWatchLongitude, lon);
    // Switched on last, when radius and centre are already in place, so that the watch does not
    // start on an earlier circle.
    scene->setPortrayalParameter(PP_AnchorWatchOn, true);
    scene->refresh();
    return true;
}

bool OwnShip::deactivateAnchorWatch()
{
    if (!lookup::sdkManager(lookup::quiet))
        return false;
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return false;
    VesselSettings* vessel = settings->vesselSettings();
    if (!vessel) {
        LOG_E << "vessel setting is nullptr";
        return false;
    }
    if (!lookup::guiRoot("gui is nullptr"))
        return false;
    ISDKScene* scene = lookup::sdkScene(QStringLiteral("main"), "main scene is nullptr");
    if (!scene)
        return false;
    // The lookups above come before the first change: if one fails, the watch stays on in the
    // settings and in the scene alike.
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_ENABLED, false, true);
    scene->setPortrayalParameter(PP_AnchorWatchOn, false);
    scene->refresh();
    if (const auto alerts = lookup::alertsManager(lookup::quiet)) {
        makeAnchorAlertKeys(*alerts);
        // Ends the watch alert and its follow-up together, since no later position would have a
        // reason to raise them.
        alerts->terminate(m_anchorAlertKey);
        alerts->terminate(m_anchorEscalationKey);
    }
    emit anchorWatchEnabledChanged(false, false);
    return true;
}

void OwnShip::restoreAnchorWatch()
{
    // Runs once: the timer goes when the event loop next has the chance.
    if (m_anchorRestoreTimer)
        m_anchorRestoreTimer.release()->deleteLater();
    settings::Settings* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    // A watch that was off at the last shutdown stays off without a signal.
    if (!vessel || !vessel->getSetting(VesselSettings::ANCHOR_WATCH_ENABLED).toBool())
        return;
    // The stored position is already that of the anchor, so no offset is applied again.
    const bool ok = startAnchorWatch(settingOf(vessel, VesselSettings::ANCHOR_WATCH_LAT),
                                     settingOf(vessel, VesselSettings::ANCHOR_WATCH_LON),
                                     settingOf(vessel, VesselSettings::ANCHOR_WATCH_RADIUS));
    // A failed restore clears the stored flag, so the next start does not try this watch again.
    vessel->setSetting(VesselSettings::ANCHOR_WATCH_ENABLED, ok, true);
    // The status bar and the pages learn of the restored watch, or of the one that was lost.
    emit anchorWatchEnabledChanged(ok, true);
    if (ok)
        return;
    LOG_E << "failed to restore anchor watch";
    if (IMessageSink* messages = lookup::messages())
        messages->addMessage(tr("The anchor watch could not be restored and is off"),
                             IMessageSink::kDefaultLiveTimeSeconds);
}

// Creates the keys and the filter once and reuses them, so raising, rectifying and ending refer to
// the same alerts. A key that could not be created is tried again at the next call.
bool OwnShip::makeAnchorAlertKeys(korvel::bam::IAlertsManager& alerts)
{
    if (!m_anchorAlertKey)
        m_anchorAlertKey = alerts.createKey("", "Anchor watch", kAnchorAlertId);
    if (!m_anchorEscalationKey)
        m_anchorEscalationKey = alerts.createKey("", "Anchor watch", kAnchorEscalationAlertId);
    if (!m_anchorAlertKey || !m_anchorEscalationKey)
        return false;
    if (!m_anchorAlertFilter)
        m_anchorAlertFilter = std::make_shared<AnchorAlertFilter>(
            std::deque<std::shared_ptr<korvel::bam::IAlertKey>>{m_anchorAlertKey, m_anchorEscalationKey});
    return true;
}

// Runs after each new position and follows the engine's verdict: inside the circle both alerts are
// rectified, outside it the watch alert is raised unless one is active already.
void OwnShip::processAnchorWatch()
{
    const auto object = engineObject();
    if (!object)
        return;
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts || !makeAnchorAlertKeys(*alerts))
        return;
    if (!object->isAnchorWatchAlarm()) {
        alerts->rectify(m_anchorAlertKey);
        alerts->rectify(m_anchorEscalationKey);
        return;
    }
    // Raised once: while the watch alert or its follow-up stands, nothing more.
    if (!alerts->getAlerts(m_anchorAlertFilter).empty())
        return;
    LOG_I << "anchor watch: own ship is outside the circle";
    // The filter finds active alerts only, so a follow-up that is no longer active could still be
    // listed; it is ended before its key is used for the new escalation.
    alerts->terminate(m_anchorEscalationKey);
    const std::wstring text = L"Anchor watch";
    alerts->raiseWithEscalation(m_anchorAlertKey, korvel::bam::Warning, korvel::bam::CategoryA, text, text,
                                wide(QCoreApplication::translate("QObject", "Anchor watch")), 0, kAnchorEscalationMs,
                                m_anchorEscalationKey);
}

// Raises a warning while the receiver works in another datum and rectifies it otherwise.
// datumChanged carries true when there is no deviation to report and false when there is.
void OwnShip::checkDatums()
{
    const auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    if (!m_datumAlertKey)
        m_datumAlertKey = alerts->createKey("", "Different geodetic datum", kDatumAlertId);
    std::shared_ptr<korvel::sensors::GnssDatumData> datum;
    std::string sensorName;
    {
        // Datum and sensor name are copied together under the lock, so they belong to each other;
        // the alert and the signal follow without it.
        std::lock_guard<std::mutex> lock(m_mutex);
        datum = m_datumData;
        sensorName = m_datumSensorName;
    }
    // No data, code 0 and the no-value marker all count as no deviation.
    if (!datum || datum->localDatum == 0 || datum->localDatum == kNoDatum) {
        alerts->rectify(m_datumAlertKey);
        emit datumChanged(true);
        return;
    }
    const QString prefix = sensorName.empty() ? QString() : QString::fromStdString(sensorName) + ' ';
    // The short text keeps its old spelling: the alert list and the logbook know it by it.
    alerts->raise(m_datumAlertKey, korvel::bam::Warning, korvel::bam::CategoryA, L"Invaild datum",
                  wide(prefix + QStringLiteral(" different geodetic datum")),
                  wide(prefix + ' ' + tr("Datum deviation")));
    emit datumChanged(false);
}

// An empty name means either that no datum data has arrived or that its code is not in this list.
QString OwnShip::datumName() const
{
    const auto datum = getDatumData();
    if (!datum)
        return {};
    switch (datum->localDatum) {
    case 0: return QStringLiteral("WGS-84");
    case 1: return QStringLiteral("WGS-72");
    case 2: return QStringLiteral("SGS-85");
    case 3: return tr("PZ-90");
    case 4: return tr("User.");
    case 5: return tr("SK-42");
    default: return {};
    }
}

// Bearing and distance from own ship by great circle. On false the outputs may already have been
// written and must not be used; backBearing may be null when it is not wanted.
bool bearingDistanceFromOwnShip(const QGeoCoordinate& target, double& bearing, double& distance, double* backBearing)
{
    auto* ownShip = lookup::ownShip(lookup::quiet);
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (!ownShip || !sdk || !target.isValid())
        return false;
    const QGeoCoordinate own = ownShip->position();
    if (!own.isValid())
        return false;
    double back = 0.0;
    if (!sdk->inverseGreatCircle(distance, bearing, back, own.latitude(), own.longitude(), target.latitude(),
                                 target.longitude()) ||
        !std::isfinite(bearing) || !std::isfinite(distance))
        return false;
    bearing = ecsUtils::normalizeAngle(bearing);  // 0 up to 360, as a course is shown
    if (backBearing)
        *backBearing = ecsUtils::normalizeAngle(back);
    return true;
}

namespace {

// Knots east and north; none without a speed, or without a course while making way.
std::optional<QPointF> velocityOf(double cog, double sog)
{
    if (!std::isfinite(sog) || sog < 0)
        return std::nullopt;
    // A stopped vessel needs no course, so its velocity is zero even when the course is missing.
    if (sog == 0.0)
        return QPointF(0, 0);
    if (!std::isfinite(cog))
        return std::nullopt;
    const double a = qDegreesToRadians(cog);
    // Courses run clockwise from north, so the sine gives the east part and the cosine the north
    // part: course 90 at 10 knots is (10, 0).
    return QPointF(sog * std::sin(a), sog * std::cos(a));
}

}  // namespace

// Treats the surroundings as a plane with own ship at the origin and both vessels keeping course
// and speed. A target 4 miles north, heading south at 10 knots against own ship heading north at
// 10, closes at 20 knots: cpa 0 after 0.2 hours, so tcpa is 12 minutes.
bool closestApproachToOwnShip(const QGeoCoordinate& target, double cog, double sog, double& cpa, double& tcpaMinutes)
{
    auto* ownShip = lookup::ownShip(lookup::quiet);
    double bearing = 0.0, distance = 0.0;
    if (!ownShip || !bearingDistanceFromOwnShip(target, bearing, distance))
        return false;
    const auto own = velocityOf(ownShip->cog(), ownShip->sog());
    const auto other = velocityOf(cog, sog);
    if (!own || !other)
        return false;
    const double b = qDegreesToRadians(bearing);
    const QPointF relative(distance * std::sin(b), distance * std::cos(b));
    // The target's movement as seen from own ship; the order of the subtraction must match the
    // relative position, which also points from own ship to the target.
    const QPointF closing = *other - *own;
    const double speed2 = QPointF::dotProduct(closing, closing);
    // Below a hundredth of a knot apart there is no time of closest approach.
    if (speed2 < 1e-4) {
        cpa = distance;
        tcpaMinutes = qQNaN();
        return true;
    }
    // The time when the distance is smallest. It is negative when the vessels are already moving
    // apart, and cpa is then the distance at that past moment.
    const double hours = -QPointF::dotProduct(relative, closing) / speed2;
    const QPointF closest = relative + closing * hours;
    cpa = std::hypot(closest.x(), closest.y());
    tcpaMinutes = hours * 60.0;
    return true;
}

// Runs own ship ahead along its present course and speed. The position is handed out only on true;
// otherwise it stays as it was.
bool ownShipAhead(double minutes, QGeoCoordinate& at)
{
    auto* ownShip = lookup::ownShip(lookup::quiet);
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (!ownShip || !sdk || !std::isfinite(minutes))
        return false;
    const QGeoCoordinate own = ownShip->position();
    const double sog = ownShip->sog();
    const double cog = ownShip->cog();
    if (!own.isValid() || !std::isfinite(sog) || sog < 0)
        return false;
    // Knots times minutes over 60 gives nautical miles: 12 knots for 10 minutes is 2 miles.
    const double run = sog * minutes / 60.0;
    // Without any run the present position is the answer, and a missing course does not matter;
    // beyond this point a course is required.
    if (run == 0.0) {
        at = own;
        return true;
    }
    if (!std::isfinite(cog))
        return false;
    double lat = qQNaN(), lon = qQNaN();
    if (!sdk->directGreatCircle(lat, lon, own.latitude(), own.longitude(), ecsUtils::normalizeAngle(cog), run) ||
        !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    at = QGeoCoordinate(lat, lon);
    return true;
}

}  // namespace korvel::ecs::vessel
