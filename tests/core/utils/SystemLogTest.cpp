// The system log's sink: scoped sinks nest and put the previous one back, and the demo host's
// environment variable prints the lines on standard error.
#include <gtest/gtest.h>

#include <syslog.h>

#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

#include "core/utils/SystemLog.h"

namespace systemLog = korvel::ecs::systemLog;

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

systemLog::Sink into(Lines& lines)
{
    return [&lines](int priority, const std::string& line) { lines.emplace_back(priority, line); };
}

TEST(SystemLogTest, ScopedSinksNestAndPutThePreviousBack)
{
    Lines outer;
    Lines inner;
    {
        const systemLog::ScopedSink outerSink(into(outer));
        systemLog::write(LOG_NOTICE, "one");
        {
            const systemLog::ScopedSink innerSink(into(inner));
            systemLog::write(LOG_WARNING, "two");
        }
        systemLog::write(LOG_NOTICE, "three");
    }
    EXPECT_EQ(outer, (Lines{{LOG_NOTICE, "one"}, {LOG_NOTICE, "three"}}));
    EXPECT_EQ(inner, (Lines{{LOG_WARNING, "two"}}));
    EXPECT_FALSE(systemLog::setSink({})) << "syslog(3) again";
}

TEST(SystemLogTest, TheEnvironmentPrintsTheLinesOnStandardError)
{
    const QByteArray before = qgetenv(systemLog::kVariable);
    for (const char* value : {"", "syslog", "stderr"}) {
        SCOPED_TRACE(value);
        qputenv(systemLog::kVariable, value);
        Lines captured;
        const systemLog::ScopedSink restore(into(captured));
        systemLog::applyEnvironment();
        testing::internal::CaptureStderr();
        systemLog::write(LOG_NOTICE, "SNS-CHN - Sensor 'GPS' enabled");
        const std::string printed = testing::internal::GetCapturedStderr();
        if (std::string(value) == "stderr") {
            EXPECT_EQ(printed, "system log: SNS-CHN - Sensor 'GPS' enabled\n");
            EXPECT_TRUE(captured.empty());
        } else {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(captured.size(), 1u) << "the sink in place stays";
        }
    }
    if (before.isNull())
        qunsetenv(systemLog::kVariable);
    else
        qputenv(systemLog::kVariable, before);
}

}  // namespace
