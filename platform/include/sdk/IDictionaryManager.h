#pragma once
// The engine's dictionaries: display names of chart object classes, and the names, units and
// value texts of target attributes.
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

// Target attributes (`ITarget::getAttributeValue` codes) and their coded values.
class IVesselDictionary
{
public:
    virtual ~IVesselDictionary() = default;
    // False for a code it does not describe; `unit` (the caller starts it at -1): 0 course,
    // 1 speed, 2 rate of turn, 3 metres, 4 nautical miles, -1 none.
    virtual bool getAttributeInfo(int code, int& unit) const = 0;
    // The text of a coded value (navigational status, ship type, AtoN fields); false when unknown.
    virtual bool getValueText(int code, int value, std::wstring& text) const = 0;
    virtual bool getAttributeName(int code, std::wstring& name) const = 0;
};

class IDictionaryManager
{
public:
    virtual ~IDictionaryManager() = default;
    // May be empty.
    virtual std::shared_ptr<IS57Dictionary> s57Dictionary() = 0;
    // May be empty.
    virtual std::shared_ptr<IVesselDictionary> vesselDictionary() = 0;
};
