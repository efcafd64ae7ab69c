#pragma once
#include <memory>

#include <QVariant>

#include "sdk/FeatureAttributeCodeEnum.h"

// A chart object (feature) of the engine.
class IChartObject
{
public:
    virtual ~IChartObject() = default;
    // code: a FeatureAttributeCodeEnum value. False when absent; may throw.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;

    // Typed read (the module's shared utilities define it for QString): converts the value,
    // leaves `value` untouched when the attribute is absent, false when the read throws.
    template<class T>
    bool getAttributeValueT(int code, T& value) const;
};

template<>
bool IChartObject::getAttributeValueT<QString>(int code, QString& value) const;

using IChartObjectSP = std::shared_ptr<IChartObject>;
