#pragma once
#include <QVariant>

// Property numbers of the ARPA manager (shared numbers mean the same as for AIS).
enum ARPAProperties : int {
    ARPA_Shown = 0,
    ARPA_CpaLimit = 2014,              // NM
    ARPA_TcpaLimit = 2015,             // s
    ARPA_GuardZoneRadius = 2018,       // NM
    ARPA_LostZoneRadius = 2019,        // NM
    ARPA_NoCpaTcpaCalculation = 2041,
    ARPA_AisAssociation = 2064,
    ARPA_LostTargetAlert = 2072,
    ARPA_CpaTcpaAlarm = 2073,
};

class IArpaManager
{
public:
    virtual ~IArpaManager() = default;
    // property: an ARPAProperties number; the value keeps the caller's type.
    virtual void setProperty(int property, const QVariant& value) = 0;
};
