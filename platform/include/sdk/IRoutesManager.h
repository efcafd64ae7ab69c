#pragma once
#include <vector>

class ISDKScene;

// Routes as the engine shows and follows them.
class IRoutesManager
{
public:
    virtual ~IRoutesManager() = default;
    // main
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
};
