#pragma once
// The chart engine's root object. Sub-managers are owned by the engine; null means absent.
#include <string>

class IAisManager;
class IArpaManager;
class IUserObjectsManager;
class IRadarOverlayManager;

class ISdkManager
{
public:
    virtual ~ISdkManager() = default;

    virtual IAisManager* aisManager() = 0;
    virtual IArpaManager* arpaManager() = 0;
    virtual IUserObjectsManager* userObjectsManager() = 0;
    virtual IRadarOverlayManager* radarManager() = 0;

    // Language code in UTF-8, e.g. "en-EN".
    virtual void setLanguage(const std::string& languageCodeUtf8) = 0;
};
