/*
 * Exercises the logging front end through LOG's streams and KLOG, with a fake logger that records
 * what reaches it. A streamed statement becomes one line at the bound logger, so the tests bind
 * their own through LOG::setLogger and then read that logger's count, texts or severities. The
 * binding is shared by all threads and outlives a test, hence the unbinding after each one.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "FakeLogger.h"
#include "core/Log.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::logger::LOG;

namespace {

class LogTest : public ::testing::Test
{
protected:
    // Left in place, the binding would receive the line that LineBeforeBindingIsDropped expects to
    // be lost.
    void TearDown() override { LOG::setLogger({}); }
};

TEST_F(LogTest, LineBeforeBindingIsDropped)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    LOG_E << "lost";
    LOG::setLogger(logger);
    LOG_E << "kept";
    ASSERT_EQ(logger->count(), 1u);
    EXPECT_NE(logger->texts()[0].find("kept"), std::string::npos);
}

TEST_F(LogTest, LineHasTheTenPiecesAndNoLineEnd)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    LOG::setLogger(logger);
    // The logging statement must stay directly below, or the expected line number no longer
    // matches.
    const int line = __LINE__ + 1;
    LOG_E << "Unknown eventId: " << 43;
    ASSERT_EQ(logger->count(), 1u);
    const auto l = logger->lines()[0];
    EXPECT_EQ(l.severity, korvel::logger::Error);
    EXPECT_EQ(l.text, "[Ecdis] tests/core/LogTest.cpp:" + std::to_string(line) + " TestBody() Unknown eventId: 43");
    EXPECT_NE(l.text.back(), '\n');
}

TEST_F(LogTest, SeverityPassesUnchanged)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    LOG::setLogger(logger);
    for (int s = 0; s <= 5; ++s)
        KLOG(s) << "s";
    const auto lines = logger->lines();
    ASSERT_EQ(lines.size(), 6u);
    for (int s = 0; s <= 5; ++s)
        EXPECT_EQ(static_cast<int>(lines[s].severity), s);
}

struct Widget
{
    Widget() { LOG_I << "made"; }
};

TEST_F(LogTest, ConstructorWritesItsClassName)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    LOG::setLogger(logger);
    Widget w;
    EXPECT_TRUE(logger->contains(" Widget() made"));
}

TEST_F(LogTest, LoggerDestroyedDropsLinesSilently)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    LOG::setLogger(logger);
    // Gives up the test's own reference while LOG has not been unbound.
    logger.reset();
    EXPECT_NO_THROW(LOG_E << "after the host logger is gone");
}

TEST_F(LogTest, ManyThreadsLoseNothing)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // Rebinding while others log must not race.
                if (t == 0 && i % 1000 == 0)
                    LOG::setLogger(LOG::logger());
                LOG_D << "thread " << t << " line " << i;
            }
        });
    }
    LOG::setLogger(logger);  // bound while the workers run: only later lines count
    for (auto& th : threads)
        th.join();
    // Lines written before the binding are dropped, so the first batch has only an upper bound, 8
    // × 10000 = 80000.
    const size_t before = logger->count();
    logger->clear();
    std::vector<std::thread> again;
    for (int t = 0; t < kThreads; ++t)
        again.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LOG_D << "thread " << t << " line " << i;
        });
    for (auto& th : again)
        th.join();
    EXPECT_LE(before, size_t(kThreads * kLines));
    EXPECT_EQ(logger->count(), size_t(kThreads * kLines));
}

}  // namespace
