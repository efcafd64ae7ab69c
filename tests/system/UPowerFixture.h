#pragma once
// The upower template of python3-dbusmock on the test program's private bus, and a logger that
// keeps the module's lines (printed when the test fails).
#include <iostream>
#include <memory>

#include "FakeLogger.h"
#include "common/PrivateBus.h"
#include "core/Log.h"

namespace upowertest {

using testsupport::bus::kUPower;
using testsupport::bus::kUPowerPath;

class UPowerServiceTest : public testsupport::BusTest
{
public:
    // A battery the template adds: "AddDischargingBattery" or "AddChargingBattery".
    static sim::MockCall battery(const char* name, const char* method, double percentage, qlonglong seconds)
    {
        return {kUPowerPath, sim::kMockInterface, method, {name, "battery", percentage, seconds}};
    }

protected:
    void SetUp() override
    {
        korvel::logger::LOG::setLogger(m_logger);
        BusTest::SetUp();
    }
    void TearDown() override
    {
        BusTest::TearDown();
        if (HasFailure())
            for (const auto& line : m_logger->texts())
                std::cerr << "log: " << line << "\n";
        korvel::logger::LOG::setLogger({});
    }

    // The service, with the devices its setup calls add.
    void startService(std::vector<sim::MockCall> devices = {})
    {
        sim::MockService service = sim::dbusmockTemplate("upower", kUPower);
        service.setup = std::move(devices);
        startMock(service);
    }
    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

}  // namespace upowertest
