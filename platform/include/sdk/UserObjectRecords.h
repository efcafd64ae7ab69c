#pragma once
// Records of manual updates and user-chart objects (IUserObjectsManager): plain values.
#include <cstdint>
#include <string>
#include <vector>

#include <QGeoCoordinate>
#include <QVariant>

#include "sdk/IChartCell.h"

namespace MU {

struct AttributeBase
{
    virtual ~AttributeBase() = default;
    int32_t code = 0;
    std::wstring name;
    int32_t type = 0;  // the value editor's type
    bool listed = false;
};

struct AttributeObject : AttributeBase
{
    QVariant value;  // a QVariantList when listed
};

struct FeatureBase
{
    int32_t code = 0;  // class code; 0 in a new master
    std::wstring name;  // class name
    std::vector<AttributeObject> attributes;
    int32_t updateState = 5;  // 0 added, 1 deleted, 2-4 changed, 5 none
    int32_t engineRef = -1;  // -1 new
    int32_t id = 0;  // 0 = not stored
    uint64_t engineData[2] = {0, 0};
};

struct SlaveObject : FeatureBase
{
};

struct GeometryObject
{
    int32_t type = 0;  // 0 none, 1 point, 3 line, 4 area, 18 circle, 100 3-D point
    std::vector<QGeoCoordinate> points;  // an area is not closed
    double radiusNm = 0.0;
    double extraValue = 0.0;
    int32_t depthPointIndex = -1;
};

struct MasterObject : FeatureBase
{
    IChartCellSP cell;  // empty for a new user-chart object
    std::wstring themeName;
    GeometryObject geometry;
    std::vector<SlaveObject> slaves;
    int64_t editTime = 0;  // ms, set by the engine
    bool visible = true;
};

}  // namespace MU
