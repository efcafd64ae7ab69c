#pragma once
// Reading the engine's voyage parameters: a value counts only with the type the engine gives it
// (sdk/IVoyageParameters.h); anything else is treated as not given.
#include <QVariant>

#include <optional>

#include "sdk/IVoyageParameters.h"

namespace korvel::ecs::voyage {

template<class T> std::optional<T> parameter(const IVoyageParameters& parameters, int code)
{
    QVariant value;
    if (!parameters.getAttributeValue(code, value) || value.userType() != qMetaTypeId<T>())
        return std::nullopt;
    return value.value<T>();
}

}  // namespace korvel::ecs::voyage
