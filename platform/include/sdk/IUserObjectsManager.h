#pragma once

// Manual updates and user-chart objects.
class IUserObjectsManager
{
public:
    virtual ~IUserObjectsManager() = default;
    // Shows or hides every user-chart object.
    virtual void setUserChartObjectsVisible(bool visible) = 0;
};
