#pragma once
// Helpers for the tests of the application core: a fresh core per test and log checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QEvent>

#include "common/CoreReset.h"
#include "FakeApplicationSettings.h"
#include "FakeLogger.h"
#include "core/App.h"
#include "core/Log.h"

namespace coretest {

// Lines containing `part` at `severity` (any severity when negative).
inline size_t count(const sim::FakeLogger& logger, const std::string& part, int severity = -1)
{
    const auto lines = logger.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.text.find(part) != std::string::npos &&
               (severity < 0 || static_cast<int>(line.severity) == severity);
    }));
}

// Lines at or above `severity`.
inline size_t countAtLeast(const sim::FakeLogger& logger, int severity)
{
    const auto lines = logger.lines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& line) { return static_cast<int>(line.severity) >= severity; }));
}

// A logger bound for the duration of a test.
struct BoundLogger
{
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    BoundLogger() { korvel::logger::LOG::setLogger(logger); }
    ~BoundLogger() { korvel::logger::LOG::setLogger({}); }
};

// A fresh core for each test, with a bound logger and the fake host's eight paths.
class CoreTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::releaseCore(); }
    void TearDown() override { testsupport::releaseCore(); }

    // The core initialised on the fake host's paths.
    korvel::ecs::App* initializedCore()
    {
        korvel::ecs::App* app = korvel::ecs::App::GetInstance();
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_paths.getApplicationPaths());
        return app;
    }

    BoundLogger m_log;
    sim::FakeApplicationSettings m_paths;
};

}  // namespace coretest
