#pragma once
// The host's radar plug-in: acquires and cancels radar-tracked targets at a clicked position.

// Where the operator clicked, as the chart tells the radar.
struct ClickedPosInfo
{
    double lat = 0.0;  // degrees
    double lon = 0.0;
    double distance = 0.0;  // from own ship, as the engine's inverse geodesic gives it
    double bearing = 0.0;  // true, [0, 360)
    double relativeBearing = 0.0;  // [0, 360)
    double scale = 0.0;  // of the main scene
    double radius = 0.0;  // pick radius, NM
};

class IRadarPlugin
{
public:
    virtual ~IRadarPlugin() = default;
    // targetId -1: the target nearest to the position within the radius.
    virtual void acquireTarget(int targetId, const ClickedPosInfo& position) = 0;
    virtual void cancelTarget(int targetId, const ClickedPosInfo& position) = 0;
};
