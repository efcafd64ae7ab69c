#pragma once
// Records carried by host events that belong to no single host service.
#include <QGeoCoordinate>
#include <QVariant>
#include <cstdint>
#include <string>

// Event 65, both ways.
struct MobEvent
{
    double latitude = 0;  // degrees
    double longitude = 0;  // degrees
    bool active = false;
};

// Event 39.
struct RendezvousInfo
{
    uint64_t id = 0;  // non-zero when data is present
    bool founded = false;
    QGeoCoordinate position;
    int64_t dateTime = 0;  // s
    uint64_t tcpaSeconds = 0;
    double cpaDistance = 0;  // NM
    bool extraFlag = false;
    int32_t warningA = 0;  // both non-zero: the point lies in an unsafe area
    int32_t warningB = 0;
    std::wstring shipName;
};

// Events 48, 55 and 57: one radar setting.
struct RadarSettingMsg
{
    int32_t radarId = 0;  // -1 all radars
    int32_t key = 0;  // radar setting number
    QVariant value;
};
