#pragma once
#include <memory>

#include <QVariant>

// A chart cell (one chart data unit) of the engine.
class IChartCell
{
public:
    virtual ~IChartCell() = default;
    // False when the cell has no such attribute; may throw.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;

    // Typed read (the module's shared utilities define it for double): converts the value,
    // leaves `value` untouched when the attribute is absent, false when the read throws.
    template<class T>
    bool getAttributeValueT(int code, T& value) const;
};

template<>
bool IChartCell::getAttributeValueT<double>(int code, double& value) const;

using IChartCellSP = std::shared_ptr<IChartCell>;
