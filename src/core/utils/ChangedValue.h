#pragma once
// Property writers that store and announce only a real change.
#include <QObject>

namespace korvel::ecs {

// Stores `value` when it differs from `field`; says whether it did.
template<class T> bool storeIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Doubles compare fuzzily (qFuzzyCompare: equal within a 10^-12 part); NaN never equals.
inline bool storeIfChanged(double& field, double value)
{
    if (qFuzzyCompare(field, value))
        return false;
    field = value;
    return true;
}

// Stores a changed value and emits `changed` on `object`, with the value where the signal takes
// one. Says whether the value changed.
template<class Object, class T, class... Args>
bool updateProperty(Object& object, T& field, const T& value, void (Object::*changed)(Args...))
{
    if (!storeIfChanged(field, value))
        return false;
    if constexpr (sizeof...(Args) == 0)
        emit(object.*changed)();
    else
        emit(object.*changed)(field);
    return true;
}

}  // namespace korvel::ecs
