// The system log page: the host logger's configuration and severity, the live trace through
// the child logger, and the log export with stand-ins for journalctl and tar first on PATH
// (and once the real tar).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "plugin/Gui.h"
#include "shell/SettingsModel.h"
#include "system/LoggerModel.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::GuiLogger;
using korvel::ecs::gui::LoggerModel;
using korvel::logger::LogSeverity;
using testsupport::FakeProgram;
using testsupport::HostEnv;

// The notice for an export that fails before tar runs, such as a refused path or a failing
// journalctl. Trouble in tar gives "Errors occured during logs exporting" instead. The texts are
// compared letter by letter, spelling included.
const QString kFailed = QStringLiteral("An error occured during logs exporting");

class LoggerModelTest : public ::testing::Test
{
protected:
    // The model is a member and already exists when this runs, so it must look up the settings
    // when a setter is called, not when it is built, for the change to reach config.
    void SetUp() override { env.app->setLoggerSettings(config); }

    // Declaration order matters: config is taken from env.paths, so env comes first, and the
    // model, declared last, is destroyed before the environment it uses.
    HostEnv env;
    std::shared_ptr<sim::FakeLoggerSettings> config = env.paths.loggerSettings();
    LoggerModel model;
};

TEST_F(LoggerModelTest, TypeIsStoredForTheNextStart)
{
    EXPECT_EQ(model.getLoggerType(), "syslog");
    model.setLoggerType("console");
    EXPECT_EQ(config->getType(), "console");
    EXPECT_EQ(config->commits(), 1);
    EXPECT_EQ(model.getLoggerType(), "console");
    // Only the stored type changes; the severity of the running logger stays at Trace, where this
    // test found it.
    EXPECT_EQ(env.logger->severity(), korvel::logger::Trace) << "the running logger is not told";
}

TEST_F(LoggerModelTest, SeverityIsStoredAndAppliedToTheRunningLogger)
{
    EXPECT_EQ(model.getLoggerSeverity(), 2);
    model.setLoggerSeverity(4);
    EXPECT_EQ(config->getSeverity(), 4);
    EXPECT_EQ(config->commits(), 1);
    // The chosen severity becomes the lower bound of a range whose upper bound is Alert: 4 gives
    // Error to Alert.
    EXPECT_EQ(env.logger->severity(), korvel::logger::Error);
    EXPECT_EQ(env.logger->upperSeverity(), korvel::logger::Alert);
    EXPECT_EQ(model.getLoggerSeverity(), 4);

    // Valid severities run from 0 to 6, so -1 and 7 are the nearest values outside. A bad value is
    // dropped before anything is stored, which is why the commit count stays at 1.
    for (int bad : {-1, 7, 100}) {
        model.setLoggerSeverity(bad);
        EXPECT_EQ(config->getSeverity(), 4) << bad;
    }
    EXPECT_EQ(config->commits(), 1);
}

// Uses no fixture, so nobody hands logger settings to the application. The getters then answer
// "syslog" and 2, and a type that is set has nowhere to be kept.
TEST(LoggerModelAloneTest, WithoutConfigurationOrLoggerTheDefaultsHold)
{
    HostEnv env;
    LoggerModel model;
    EXPECT_EQ(model.getLoggerType(), "syslog");
    EXPECT_EQ(model.getLoggerSeverity(), 2);
    model.setLoggerType("console");
    model.setLoggerSeverity(3);
    // Severity has two targets, the stored settings and the running logger. With the first absent,
    // 3 still reaches the second as Warning.
    EXPECT_EQ(env.logger->severity(), korvel::logger::Warning) << "the running logger still is";

    // With no host logger there is nothing to attach a child to, so watching does not begin and no
    // change is signalled.
    korvel::logger::LOG::setLogger({});
    QSignalSpy watching(&model, &LoggerModel::isWatchingChanged);
    model.watchSystemlog();
    EXPECT_FALSE(model.isWatching());
    EXPECT_EQ(watching.count(), 0);
}

TEST_F(LoggerModelTest, WritesLinesUpToWarningsOnly)
{
    // Runs one step past both ends of the severity range. Of the nine values, 0 to 3 write one
    // line each; -1 and 4 to 7 write none.
    for (int severity = -1; severity <= 7; ++severity) {
        env.logger->clear();
        model.log(severity, "x");
        const auto lines = env.logger->lines();
        if (severity >= 0 && severity <= 3) {
            ASSERT_EQ(lines.size(), 1u) << severity;
            EXPECT_EQ(lines[0].severity, severity);
            EXPECT_NE(lines[0].text.find("x"), std::string::npos);
        } else {
            EXPECT_TRUE(lines.empty()) << severity;
        }
    }
}

TEST_F(LoggerModelTest, TracesTheRecordsOfTheHostLoggerWhileWatching)
{
    QSignalSpy watching(&model, &LoggerModel::isWatchingChanged);
    QSignalSpy records(&model, &LoggerModel::newLogRecord);
    EXPECT_FALSE(model.isWatching());
    model.watchSystemlog();
    // A repeated call must change nothing: the signal count below is still 1, and it reaches 2
    // only when watching stops.
    model.watchSystemlog();
    EXPECT_TRUE(model.isWatching());
    EXPECT_EQ(watching.count(), 1);
    // The host logger holds its child through a weak pointer, so the model has to keep its
    // guiLogger alive for the trace to go on.
    EXPECT_EQ(env.logger->getChild().lock(), model.guiLogger());

    const char* prefixes[] = {"T: ", "D: ", "I: ", "W: ", "E: ", "F: ", "A: "};
    for (int severity = 0; severity <= 6; ++severity)
        env.logger->log(static_cast<LogSeverity>(severity), "abc");
    // 9 has no entry in the prefix table. It yields no record at all, so seven signals are
    // expected from eight logged lines.
    env.logger->log(static_cast<LogSeverity>(9), "no prefix");
    ASSERT_EQ(records.count(), 7);
    for (int severity = 0; severity <= 6; ++severity)
        EXPECT_EQ(records.at(severity).at(0).toString(), QString(prefixes[severity]) + "abc");

    model.stopWatchingSystemlog();
    model.stopWatchingSystemlog();
    EXPECT_FALSE(model.isWatching());
    EXPECT_EQ(watching.count(), 2);
    env.logger->log(korvel::logger::Info, "after");
    EXPECT_EQ(records.count(), 7);

    // Another party's child counts as watching; the model's destructor lets it go.
    {
        LoggerModel other;
        other.watchSystemlog();
        // This model stopped watching above, so the answer can only come from the child set at the
        // host logger, not from a flag of its own.
        EXPECT_TRUE(model.isWatching());
    }
    EXPECT_FALSE(env.logger->getChild().lock());

    const auto info = model.guiLogger()->interfaceInfo();
    EXPECT_EQ(info.kind, "1");
    EXPECT_EQ(info.id, "0df9b510-10ad-11ec-b130-b7c7517dbf27");
    EXPECT_EQ(info.name, "ILogger");
    EXPECT_EQ(info.version, "v0.0.1");
    EXPECT_EQ(info.description, "Logger shared interface");
    EXPECT_TRUE(info.list.empty());
}

// Other threads keep logging while the page goes: no line reaches a model that is gone.
TEST_F(LoggerModelTest, TraceSurvivesThePageGoingWhileOthersLogConcurrently)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([&] {
            while (!stop) {
                env.logger->log(korvel::logger::Debug, "busy");
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    for (int round = 0; round < 20; ++round) {
        auto page = std::make_unique<LoggerModel>();
        std::atomic<int> lines{0};
        // The direct connection runs the lambda in the thread that emits, hence the atomic
        // counter. The wait below runs no event loop, so a queued delivery would never raise the
        // count.
        QObject::connect(
            page.get(), &LoggerModel::newLogRecord, page.get(),
            [&](const QString& line) {
                EXPECT_EQ(line, "D: busy");
                ++lines;
            },
            Qt::DirectConnection);
        page->watchSystemlog();
        // Ten lines prove that the trace is flowing, so the model is destroyed while the four
        // threads are still logging.
        while (lines < 10)
            std::this_thread::yield();
        // The explicit reset is needed: the lambda refers to lines, which is declared after page
        // and would otherwise be destroyed before it.
        page.reset();
    }
    stop = true;
    for (auto& thread : loggers)
        thread.join();
    env.logger->clear();
}

// The export with stand-in programs: journalctl and tar first on PATH, a medium whose name
// holds blanks and what tar would take for an option, the time of the export fixed.
class LogExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The core must be initialised before the Gui is asked for, as the settings model that
        // shows the notices is reached through it.
        env.initializeCore();
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_NE(gui, nullptr);
        menu = gui->settingsModel();
        ASSERT_NE(menu, nullptr);
        media = SystemPaths::current().mediaRoot + "/usb 1 --checkpoint-action=exec=touch pwned";
        ASSERT_TRUE(QDir().mkpath(media));
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(fakes.dir()) + ":" + m_path);
        fakes.write({"journalctl", 0, "line one\nline two\n"});
        fakes.write({"tar"});
        // The fixed time makes the archive's name predictable: 2024-05-01 13:45:07 becomes
        // logs_2024_05_01_13_45_07.tar.gz, as archive() expects.
        model.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(13, 45, 7)); });
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // Runs one export to its end; the notices shown.
    QStringList exportTo(const QString& path)
    {
        // Both spies are set up before the export starts, because the first notice may come from
        // inside the call.
        QSignalSpy notices(menu, &korvel::ecs::gui::SettingsModel::showInfo);
        QSignalSpy finished(&model, &LoggerModel::exportFinished);
        model.exportSystemLog(path);
        // The model is busy as soon as the call returns, and no longer busy once exportFinished
        // has been received.
        EXPECT_TRUE(model.isBusy());
        EXPECT_TRUE(finished.wait(testsupport::scaled(20000)));
        EXPECT_FALSE(model.isBusy());
        QStringList shown;
        for (const auto& n : notices)
            shown << n.at(0).toString();
        return shown;
    }
    QString archive() const { return media + "/logs_2024_05_01_13_45_07.tar.gz"; }
    // tar is run with "-C /" and packs a path relative to the root, so the leading slash is
    // dropped: "/a/b" becomes "a/b".
    QString logEntry() const { return SystemPaths::current().logDir.mid(1); }

    // The order of these members is a dependency: m_paths needs the directory of m_root and must
    // be in force before env and model are built. Destruction runs the other way, so the model
    // goes while the moved paths still hold.
    QTemporaryDir m_root;
    ScopedSystemPaths m_paths{SystemPaths::under(m_root.path())};
    HostEnv env;
    testsupport::FakePrograms fakes;
    korvel::ecs::gui::SettingsModel* menu = nullptr;
    QString media;
    QByteArray m_path;
    LoggerModel model;
};

TEST_F(LogExportTest, DumpsTheJournalAndPacksItOntoTheMedium)
{
    QSignalSpy busy(&model, &LoggerModel::isBusyChanged);
    EXPECT_EQ(exportTo(media), QStringList({"Exporting logs...", "Export logs succeeded"}));
    // One change to busy and one back.
    EXPECT_EQ(busy.count(), 2);

    const auto journal = fakes.runs("journalctl");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].arguments, QStringList({"-t", "tolvek_ecs", "-n", "all", "--no-pager"}));
    QFile dump(SystemPaths::current().logDir + "/syslog");
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.readAll(), "line one\nline two\n");

    // The medium's name is one argument, whatever it holds. tar writes a hidden file beside the
    // archive, which then takes the archive's name.
    const auto tar = fakes.runs("tar");
    ASSERT_EQ(tar.size(), 1u);
    ASSERT_EQ(tar[0].arguments.size(), 5);
    // The hidden name ends in a suffix not known beforehand, so only its start is checked; the
    // full comparison below then reuses the argument itself.
    EXPECT_TRUE(tar[0].arguments[1].startsWith(media + "/.logs_2024_05_01_13_45_07.tar.gz."))
        << tar[0].arguments[1].toStdString();
    EXPECT_EQ(tar[0].arguments, QStringList({"-czvf", tar[0].arguments[1], "-C", "/", logEntry()}));
    // Hidden entries are listed too, so a leftover temporary archive would show up beside the
    // finished one.
    EXPECT_EQ(QDir(media).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(archive()).fileName()});
}

TEST_F(LogExportTest, FailuresOfTheToolsGiveTheirNotices)
{
    // A failing journalctl ends the export before tar starts, while a failing tar has a notice of
    // its own. The log line tells the cases apart: exit code 2 is reported as "res: 2", a tar
    // killed by a signal as "res: -1", and a program over the time limit as "did not finish".
    const struct
    {
        FakeProgram journalctl;
        FakeProgram tar;
        const char* notice;
        const char* line;  // logged at ERROR
        bool tarRuns;
    } cases[] = {
        {{"journalctl", 0, "x\n"},
         {"tar", 2},
         "Errors occured during logs exporting",
         "exportSystemLog failed res: 2",
         true},
        {{"journalctl", 0, "x\n"},
         {"tar", 0, {}, 0, SIGKILL},
         "Errors occured during logs exporting",
         "exportSystemLog failed res: -1",
         true},
        {{"journalctl", 0, "x\n", 0, SIGKILL},
         {"tar"},
         "An error occured during logs exporting",
         "journalctl crashed",
         false},
        {{"journalctl", 0, "x\n", 30000},
         {"tar"},
         "An error occured during logs exporting",
         "journalctl did not finish",
         false},
        {{"journalctl", 0, "x\n"},
         {"tar", 0, {}, 30000},
         "Errors occured during logs exporting",
         "tar did not finish",
         true},
    };
    // Long enough for a start under load, short against the hanging programs.
    model.setTimeLimit(3000);
    for (const auto& c : cases) {
        // Both programs are written anew for each case, so the failure set up for one does not
        // carry over into the next.
        fakes.write(c.journalctl);
        fakes.write(c.tar);
        fakes.clearRuns("tar");
        env.logger->clear();
        EXPECT_EQ(exportTo(media), QStringList({"Exporting logs...", c.notice})) << c.line;
        EXPECT_TRUE(env.logged(c.line, 4)) << c.line;
        EXPECT_EQ(fakes.runs("tar").size(), c.tarRuns ? 1u : 0u) << c.line;
        // However the export fails, no partial archive stays on the medium, not even under its
        // hidden name.
        EXPECT_TRUE(QDir(media).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << c.line;
    }
}

TEST_F(LogExportTest, AMissingJournalctlEndsWithTheErrorNotice)
{
    // Only the stand-ins on PATH, and no journalctl among them.
    QFile::remove(fakes.dir() + "/journalctl");
    qputenv("PATH", QFile::encodeName(fakes.dir()));
    EXPECT_EQ(exportTo(media), QStringList({"Exporting logs...", kFailed}));
    EXPECT_TRUE(fakes.runs("tar").empty());
}

TEST_F(LogExportTest, OnlyAnAbsoluteExistingWritableDirectoryIsTaken)
{
    QFile file(media + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString readOnly = SystemPaths::current().mediaRoot + "/read-only";
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The check is replaced instead of taking away the directory's write permission, because file
    // modes do not stop root.
    model.setWritableCheck([readOnly](const QString& path) { return path != readOnly; });

    QSignalSpy busy(&model, &LoggerModel::isBusyChanged);
    QSignalSpy notices(menu, &korvel::ecs::gui::SettingsModel::showInfo);
    // In turn: empty, relative, looking like an option, a plain file, a directory that does not
    // exist, and one the check refuses.
    const QString bad[] = {"", "media/usb1", "-rf", media + "/file", media + "/missing", readOnly};
    for (const QString& path : bad) {
        env.logger->clear();
        model.exportSystemLog(path);
        EXPECT_TRUE(env.logged("Unable to export syslog to the specified path: " + path.toStdString(), 4))
            << path.toStdString();
    }
    EXPECT_EQ(busy.count(), 0);
    // Each refusal shows its notice within the call itself, as no event loop has run by this
    // point.
    ASSERT_EQ(notices.count(), static_cast<int>(std::size(bad)));
    EXPECT_EQ(notices.at(0).at(0).toString(), kFailed);
    // Gives an export started by mistake time to launch journalctl before the runs are counted.
    QTest::qWait(50);
    EXPECT_TRUE(fakes.runs("journalctl").empty());
}

TEST_F(LogExportTest, ASecondExportWhileOneRunsIsRefused)
{
    // The half second of delay keeps the first export running when the second call arrives.
    fakes.write({"journalctl", 0, "x\n", 500});
    QSignalSpy finished(&model, &LoggerModel::exportFinished);
    model.exportSystemLog(media);
    // Cleared between the two calls, so the warning found below belongs to the second one.
    env.logger->clear();
    model.exportSystemLog(media);
    EXPECT_TRUE(env.logged("a log export is running", 3));
    ASSERT_TRUE(finished.wait(testsupport::scaled(20000)));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(fakes.runs("journalctl").size(), 1u);
}

// A medium that stops answering holds tar: the export neither holds the model's end nor Qt's
// global pool, which the application's end waits for without a bound. The export left behind
// stops tar at its limit and ends.
TEST_F(LogExportTest, AHungTarHoldsNeitherTheEndNorTheApplications)
{
    auto page = std::make_unique<LoggerModel>();
    page->setTimeLimit(3000);
    fakes.write({"tar", 0, {}, 30000});
    page->exportSystemLog(media);
    // The model may go only once tar is really running; otherwise its end would not meet a held
    // program.
    ASSERT_TRUE(testsupport::waitFor([&] { return !fakes.runs("tar").empty(); }, 20000));
    QElapsedTimer ending;
    ending.start();
    page.reset();
    std::printf("[ figures  ] the model's end took %lld ms with tar held\n", static_cast<long long>(ending.elapsed()));
    EXPECT_LT(ending.elapsed(), 5000) << "the model's end waited";
    // The global pool is idle although tar may still hang, so the export cannot be occupying one
    // of its threads.
    EXPECT_TRUE(korvel::ecs::waitForPool(*QThreadPool::globalInstance(), testsupport::scaled(1000)))
        << "the application's end would wait";
    // The export has a thread of its own, found by its name. With a limit of 3000 ms against a tar
    // that hangs for 30000, its disappearance shows that the limit ended it.
    EXPECT_TRUE(testsupport::waitFor([] { return !testsupport::threadNames().contains("Log export"); }, 20000))
        << testsupport::threadNames().join(", ").toStdString();
    EXPECT_TRUE(korvel::ecs::waitForPool(*QThreadPool::globalInstance(), testsupport::scaled(60000)));
    // The archive begun is removed; nothing is left on the medium.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return QDir(media).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }, 20000));
    // Delivers events still queued for this thread before the fixture is taken down.
    QCoreApplication::processEvents();
}

// The real GNU tar: the archive holds the dump under the log directory's path, the medium's name
// ran nothing, and a link the medium holds at the archive's name led nowhere.
TEST_F(LogExportTest, TheRealTarPacksTheDumpAndRunsNothingFromTheName)
{
    QFile::remove(fakes.dir() + "/tar");
    const QString victim = m_root.path() + "/victim.conf";
    QFile outside(victim);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("system");
    outside.close();
    ASSERT_TRUE(QFile::link(victim, archive()));
    EXPECT_EQ(exportTo(media), QStringList({"Exporting logs...", "Export logs succeeded"}));
    ASSERT_TRUE(QFileInfo::exists(archive()));
    // The finished archive replaces the link itself instead of being written through it, so
    // victim.conf keeps its content.
    EXPECT_FALSE(QFileInfo(archive()).isSymLink());
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "system");
    QProcess list;
    list.start("tar", {"-tzf", archive()});
    ASSERT_TRUE(list.waitForFinished(testsupport::scaled(20000)));
    // The log directory comes first as an entry with a trailing slash, then the one file in it.
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({logEntry() + "/", logEntry() + "/syslog"}));
    // The command in the medium's name would create "pwned" relative to a working directory, so
    // the test's own, the medium and the media root are each looked at.
    EXPECT_FALSE(QFileInfo::exists("pwned"));
    EXPECT_FALSE(QFileInfo::exists(media + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::current().mediaRoot + "/pwned"));
}

}  // namespace
