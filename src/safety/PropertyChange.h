#pragma once
#include <QtGlobal>

#include <cmath>

namespace korvel::ecs::gui {

// A property setter's test: doubles compare fuzzily and a NaN on either side always differs.
inline bool propertyDiffers(double stored, double value)
{
    return std::isnan(stored) || std::isnan(value) || !qFuzzyCompare(stored, value);
}
template<class T> bool propertyDiffers(const T& stored, const T& value)
{
    return stored != value;
}

// Stores the value; true when it changed.
template<class T> bool storeProperty(T& field, const T& value)
{
    if (!propertyDiffers(field, value))
        return false;
    field = value;
    return true;
}

}  // namespace korvel::ecs::gui
