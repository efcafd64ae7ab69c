#pragma once
// The sensor intake's receivers in this module: the GUI root's echo-sounder diagram and AIS
// messages, looked up at each call (the GUI root may make or drop them at any time), and the
// core's radio-station handler.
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
    sensorsProc::AisMessagesReceiver* aisMessages() const override;
    sensorsProc::RadioStationReceiver* radioStation() const override;

private:
    std::unique_ptr<sensorsProc::EchoSounderReceiver> m_echoSounder;
};

}  // namespace korvel::ecs
