#pragma once
#include <string>
#include <vector>

#include <QVariant>

class ISDKScene;

// Property numbers of the AIS manager.
enum AisProperties : int {
    AIS_Shown = 0,
    AIS_CpaLimit = 2014,  // NM
    AIS_TcpaLimit = 2015,  // s
    AIS_AutoActivationRadius = 2017,  // NM
    AIS_GuardZoneRadius = 2018,  // NM
    AIS_LostZoneRadius = 2019,  // NM
    AIS_NoCpaTcpaCalculation = 2041,
    AIS_RealAtoNPurposeShown = 2042,
    AIS_LostTargetAlert = 2072,
    AIS_CpaTcpaAlarm = 2073,
    AIS_AutoActivation = 2074,
    AIS_GuardZoneAlert = 2076,
    AIS_TargetsCapacity = 2079,
    AIS_SyntheticTargetsCapacity = 2080,
    AIS_AsmCapacity = 2081,
};

class IAisManager
{
public:
    virtual ~IAisManager() = default;
    // main
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // property: an AisProperties number; the value keeps the caller's type.
    virtual void setProperty(int property, const QVariant& value) = 0;
    // Raw AIS sentences (VDM/VDO).
    virtual bool addSentences(const std::vector<std::string>& sentences) = 0;
};
