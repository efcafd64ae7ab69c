#pragma once
#include "common/HostEnv.h"

namespace viewmodels_test {

using testsupport::freshApp;
using testsupport::HostEnv;
using testsupport::sensor;

}  // namespace viewmodels_test
