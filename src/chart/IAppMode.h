#pragma once

namespace korvel::ecs {

// A display mode other than the ordinary chart display, entered and left by AppModeManager.
class IAppMode
{
public:
    virtual ~IAppMode() = default;
    // An AppModeManager::AppModeEnum value.
    virtual int type() const = 0;
    virtual bool activate() = 0;
    virtual bool deactivate() = 0;
};

}  // namespace korvel::ecs
