#pragma once
#include <vector>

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
};
