#pragma once
// Records of manual updates and user-chart objects (IUserObjectsManager): plain values.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QGeoCoordinate>
#include <QVariant>

#include "sdk/IChartCell.h"

namespace MU {

struct AttributeBase
{
    virtual ~AttributeBase() = default;
    int32_t code = 0;
    std::wstring name;  // the key the attribute editor finds an attribute by
    int32_t type = 0;  // the value editor: 1 text, 2 choice, 3 and 5 number, 4 date, 6 periodic date
    bool listed = false;  // holds a list of values
};

struct AttributeObject : AttributeBase
{
    QVariant value;  // a QVariantList when listed
};

struct AttributeDescription : AttributeBase
{
    bool readOnly = false;
    bool mandatory = false;
    std::vector<std::pair<std::wstring, int32_t>> allowedValues;  // (text shown, code)
    QVariant defaultValue;
    int32_t extraCode = 0;
};

// A new attribute of the description's kind, at its default value.
inline AttributeObject attributeAtDefault(const AttributeDescription& description)
{
    AttributeObject attribute;
    static_cast<AttributeBase&>(attribute) = description;
    attribute.value = description.defaultValue;
    return attribute;
}

inline std::vector<AttributeObject> attributesAtDefaults(const std::vector<AttributeDescription>& descriptions)
{
    std::vector<AttributeObject> attributes;
    attributes.reserve(descriptions.size());
    for (const AttributeDescription& description : descriptions)
        attributes.push_back(attributeAtDefault(description));
    return attributes;
}

struct FeatureBase
{
    int32_t code = 0;  // class code; 0 in a new master (its class is then name and theme)
    std::wstring name;  // class name
    std::vector<AttributeObject> attributes;
    int32_t updateState = 5;  // 0 added, 1 deleted, 2-4 changed, 5 none
    int32_t engineRef = -1;  // -1 new
    int32_t id = 0;  // 0 = not stored
    uint64_t engineData[2] = {0, 0};
};

struct FeatureTemplateBase
{
    uint64_t code = 0;
    std::wstring name;
    std::vector<AttributeDescription> defaultAttributes;
    std::vector<AttributeDescription> optionalAttributes;
};

struct SlaveTemplateObject : FeatureTemplateBase
{
    bool single = false;  // at most one slave of the class per master
};

struct MasterTemplateObject : FeatureTemplateBase
{
    std::wstring extraText;
    std::vector<int32_t> geometryTypes;  // the first is the type of a new object
    std::vector<SlaveTemplateObject> singleSlaveTemplates;
    std::vector<SlaveTemplateObject> slaveTemplates;
};

struct SlaveObject : FeatureBase
{
    // A new slave of the template's class with its default attributes at their defaults.
    static SlaveObject createDefaultSlave(const SlaveTemplateObject& slaveTemplate)
    {
        SlaveObject slave;
        slave.name = slaveTemplate.name;
        slave.code = static_cast<int32_t>(static_cast<uint32_t>(slaveTemplate.code & 0xffffffffu));
        slave.attributes = attributesAtDefaults(slaveTemplate.defaultAttributes);
        return slave;
    }
};

struct GeometryObject
{
    enum Type : int32_t { None = 0, Point = 1, Line = 3, Area = 4, Circle = 18, Point3D = 100 };
    int32_t type = None;
    std::vector<QGeoCoordinate> points;  // an area is not closed; a 3-D point's altitude is its depth (m)
    double radius = 0.0;  // circle, nautical miles
    double extraValue = 0.0;
    int32_t depthPointIndex = 0;  // the point whose altitude is the object's depth
};

struct MasterObject : FeatureBase
{
    MasterObject() = default;
    MasterObject(const MasterObject&) = default;
    MasterObject& operator=(const MasterObject&) = default;
    // A moved-from object keeps its scalars and is left without texts, vectors and cell.
    MasterObject(MasterObject&& other) noexcept : FeatureBase(std::move(other)) { take(other); }
    MasterObject& operator=(MasterObject&& other) noexcept
    {
        if (this != &other) {
            static_cast<FeatureBase&>(*this) = std::move(static_cast<FeatureBase&>(other));
            take(other);
        }
        return *this;
    }

    IChartCellSP cell;  // empty for a new user-chart object
    std::wstring themeName;
    GeometryObject geometry;
    std::vector<SlaveObject> slaves;
    int64_t editTime = 0;  // ms, set by the engine
    bool visible = false;

private:
    // The base was moved already; its scalars stay in `other` as they were.
    void take(MasterObject& other) noexcept
    {
        other.name.clear();
        other.attributes.clear();
        cell = std::move(other.cell);
        themeName = std::move(other.themeName);
        other.themeName.clear();
        geometry.type = other.geometry.type;
        geometry.radius = other.geometry.radius;
        geometry.extraValue = other.geometry.extraValue;
        geometry.depthPointIndex = other.geometry.depthPointIndex;
        geometry.points = std::move(other.geometry.points);
        other.geometry.points.clear();
        slaves = std::move(other.slaves);
        other.slaves.clear();
        editTime = other.editTime;
        visible = other.visible;
    }
};

}  // namespace MU
