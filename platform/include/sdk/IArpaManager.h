#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QVariant>

#include "sdk/ITarget.h"

class ISDKScene;

// Property numbers of the ARPA manager (shared numbers mean the same as for AIS).
enum ARPAProperties : int {
    ARPA_Shown = 0,
    ARPA_CpaLimit = 2014,  // NM
    ARPA_TcpaLimit = 2015,  // s
    ARPA_GuardZoneRadius = 2018,  // NM
    ARPA_LostZoneRadius = 2019,  // NM
    ARPA_NoCpaTcpaCalculation = 2041,
    ARPA_AisAssociation = 2064,
    ARPA_LostTargetAlert = 2072,
    ARPA_CpaTcpaAlarm = 2073,
};

class IArpaManager
{
public:
    virtual ~IArpaManager() = default;
    // main
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // property: an ARPAProperties number; the value keeps the caller's type.
    virtual void setProperty(int property, const QVariant& value) = 0;
    // TTM/TTD/TLB/TLL sentences of one radar source.
    virtual bool addSentences(const std::string& sourceId, const std::vector<std::string>& sentences) = 0;
    virtual bool getTarget(unsigned long id, std::shared_ptr<ITarget>& target) = 0;
    virtual bool getAllTargets(std::vector<std::shared_ptr<ITarget>>& targets) = 0;
    virtual void setSelected(unsigned long id, bool selected) = 0;
    // Called right after a target was marked selected.
    virtual void notifyTargetSelected(unsigned long id) = 0;
};
