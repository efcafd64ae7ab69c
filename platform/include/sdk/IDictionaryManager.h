#pragma once
// The engine's dictionaries: display names of chart object classes.
#include <memory>
#include <string>

#include "sdk/IChartObject.h"

class IS57Dictionary
{
public:
    virtual ~IS57Dictionary() = default;
    // The display name of the object's class (e.g. "Wreck"); false for a class it does not know.
    virtual bool getObjectName(const IChartObjectSP& object, std::wstring& name) const = 0;
};

class IDictionaryManager
{
public:
    virtual ~IDictionaryManager() = default;
    // May be empty.
    virtual std::shared_ptr<IS57Dictionary> s57Dictionary() = 0;
};
