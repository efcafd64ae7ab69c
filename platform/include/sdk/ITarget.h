#pragma once
#include <memory>

#include <QGeoCoordinate>
#include <QString>
#include <QVariant>

// Chart object class of a target (`IChartObject::getTarget` answers for it).
inline constexpr int kTargetObjectClass = 52004;

// AIS ids: bit 61 a synthetic target, bit 62 an application-specific message.
inline constexpr unsigned long kAisSyntheticBit = 1ul << 61;
inline constexpr unsigned long kAisAsmBit = 1ul << 62;

// Target attribute codes (`ITarget::getAttributeValue`); double unless noted.
enum TargetAttributeCode : int {
    TA_Cog = 52002,
    TA_Heading = 52004,
    TA_Sog = 52006,  // kn
    TA_RateOfTurn = 52010,  // °/min
    TA_DimensionA = 52030,  // m to the bow (int)
    TA_DimensionB = 52031,  // m to the stern (int)
    TA_DimensionC = 52032,  // m to port (int)
    TA_DimensionD = 52033,  // m to starboard (int)
    TA_Draught = 52035,  // m
    TA_LastReport = 52041,  // s since the epoch (unsigned long)
    TA_Name = 52043,  // text
    TA_TrueBearing = 52044,  // from own ship
    TA_RelativeBearing = 52045,
    TA_Distance = 52046,  // NM from own ship
    TA_ArpaCpa = 52047,  // NM
    TA_ArpaTcpa = 52048,  // min, below 0 when passed
    TA_AisCpa = 52049,  // NM
    TA_AisTcpa = 52050,  // min, below 0 when passed; NaN when undefined
    TA_Lost = 52060,  // bool
    TA_ArpaNumber = 52070,  // int
    TA_ArpaReference = 52071,  // bool
    TA_ArpaReferenceValue = 52072,  // unsigned
    TA_ArpaStatus = 52083,  // ArpaTrackingState
    TA_Mmsi = 52100,
    TA_AisKind = 52101,  // AisTargetKind
    TA_NavigationalStatus = 52102,  // dictionary value (int)
    TA_PositionAccuracy = 52103,
    TA_Raim = 52107,
    TA_Imo = 52109,
    TA_CallSign = 52110,  // text
    TA_ShipType = 52111,  // dictionary value (int)
    TA_PositionSource = 52112,  // dictionary value: electronic fixing device + 1
    TA_EtaMonth = 52113,
    TA_EtaDay = 52114,
    TA_EtaHour = 52115,
    TA_EtaMinute = 52116,
    TA_Destination = 52117,  // text
    TA_DteAvailable = 52118,  // bool
    TA_Altitude = 52119,  // m
    TA_AltitudeSource = 52120,  // 1 GNSS
    TA_AtonType = 52127,  // dictionary value (int)
    TA_VirtualAton = 52130,  // bool
    TA_Selected = 52407,  // bool; radio-station targets
    TA_UnreadMessages = 52413,  // bool
    TA_DistressCode = 52446,  // int, -1 none; radio-station targets
};

// Attribute TA_AisKind: what an AIS target is.
enum AisTargetKind : int {
    ATK_ClassA = 2,
    ATK_ClassB = 3,
    ATK_BaseStation = 4,
    ATK_SarAircraft = 5,
    ATK_Sart = 6,  // also MOB and EPIRB transmitters
    ATK_RealAton = 7,
    ATK_VirtualAton = 8,
};

// Attribute TA_ArpaStatus.
enum ArpaTrackingState : unsigned {
    ATS_Lost = 1,
    ATS_Query = 2,
    ATS_Tracking = 3,
};

// An AIS, ARPA or radio-station target.
class ITarget
{
public:
    enum Type : int { Ais = 0, Arpa = 1, RadioStation = 2 };

    virtual ~ITarget() = default;
    virtual bool isEqual(std::shared_ptr<ITarget> other) const = 0;
    virtual int getType() const = 0;
    // AIS ids: bit 61 synthetic target, bit 62 application-specific message.
    virtual bool getId(unsigned long& id) const = 0;
    virtual bool getPosition(QGeoCoordinate& position) const = 0;
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    virtual void resetPastTrack() = 0;
    virtual QString getSourceName() const = 0;
};

// Leaves targets out of a list.
class ITargetsFilter
{
public:
    virtual ~ITargetsFilter() = default;
    // True leaves the target out.
    virtual bool isExcluded(std::shared_ptr<ITarget> target) const = 0;
};
