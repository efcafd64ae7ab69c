#pragma once
// Host service that hands over the chart engine's root object.
#include <memory>

#include "korvel/IBaseInterface.h"

class ISdkManager;

class ISdkWrapper : public ISharedInterface
{
public:
    // Weak: the engine owns its root; users lock it per call.
    virtual std::weak_ptr<ISdkManager> getSdkManager() = 0;
};
