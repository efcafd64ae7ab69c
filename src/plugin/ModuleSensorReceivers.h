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

private:
    std::unique_ptr<sensorsProc::EchoSounderReceiver> m_echoSounder;
};

}  // namespace korvel::ecs
