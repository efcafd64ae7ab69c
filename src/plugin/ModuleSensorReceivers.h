#pragma once
// The sensor intake's receivers in this module: the GUI root's echo-sounder diagram, route
// exchange, time settings and AIS messages, looked up at each call (the GUI root may make or drop them at any
// time), and the core's radio-station handler.
#include <memory>

#include "sensors/SensorReceivers.h"

namespace korvel::ecs {

class ModuleSensorReceivers : public sensorsProc::SensorReceivers
{
public:
    ModuleSensorReceivers();
    ~ModuleSensorReceivers() override;
    sensorsProc::EchoSounderReceiver* echoSounder() const override;
    // The GUI root's time settings: the GNSS time for the time page and the clock.
    sensorsProc::TimeSettingsReceiver* timeSettings() const override;
    sensorsProc::RouteTransferReceiver* routeTransfer() const override;
    sensorsProc::AisMessagesReceiver* aisMessages() const override;
    sensorsProc::RadioStationReceiver* radioStation() const override;

private:
    std::unique_ptr<sensorsProc::EchoSounderReceiver> m_echoSounder;
    std::unique_ptr<sensorsProc::RouteTransferReceiver> m_routeTransfer;
};

}  // namespace korvel::ecs
