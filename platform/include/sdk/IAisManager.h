#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QVariant>

#include "sdk/ITarget.h"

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
    // Ids and MMSIs are unsigned long; an unknown one gives false with the outputs untouched.
    virtual bool getTarget(unsigned long id, std::shared_ptr<ITarget>& target) = 0;
    // Own ship's AIS data as a target; false before the transponder reported.
    virtual bool getOwnShipTarget(std::shared_ptr<ITarget>& target) = 0;
    // Called right after a target was marked selected.
    virtual void notifyTargetSelected(unsigned long id) = 0;
    virtual bool deactivateAllTargets() = 0;
    // filter may be empty.
    virtual bool getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets,
                               std::shared_ptr<ITargetsFilter> filter) = 0;
    virtual void setSelected(unsigned long id, bool selected) = 0;
    virtual void setActive(unsigned long id, bool active) = 0;
    virtual bool isAtoN(unsigned long mmsi, bool& aton) = 0;
    virtual void setUnreadMark(unsigned long mmsi, bool unread) = 0;
    virtual void setAtoNText(unsigned long mmsi, const std::wstring& text) = 0;
};
