#pragma once
// The chart engine's root object. Sub-managers are owned by the engine; null means absent.
// Declaration order keeps the slot numbers callers quote.
#include <string>

class IAisManager;
class IArpaManager;
class IDictionaryManager;
class IGroundCheckManager;
class IOwnShipManager;
class IPositionFixCalculator;
class IRadarOverlayManager;
class IRoutesManager;
class ISencManager;
class IUserObjectsManager;

class ISdkManager
{
public:
    virtual ~ISdkManager() = default;

    virtual IRoutesManager* routesManager() = 0;
    virtual IOwnShipManager* ownShipManager() = 0;
    virtual ISencManager* sencManager() = 0;
    virtual IGroundCheckManager* groundCheckManager() = 0;
    virtual IAisManager* aisManager() = 0;
    virtual IArpaManager* arpaManager() = 0;
    virtual IUserObjectsManager* userObjectsManager() = 0;
    virtual IRadarOverlayManager* radarManager() = 0;
    virtual IPositionFixCalculator* getPositionFixCalculator() = 0;
    virtual IDictionaryManager* dictionaryManager() = 0;

    // Geodesy on WGS-84: distances in nautical miles, azimuths in degrees [0, 360).
    // A NaN or out-of-range latitude gives false with the outputs untouched.
    virtual bool directGreatCircle(double& lat, double& lon, double lat0, double lon0, double azimuth,
                                   double distanceNm) = 0;
    // azimuth2: the bearing from point 2 back to point 1.
    virtual bool inverseGreatCircle(double& distanceNm, double& azimuth1, double& azimuth2, double lat1, double lon1,
                                    double lat2, double lon2) = 0;
    virtual bool inverseRhumbLine(double& distanceNm, double& course, double& reverseCourse, double lat1, double lon1,
                                  double lat2, double lon2) = 0;
    virtual bool directRhumbLine(double& lat, double& lon, double lat0, double lon0, double course,
                                 double distanceNm) = 0;

    // Language code in UTF-8, e.g. "en-EN".
    virtual void setLanguage(const std::string& languageCodeUtf8) = 0;
    virtual std::string getPresentationLibraryEdition() = 0;
};
