#pragma once
// The sensor intake's receivers in this module: the GUI root's echo-sounder diagram, looked up
// at each call (the GUI root may make or drop it at any time).
#include <memory>

#include "sensors/SensorReceivers.h"

namespace korvel::ecs {

class ModuleSensorReceivers : public sensorsProc::SensorReceivers
{
public:
    ModuleSensorReceivers();
    ~ModuleSensorReceivers() override;
    sensorsProc::EchoSounderReceiver* echoSounder() const override;
    // LATER(time settings): timeSettings(), the GNSS time for the time page.
    // LATER(route exchange): routeTransfer(), the RRT replies of other stations.
    // LATER(AIS text messages): aisMessages(), received messages and their acknowledgements.
    // LATER(distress targets): radioStation(), the radio station's distress reports.

private:
    std::unique_ptr<sensorsProc::EchoSounderReceiver> m_echoSounder;
};

}  // namespace korvel::ecs
