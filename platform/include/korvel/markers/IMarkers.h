#pragma once
#include <QGeoCoordinate>
#include <cstdint>
#include <memory>
#include <vector>

#include "korvel/IBaseInterface.h"

// A user position marker (also drawn by the chart engine's markers layer).
struct Marker
{
    int32_t index = 0;  // 1–4, unique
    QGeoCoordinate position;
    double distance = 0;  // NM
    double peleng = 0;  // bearing, degrees
    double reversePeleng = 0;  // degrees
};

class IMarkersDatabase
{
public:
    virtual ~IMarkersDatabase() = default;
    // A refused call may leave the vector part-filled.
    virtual bool getAllMarkers(std::vector<Marker>& markers) = 0;
    virtual bool insertMarker(const Marker& marker) = 0;
    virtual bool removeMarker(int index) = 0;
    virtual bool updateMarker(const Marker& marker) = 0;
};

class IMarkers : public ISharedInterface
{
public:
    virtual std::weak_ptr<IMarkersDatabase> getMarkersDatabase() = 0;
};
