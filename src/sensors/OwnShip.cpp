#include "sensors/OwnShip.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Lookup.h"
#include "core/Log.h"
#include "sdk/IOwnShipManager.h"
#include "sdk/ISdkManager.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::vessel {

using settings::CommonData;
using settings::VesselSettings;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMetresPerDegreeLat = 111134.861111;
constexpr double kMetresPerDegreeLonAtEquator = 111321.377778;
constexpr int kAnchorRestoreMs = 5000;

// Keys that the dimension updates read themselves; the replay leaves them to those.
constexpr int kHorizontalDimensionKeys[] = {
    VesselSettings::VESSEL_CCRP_A, VesselSettings::VESSEL_CCRP_B, VesselSettings::VESSEL_CCRP_C,
    VesselSettings::VESSEL_CCRP_D, VesselSettings::BARGE_IS_EXIST, VesselSettings::BARGE_LENGTH,
    VesselSettings::BARGE_WIDTH};
constexpr int kVerticalDimensionKeys[] = {
    VesselSettings::VESSEL_HEIGHT_MAX, VesselSettings::VESSEL_DRAUGHT_CURRENT,
    VesselSettings::VESSEL_DRAUGHT_MAX, VesselSettings::VESSEL_CLEARENCE,
    VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, VesselSettings::BARGE_IS_EXIST,
    VesselSettings::BARGE_HEIGHT_MAX, VesselSettings::BARGE_DRAUGHT_CURRENT,
    VesselSettings::BARGE_DRAUGHT_MAX, VesselSettings::BARGE_CLEARENCE,
    VesselSettings::BARGE_DRAUGHT_DESIGNED_WATERLINE};

template<size_t N>
bool contains(const int (&keys)[N], int key)
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Whole metres of an antenna offset. The no-value marker and non-finite values count as no
// offset: converting them would be undefined or move the ship by kilometres.
int wholeMetres(float offset)
{
    if (!std::isfinite(offset) || std::abs(offset) >= OwnShip::kNoOffset)
        return 0;
    return static_cast<int>(offset);
}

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

OwnShip::OwnShip(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<korvel::sensors::GnssModeIndicator>();
    qRegisterMetaType<std::shared_ptr<korvel::sensors::GnssDatumData>>();
}

OwnShip::~OwnShip() = default;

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
    m_anchorRestoreTimer->setInterval(kAnchorRestoreMs);
    connect(m_anchorRestoreTimer.get(), &QTimer::timeout, this, &OwnShip::restoreAnchorWatch);
    m_anchorRestoreTimer->start();
    // LATER(odometer): it starts here.
}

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
    emit positionChanged(lat, lon);
}

std::shared_ptr<ISdkOwnShip> OwnShip::engineObject() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sdkOwnShip.lock();
}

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

bool OwnShip::writeAttribute(int code, double value)
{
    const auto object = engineObject();
    return object && object->setAttribute(code, QVariant(value));
}

double OwnShip::cog() const { return readAttribute(VAC_CourseOverGround); }
double OwnShip::ctw() const { return readAttribute(VAC_CourseThroughWater); }
double OwnShip::hdg() const { return readAttribute(VAC_Heading); }
double OwnShip::sog() const { return readAttribute(VAC_SpeedOverGround); }
double OwnShip::stw() const { return readAttribute(VAC_SpeedThroughWater); }
double OwnShip::rot() const { return readAttribute(VAC_RateOfTurn); }
double OwnShip::ccrpA() const { return readAttribute(VAC_CcrpBow); }
double OwnShip::ccrpB() const { return readAttribute(VAC_CcrpStern); }
double OwnShip::ccrpC() const { return readAttribute(VAC_CcrpPort); }
double OwnShip::ccrpD() const { return readAttribute(VAC_CcrpStarboard); }
double OwnShip::safetyHeight() const { return readAttribute(VAC_SafetyHeight); }
double OwnShip::safetyDepth() const { return readAttribute(VAC_SafetyDepth); }

QGeoCoordinate OwnShip::position() const
{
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
    return m_datumData;
}

void OwnShip::SetPosition(double lat, double lon, float offsetX, float offsetY, double deltaLat,
                          double deltaLon)
{
    const auto object = engineObject();
    if (!object)
        return;
    calcCoordOffset(lat, lon, wholeMetres(offsetX), wholeMetres(offsetY));
    object->setPosition(QGeoCoordinate(lat, lon));
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_deltaLat = deltaLat;
    m_deltaLon = deltaLon;
    processAnchorWatch();
    emit positionChanged(lat, lon);
}

void OwnShip::setNoPosition()
{
    const auto object = engineObject();
    if (!object)
        return;
    const QGeoCoordinate none;
    object->setPosition(none);
    m_offsetX = kNoOffset;
    m_offsetY = kNoOffset;
    emit positionChanged(none.latitude(), none.longitude());
}

void OwnShip::calcCoordOffset(double& lat, double& lon, int a, int b) const
{
    const double heading = hdg();
    if (heading > 360.0)
        return;
    const double x = -a;
    const double y = -b;
    const double distance = std::sqrt(x * x + y * y);
    if (!(distance > 0.0) || !(std::abs(heading) <= 360.0))
        return;
    const double bearing = (std::atan2(y, x) * 180.0 / M_PI + heading) * M_PI / 180.0;
    const double lat0 = lat;
    lat = lat0 + distance * std::cos(bearing) / kMetresPerDegreeLat;
    // At the poles a longitude step has no meaning (and would divide by zero).
    if (std::abs(lat0) < 90.0)
        lon = lon + distance * std::sin(bearing) /
                        (kMetresPerDegreeLonAtEquator * std::cos(lat0 * M_PI / 180.0));
}

void OwnShip::writeAndSignal(int code, double value, void (OwnShip::*changed)(double))
{
    if (writeAttribute(code, value))
        emit (this->*changed)(value);
}

void OwnShip::setCog(double cog) { writeAndSignal(VAC_CourseOverGround, cog, &OwnShip::cogChanged); }
void OwnShip::setSog(double sog) { writeAndSignal(VAC_SpeedOverGround, sog, &OwnShip::sogChanged); }
void OwnShip::setRot(double rot) { writeAndSignal(VAC_RateOfTurn, rot, &OwnShip::rotChanged); }
void OwnShip::setCtw(double ctw) { writeAndSignal(VAC_CourseThroughWater, ctw, &OwnShip::ctwChanged); }

void OwnShip::setHdg(double hdg, double deltaHeading)
{
    if (!writeAttribute(VAC_Heading, hdg))
        return;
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
    emit talkerChanged(talker);
}

void OwnShip::setDatumData(std::shared_ptr<korvel::sensors::GnssDatumData> datum,
                           const std::string& sensorName)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (datum == m_datumData)
            return;
        m_datumData = datum;
        m_datumSensorName = sensorName;
    }
    checkDatums();
    emit gnssDataChanged(datum);
}

void OwnShip::resetPastTrack()
{
    const auto object = engineObject();
    if (!object)
        return;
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

void OwnShip::resetTripDistance()
{
    // LATER(odometer): no odometer is made, so nothing counts a trip.
    LOG_E << "odometer is nullptr";
}

void OwnShip::resetTotalDistance()
{
    LOG_E << "odometer is nullptr";
}

void OwnShip::onVesselSettingsChanged(int setting, const QVariant& value)
{
    // LATER(vessel dimensions): the settings the engine takes as attributes are written here.
    Q_UNUSED(setting)
    Q_UNUSED(value)
}

// LATER(vessel dimensions): the engine's own-ship dimensions and the manoeuvring zone.
void OwnShip::updateVesselDimensions() {}

// LATER(vessel dimensions): draught, air draught and clearance.
void OwnShip::updateVesselVerticalDimensions() {}

// LATER(anchor watch): the alarm when own ship leaves the circle.
void OwnShip::processAnchorWatch() {}

// LATER(anchor watch): the watch left on at the last shut-down (the 5 s timer fires into it).
void OwnShip::restoreAnchorWatch() {}

// LATER(datum check): the position's datum against the chart's.
void OwnShip::checkDatums() {}

}  // namespace korvel::ecs::vessel
