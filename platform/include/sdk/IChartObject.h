#pragma once
#include <memory>
#include <vector>

#include <QGeoCoordinate>
#include <QVariant>

#include "sdk/FeatureAttributeCodeEnum.h"
#include "sdk/IChartCell.h"

class IChartObject;
class ITarget;
using IChartObjectSP = std::shared_ptr<IChartObject>;

// A chart object (feature) of the engine.
class IChartObject
{
public:
    virtual ~IChartObject() = default;
    virtual bool getObjectGroup(int& group) const = 0;
    // Class codes below 8000 are S-57 object classes, the rest the engine's own.
    virtual bool getFeatureClass(int& classCode) const = 0;
    virtual bool getCell(IChartCellSP& cell) const = 0;
    // code: a FeatureAttributeCodeEnum value. False when absent; may throw.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    // Only for targets (class 52004).
    virtual bool getTarget(std::shared_ptr<ITarget>& target) const = 0;
    // Appends; the first point of a point object is its position. An area's outline comes
    // closed, its first point repeated last; a line's points run as drawn (a line that ends where
    // it began, such as a contour round an island, looks closed too).
    virtual bool getGeometryPoints(std::vector<QGeoCoordinate>& points) const = 0;
    virtual int getPickOrder() const = 0;
    virtual bool isEqual(const IChartObjectSP& other) const = 0;

    // Typed read (the module's shared utilities define it for QString): converts the value,
    // leaves `value` untouched when the attribute is absent, false when the read throws.
    template<class T> bool getAttributeValueT(int code, T& value) const;
};

template<> bool IChartObject::getAttributeValueT<QString>(int code, QString& value) const;
