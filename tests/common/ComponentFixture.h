#pragma once
// The component tests run without the chart engine unless a test adds it.
#include "common/HostFixture.h"

namespace components_test {

using testsupport::freshApp;

struct HostEnv : testsupport::HostEnv
{
    explicit HostEnv(bool services = true) : testsupport::HostEnv(services, false) {}
};

}  // namespace components_test
