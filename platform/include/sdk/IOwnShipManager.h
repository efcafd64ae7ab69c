#pragma once
// Own ship as the engine draws it.
#include <memory>
#include <vector>

#include <QGeoCoordinate>
#include <QVariant>

class ISDKScene;

// Attribute codes of the engine's own-ship object; values are doubles unless noted. Own ship is
// drawn from them on every scene.
enum VesselAttributeCode : int {
    VAC_CourseOverGround = 52002,  // °
    VAC_CourseThroughWater = 52003,  // °
    VAC_Heading = 52004,  // °
    VAC_SpeedOverGround = 52006,  // kn
    VAC_SpeedThroughWater = 52007,  // kn
    VAC_RateOfTurn = 52010,  // as delivered
    VAC_CcrpBow = 52030,  // m, distance A
    VAC_CcrpStern = 52031,  // m, distance B
    VAC_CcrpPort = 52032,  // m, distance C
    VAC_CcrpStarboard = 52033,  // m, distance D
    VAC_SafetyHeight = 52034,  // m
    VAC_SafetyDepth = 52035,  // m, draught + clearance
    VAC_CurrentDraught = 52036,  // m
    VAC_TurnRadius = 52038,
    VAC_EconomicSpeed = 52039,
    VAC_DeviationStarboard = 52051,
    VAC_DeviationPort = 52052,
    VAC_MaxDriftAngle = 52450,
};

class ISdkOwnShip
{
public:
    virtual ~ISdkOwnShip() = default;
    // code: a VesselAttributeCode.
    virtual bool getAttribute(int code, QVariant& value) const = 0;
    virtual bool setAttribute(int code, const QVariant& value) = 0;
    // An invalid coordinate means no position.
    virtual void setPosition(const QGeoCoordinate& position) = 0;
    virtual void position(QGeoCoordinate& position) const = 0;
    virtual void resetTrack() = 0;
    virtual bool isAnchorWatchAlarm() const = 0;
};

class IOwnShipManager
{
public:
    virtual ~IOwnShipManager() = default;
    // main, overview; entries may be null.
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // index 0: own ship; 1: the second object carrying the past track and the misclosure symbol.
    virtual std::weak_ptr<ISdkOwnShip> ownShip(int index) = 0;
    virtual bool addMobMark(const QGeoCoordinate& position) = 0;
    virtual bool removeMobMark(int which) = 0;
};
