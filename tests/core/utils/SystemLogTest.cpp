// The system log's sink: scoped sinks nest and put the previous one back, and the demo host's
// environment variable prints the lines on standard error. Without a sink the lines go to the
// daemon's socket as syslog(3) writes them, and a daemon that reads nothing, or none at all,
// holds no caller and loses no line untold.
#include <gtest/gtest.h>

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>

#include "common/LogDaemon.h"
#include "common/LoggedFixture.h"
#include "common/TestSupport.h"
#include "core/utils/SystemLog.h"
#include "core/utils/SystemPaths.h"

ECS_STARTS_THREADS;

namespace systemLog = korvel::ecs::systemLog;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using testsupport::LogDaemon;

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

// The module's lines go to the socket at `socket`, not to a sink.
class SystemLogDaemonTest : public testsupport::LoggedTest
{
protected:
    QString socketPath() const { return m_tmp.filePath("log"); }
    SystemPaths paths() const
    {
        SystemPaths paths = SystemPaths::current();
        paths.systemLogSocket = socketPath();
        return paths;
    }

    // The daemon's lines that are not a loss told: the module's own.
    static std::vector<std::string> written(const std::vector<std::string>& lines)
    {
        std::vector<std::string> own;
        for (const std::string& line : lines) {
            if (line.find(" system-log lines lost") == std::string::npos)
                own.push_back(line);
        }
        return own;
    }
    // The line a daemon got for `text`, or empty.
    static std::string received(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& line : lines) {
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return line;
        }
        return {};
    }

    // The caller's "line <n>" lines the daemon got, and the loss it was told.
    struct Tally
    {
        int got = 0;
        int lost = 0;
        int notices = 0;
        bool ordered = true;
        size_t toldAt = 0;
    };
    static Tally tallied(const std::vector<std::string>& lines)
    {
        Tally tally;
        int next = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch found;
            if (std::regex_search(lines[i], found,
                                  std::regex(R"(^<12>.*: (\d+) system-log lines lost: the log took none$)"))) {
                tally.lost += std::stoi(found[1]);
                ++tally.notices;
                tally.toldAt = i;
            } else if (std::regex_search(lines[i], found, std::regex(R"(: line (\d+)$)"))) {
                tally.ordered = tally.ordered && std::stoi(found[1]) >= next;
                next = std::stoi(found[1]) + 1;
                ++tally.got;
            }
        }
        return tally;
    }

    const ScopedSystemPaths m_paths{paths()};
    const systemLog::ScopedSink m_syslog{{}};
};

// "<priority>Mmm dd hh:mm:ss program[pid]: text", the facility the user's where none is named.
TEST_F(SystemLogDaemonTest, TheDaemonGetsEachLineAsSyslogWritesIt)
{
    LogDaemon daemon(socketPath());
    ASSERT_TRUE(daemon.listening());
    daemon.readAfter(0);
    const struct
    {
        int priority;
        const char* text;
        const char* written;
    } cases[] = {
        {LOG_NOTICE, "SNS-CHN - Sensor 'GPS 1' enabled", "<13>"},
        {LOG_LOCAL0 | LOG_ERR, "SNS-CHN - Sensor 'gps2' disabled", "<131>"},
    };
    for (const auto& c : cases)
        systemLog::write(c.priority, c.text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(testsupport::pollFor([&] { return !received(daemon.lines(), c.text).empty(); }, 10000));
        const std::string line = received(daemon.lines(), c.text);
        const std::regex shape(std::string(c.written) +
                               R"([A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] )" +
                               program_invocation_short_name + "\\[" + std::to_string(::getpid()) + "\\]: ");
        EXPECT_TRUE(std::regex_search(line, shape)) << line;
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.text)), c.text);
    }
}

// A daemon that reads nothing: the caller's lines wait for it (a bounded number, the rest counted),
// and once it reads again it is told how many were lost before the next line. syslog(3) would hold
// the caller, the window's thread at a sensor's switch, until the daemon reads.
TEST_F(SystemLogDaemonTest, ADaemonThatReadsNothingHoldsNoCallerAndLosesNoLineUntold)
{
    LogDaemon daemon(socketPath());
    ASSERT_TRUE(daemon.listening());
    ASSERT_TRUE(daemon.fill());
    // Reads only when told: a caller held until then never ends by itself.
    daemon.readAfter(testsupport::longestWaitMs() * 2);
    constexpr int kLines = 300;
    std::atomic<bool> done{false};
    std::thread caller([&done] {
        for (int i = 0; i < kLines; ++i)
            systemLog::write(LOG_NOTICE, "line " + std::to_string(i));
        done = true;
    });
    const bool unheld = testsupport::pollFor([&done] { return done.load(); }, testsupport::longestWaitMs());
    daemon.now();
    caller.join();
    EXPECT_TRUE(unheld) << "the caller waited for the daemon";

    // Every line reaches the daemon or is counted lost, the loss told once, before a later line.
    ASSERT_TRUE(testsupport::pollFor(
        [&] {
            const Tally tally = tallied(daemon.lines());
            return tally.got + tally.lost == kLines;
        },
        20000))
        << "got " << tallied(daemon.lines()).got << ", told lost " << tallied(daemon.lines()).lost;
    systemLog::write(LOG_NOTICE, "after");
    ASSERT_TRUE(testsupport::pollFor([&] { return !received(daemon.lines(), "after").empty(); }, 20000));
    const std::vector<std::string> lines = daemon.lines();
    const Tally tally = tallied(lines);
    EXPECT_GT(tally.lost, 0) << "more lines than wait were written: some were lost";
    EXPECT_EQ(tally.notices, 1);
    EXPECT_TRUE(tally.ordered);
    EXPECT_LT(tally.toldAt, lines.size() - 1) << "told before the next line";
    EXPECT_EQ(received(lines, "after"), lines.back());
    EXPECT_TRUE(m_logger->contains("the system log takes no lines", korvel::logger::Warning));
}

// With no daemon the line is lost and the module's log says so; a daemon that comes up is told of
// the loss before the next line.
TEST_F(SystemLogDaemonTest, WithoutADaemonLinesAreLostAndTheLossTold)
{
    systemLog::write(LOG_NOTICE, "unheard");
    ASSERT_TRUE(testsupport::pollFor(
        [this] { return m_logger->contains("takes no lines: they are lost until it does", korvel::logger::Warning); },
        10000));
    LogDaemon daemon(socketPath());
    ASSERT_TRUE(daemon.listening());
    daemon.readAfter(0);
    systemLog::write(LOG_NOTICE, "heard");
    ASSERT_TRUE(testsupport::pollFor([&] { return !received(daemon.lines(), "heard").empty(); }, 10000));
    const std::vector<std::string> lines = daemon.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(": 1 system-log lines lost: the log took none"), std::string::npos) << lines[0];
    EXPECT_EQ(written(lines).size(), 1u);
}

}  // namespace
