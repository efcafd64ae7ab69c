#pragma once
#include <vector>

#include <QGeoCoordinate>

#include "sdk/UserObjectRecords.h"

class ISDKScene;

// Manual updates and user-chart objects.
class IUserObjectsManager
{
public:
    virtual ~IUserObjectsManager() = default;
    // main, overview; entries may be null.
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // Shows or hides every user-chart object.
    virtual void setUserChartObjectsVisible(bool visible) = 0;
    // The manual-update and user-chart objects met by the rectangle of the scene. Callable
    // from pool threads.
    virtual bool getObjectsInArea(ISDKScene* scene, const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                  std::vector<MU::MasterObject>& objects) = 0;
};
