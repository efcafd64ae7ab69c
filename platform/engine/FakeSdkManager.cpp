/*
 * Hands the chart module its sub-managers, answers its geodesy questions on the WGS84 ellipsoid,
 * and lets tests make chosen parts absent or failing. The constructor joins the sub-managers
 * through callbacks, so that routes, ground checks and user objects read one chart store and the
 * voyage reads own ship. Geodesy calls first ask the failure set, then check their input, then
 * compute; a false result leaves the caller's outputs as they were. One mutex guards the language,
 * the edition and the failure set.
 */
#include "FakeSdkManager.h"

#include <algorithm>
#include <cmath>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Math.hpp>
#include <GeographicLib/Rhumb.hpp>

#include "ChartData.h"
#include "FakeSDKScene.h"
#include "Units.h"

namespace sim {

namespace {

// The poles themselves pass: 90 and -90 are accepted, 90.1 and NaN are not.
bool latitudeOk(double latitude)
{
    return std::isfinite(latitude) && std::abs(latitude) <= 90.0;
}

// Brings an angle into [0, 360).
double azimuth360(double degrees)
{
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below, while 450 gives 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative angle such as -1e-20 rounds to exactly 360.0 when 360 is added, which would
    // fall outside the range.
    return a >= 360.0 ? 0.0 : a;
}

}  // namespace

// Gives one entry per scene in the order passed, so positions in the journal match the caller's
// list.
QVariantList sceneNames(const std::vector<ISDKScene*>& scenes)
{
    QVariantList names;
    for (ISDKScene* scene : scenes) {
        const auto* fake = dynamic_cast<const FakeSDKScene*>(scene);
        // Null is tested first because the cast also yields null for a scene of another class; "-"
        // and "?" keep the two cases apart.
        names.append(!scene ? QStringLiteral("-") : fake ? fake->name() : QStringLiteral("?"));
    }
    return names;
}

// Only journals the call; the scene pointers are not kept here, and the names are those at the
// time of the call.
void FakeRadarOverlayManager::setScenes(const std::vector<ISDKScene*>& scenes)
{
    m_journal.record(QStringLiteral("IRadarOverlayManager::setScenes"), sceneNames(scenes));
}

void FakeRadarOverlayManager::setParameter(int radarIndex, int parameter, const QVariant& value)
{
    m_journal.record(QStringLiteral("IRadarOverlayManager::setParameter"), {radarIndex, parameter, value});
}

// The callbacks capture this and look up the store or ship each time they run, so they must not be
// called once this manager is gone.
FakeSdkManager::FakeSdkManager()
{
    // Routes and CATZOC are looked up in the chart data the chart-data manager holds.
    m_routes.setChartStoreSource([this] { return m_senc.chartStore(); });
    m_groundCheck.setChartStoreSource([this] { return m_senc.chartStore(); });
    m_userObjects.setChartStoreSource([this] { return m_senc.chartStore(); });
    // The voyage follows the own-ship object the module writes.
    m_routes.setOwnShipSource([this] {
        const auto ship = m_ownShip.fakeOwnShip(0);
        // Without a ship at index 0 the voyage gets a default snapshot.
        return ship ? ship->snapshot() : OwnShipSnapshot();
    });
}

// The body runs before any member is destroyed, so own ship still exists during both calls.
FakeSdkManager::~FakeSdkManager()
{
    // Its thread reads own ship, which goes before the targets do; so does a read of a target's
    // figures, which the module may still make through a target it holds.
    m_targets->stopTicking();
    m_targets->detachOwnShip();
}

void FakeSdkManager::setAlertsManager(std::weak_ptr<korvel::bam::IAlertsManager> manager)
{
    m_targets->setAlertsManager(std::move(manager));
}

// Null stands for an absent manager; the member lives on behind the flag with its state. The
// getters below work the same way, and their pointers are valid only as long as this object.
IRoutesManager* FakeSdkManager::routesManager()
{
    return m_routesPresent ? &m_routes : nullptr;
}

IOwnShipManager* FakeSdkManager::ownShipManager()
{
    return m_ownShipPresent ? &m_ownShip : nullptr;
}

ISencManager* FakeSdkManager::sencManager()
{
    return m_sencPresent ? &m_senc : nullptr;
}

IGroundCheckManager* FakeSdkManager::groundCheckManager()
{
    return m_groundCheckPresent ? &m_groundCheck : nullptr;
}

IDictionaryManager* FakeSdkManager::dictionaryManager()
{
    return m_dictionaryPresent ? &m_dictionaries : nullptr;
}

IPositionFixCalculator* FakeSdkManager::getPositionFixCalculator()
{
    return m_positionFixPresent ? &m_positionFix : nullptr;
}

IAisManager* FakeSdkManager::aisManager()
{
    return m_aisPresent ? &m_ais : nullptr;
}

IArpaManager* FakeSdkManager::arpaManager()
{
    return m_arpaPresent ? &m_arpa : nullptr;
}

IUserObjectsManager* FakeSdkManager::userObjectsManager()
{
    return m_userObjectsPresent ? &m_userObjects : nullptr;
}

IRadarOverlayManager* FakeSdkManager::radarManager()
{
    return m_radarPresent ? &m_radar : nullptr;
}

// Matches the operation name exactly. The lock is released on return, so no calculation runs under
// it.
bool FakeSdkManager::geodesyFails(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failingGeodesy.count(operation) > 0;
}

bool FakeSdkManager::directGreatCircle(double& lat, double& lon, double lat0, double lon0, double azimuth,
                                       double distanceNm)
{
    if (geodesyFails("directGreatCircle") || !latitudeOk(lat0) || !std::isfinite(lon0) || !std::isfinite(azimuth) ||
        !std::isfinite(distanceNm))
        return false;
    double outLat = 0.0, outLon = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(lat0, lon0, azimuth, distanceNm * kMetresPerNm, outLat, outLon);
    lat = outLat;
    // Keeps the longitude within [-180, 180]: one degree east of 179.5 is reported as -179.5.
    lon = GeographicLib::Math::AngNormalize(outLon);
    return true;
}

bool FakeSdkManager::inverseGreatCircle(double& distanceNm, double& azimuth1, double& azimuth2, double lat1,
                                        double lon1, double lat2, double lon2)
{
    if (geodesyFails("inverseGreatCircle") || !latitudeOk(lat1) || !latitudeOk(lat2) || !std::isfinite(lon1) ||
        !std::isfinite(lon2))
        return false;
    double metres = 0.0, azi1 = 0.0, azi2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres, azi1, azi2);
    distanceNm = metres / kMetresPerNm;
    // Azimuths arrive signed from north: due west along the equator is -90, giving 270 here and 90
    // for the way back.
    azimuth1 = azimuth360(azi1);
    // azi2 is the forward azimuth at point 2: the way back is opposite.
    azimuth2 = azimuth360(azi2 + 180.0);
    return true;
}

bool FakeSdkManager::inverseRhumbLine(double& distanceNm, double& course, double& reverseCourse, double lat1,
                                      double lon1, double lat2, double lon2)
{
    if (geodesyFails("inverseRhumbLine") || !latitudeOk(lat1) || !latitudeOk(lat2) || !std::isfinite(lon1) ||
        !std::isfinite(lon2))
        return false;
    double metres = 0.0, azimuth = 0.0;
    GeographicLib::Rhumb::WGS84().Inverse(lat1, lon1, lat2, lon2, metres, azimuth);
    distanceNm = metres / kMetresPerNm;
    course = azimuth360(azimuth);
    // A rhumb line holds one course throughout, so the way back is simply the opposite of it.
    reverseCourse = azimuth360(azimuth + 180.0);
    return true;
}

bool FakeSdkManager::directRhumbLine(double& lat, double& lon, double lat0, double lon0, double course,
                                     double distanceNm)
{
    if (geodesyFails("directRhumbLine") || !latitudeOk(lat0) || !std::isfinite(lon0) || !std::isfinite(course) ||
        !std::isfinite(distanceNm))
        return false;
    double outLat = 0.0, outLon = 0.0;
    GeographicLib::Rhumb::WGS84().Direct(lat0, lon0, course, distanceNm * kMetresPerNm, outLat, outLon);
    // A rhumb line long enough to cross a pole has no defined end longitude and GeographicLib
    // returns NaN, for instance 120 miles due north from latitude 89. The locals keep that from
    // reaching the caller.
    if (!std::isfinite(outLat) || !std::isfinite(outLon))
        return false;
    lat = outLat;
    lon = GeographicLib::Math::AngNormalize(outLon);
    return true;
}

void FakeSdkManager::setLanguage(const std::string& languageCodeUtf8)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_language = languageCodeUtf8;
    }
    // Journaled after the lock is released, so with concurrent calls the journal order may differ
    // from the order in which the values were stored.
    m_journal.record(QStringLiteral("ISdkManager::setLanguage"), {QString::fromStdString(languageCodeUtf8)});
}

std::string FakeSdkManager::getPresentationLibraryEdition()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_edition;
}

// Names are those the geodesy methods pass to geodesyFails, such as "inverseRhumbLine"; an unknown
// name is accepted but has no effect. A failure lasts until it is switched off.
void FakeSdkManager::setGeodesyFailing(const std::string& operation, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failing)
        m_failingGeodesy.insert(operation);
    else
        m_failingGeodesy.erase(operation);
}

void FakeSdkManager::setPresentationLibraryEdition(const std::string& edition)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edition = edition;
}

std::string FakeSdkManager::language() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_language;
}

}  // namespace sim
