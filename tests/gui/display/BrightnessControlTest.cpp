// Display brightness through a stand-in `xrandr` first on PATH that prints a primary output
// line (or what the case asks for) and records every argument list it was started with.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QSignalSpy>
#include <QTest>

#include "DisplayFixture.h"
#include "common/TestSupport.h"
#include "gui/display/BrightnessControl.h"
#include "settings/EcsSettings.h"

using korvel::ecs::gui::BrightnessControl;
using korvel::ecs::settings::EcsSettings;

namespace {

class BrightnessTest : public displaytest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(tmp("bin")));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", (tmp("bin") + ":").toLocal8Bit() + m_oldPath);
        setQueryOutput("HDMI-2 connected 1920x1080+0+0\nDP-1 connected primary 1920x1080+1920+0 (normal)\n");
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        LoggedTest::TearDown();
    }

    // The stand-in: asked for the current configuration it prints the query text and exits with
    // `queryStatus`; otherwise it exits with `setStatus`. With the file "hang" it never ends.
    void setQueryOutput(const QByteArray& text, int queryStatus = 0, int setStatus = 0)
    {
        displaytest::writeBytes(tmp("query.txt"), text);
        // Two runs at once leave "[overlap]" among the calls; with the file "slow" each run
        // takes a while, as a busy display server does.
        const QByteArray running = tmp("running").toLocal8Bit();
        const QByteArray script = "#!/bin/sh\n"
                                  "echo $$ > '" +
                                  tmp("pid").toLocal8Bit() +
                                  "'\n"
                                  "if ! mkdir '" +
                                  running + "' 2>/dev/null; then echo '[overlap]' >> '" +
                                  tmp("calls.txt").toLocal8Bit() +
                                  "'; fi\n"
                                  "trap \"rmdir '" +
                                  running +
                                  "' 2>/dev/null\" EXIT\n"
                                  "[ -f '" +
                                  tmp("slow").toLocal8Bit() +
                                  "' ] && sleep 0.2\n"
                                  "[ -f '" +
                                  tmp("hang").toLocal8Bit() +
                                  "' ] && exec sleep 600\n"
                                  "printf '[%s]\\n' \"$*\" >> '" +
                                  tmp("calls.txt").toLocal8Bit() +
                                  "'\n"
                                  "if [ \"$*\" = --current ]; then cat '" +
                                  tmp("query.txt").toLocal8Bit() + "'; exit " + QByteArray::number(queryStatus) +
                                  "; fi\n"
                                  "exit " +
                                  QByteArray::number(setStatus) + "\n";
        displaytest::writeBytes(tmp("bin/xrandr"), script);
        QFile::setPermissions(tmp("bin/xrandr"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // One "[arguments]" per start, joined by blanks.
    std::string calls() const
    {
        return displaytest::readBytes(tmp("calls.txt")).replace('\n', ' ').trimmed().toStdString();
    }
    void setPalette(int palette, double day, double dusk, double night)
    {
        EcsSettings* ecs = m_settings.get()->ecsSettings();
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, day, false);
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK, dusk, false);
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, night, false);
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
    }
    // Runs processDisplayBright and waits for its end.
    void run(BrightnessControl& control)
    {
        QSignalSpy done(&control, &BrightnessControl::runFinished);
        control.processDisplayBright();
        ASSERT_TRUE(done.count() > 0 || done.wait(testsupport::scaled(5000)));
    }

    QByteArray m_oldPath;
    displaytest::StandaloneSettings m_settings;
};

TEST_F(BrightnessTest, ThePaletteChoosesTheBrightness)
{
    const struct
    {
        int palette;
        const char* argument;
        const char* logText;
    } cases[] = {
        {0, "0.900000", "Set monitor DP-1 bright to 0.9"},
        {1, "0.500000", "Set monitor DP-1 bright to 0.5"},
        {2, "0.123457", "Set monitor DP-1 bright to 0.123457"},
        {5, "1.000000", "Set monitor DP-1 bright to 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.palette);
        QFile::remove(tmp("calls.txt"));
        m_logger->clear();
        setPalette(c.palette, 0.9, 0.5, 0.1234567);
        BrightnessControl control(nullptr, [this] { return m_settings.get(); });
        run(control);
        EXPECT_EQ(calls(), std::string("[--current] [--output DP-1 --brightness ") + c.argument + "]");
        EXPECT_TRUE(logged(c.logText, 0));
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/zintra_monit"));
}

TEST_F(BrightnessTest, NothingIsSetWithoutAUsablePrimaryOutput)
{
    const struct
    {
        const char* name;
        QByteArray output;
        int queryStatus;
        const char* log;  // expected error line, or nullptr
    } cases[] = {
        {"no primary line", "HDMI-2 connected 1920x1080+0+0\n", 0, nullptr},
        {"empty output", "", 0, nullptr},
        {"query fails", "DP-1 connected primary\n", 1, "xrandr query failed, exit status 1"},
        {"line starts with a blank", " connected primary\n", 0, nullptr},
        {"name would be an option", "--verbose primary\n", 0, "not an output name"},
        {"name with shell text", "DP-1;reboot primary\n", 0, "not an output name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tmp("calls.txt"));
        m_logger->clear();
        setQueryOutput(c.output, c.queryStatus);
        BrightnessControl control(nullptr, [this] { return m_settings.get(); });
        run(control);
        EXPECT_EQ(calls(), "[--current]");
        EXPECT_EQ(countLogged("Set monitor"), 0);
        if (c.log) {
            EXPECT_TRUE(logged(c.log, 4));
        }
    }
}

TEST_F(BrightnessTest, FailuresAreReportedWithTheRealStatus)
{
    // The brightness run itself fails.
    setQueryOutput("DP-1 connected primary\n", 0, 3);
    setPalette(0, 0.7, 0.5, 0.2);
    BrightnessControl control(nullptr, [this] { return m_settings.get(); });
    run(control);
    EXPECT_EQ(calls(), "[--current] [--output DP-1 --brightness 0.700000]");
    EXPECT_EQ(countLogged("Set monitor DP-1 bright to"), 0);
    EXPECT_TRUE(logged("xrandr exit status 3", 4));

    // No settings: the query runs, nothing is set, nothing logged about it.
    QFile::remove(tmp("calls.txt"));
    m_logger->clear();
    setQueryOutput("DP-1 connected primary\n");
    BrightnessControl orphan(nullptr, [] { return nullptr; });
    run(orphan);
    EXPECT_EQ(calls(), "[--current]");
    EXPECT_TRUE(m_logger->texts().empty());

    // No tool at all.
    qputenv("PATH", tmp("nowhere").toLocal8Bit());
    run(control);
    EXPECT_TRUE(logged("xrandr failed to start", 4));
}

TEST_F(BrightnessTest, BrightnessSettingsAndPaletteTriggerARun)
{
    setPalette(1, 0.9, 0.5, 0.2);
    BrightnessControl control(nullptr, [this] { return m_settings.get(); });
    EcsSettings* ecs = m_settings.get()->ecsSettings();
    QObject::connect(ecs, &EcsSettings::settingChanged, &control, &BrightnessControl::onEcsSettingChanged);
    QSignalSpy done(&control, &BrightnessControl::runFinished);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK, 0.25, false);
    ecs->setSetting(EcsSettings::UNITS_DEPTH, 1, false);  // not a brightness key
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 0, false);
    for (int i = 0; i < 50 && done.count() < 2; ++i)
        done.wait(testsupport::scaled(100));
    ASSERT_EQ(done.count(), 2);
    // One run at a time; each reads the settings when its query has answered: both see palette 0.
    EXPECT_EQ(calls(),
              "[--current] [--output DP-1 --brightness 0.900000] [--current] [--output DP-1 --brightness 0.900000]");
}

// Changes during a run are merged into one more run, which applies the last value; the tool
// never runs twice at once however fast the officer turns the knob.
TEST_F(BrightnessTest, RunsOneAtATimeAndTheLastChangeWins)
{
    displaytest::writeBytes(tmp("slow"), "");
    setPalette(0, 0.9, 0.5, 0.2);
    BrightnessControl control(nullptr, [this] { return m_settings.get(); });
    EcsSettings* ecs = m_settings.get()->ecsSettings();
    QObject::connect(ecs, &EcsSettings::settingChanged, &control, &BrightnessControl::onEcsSettingChanged);
    QSignalSpy done(&control, &BrightnessControl::runFinished);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 0.3, false);
    // The first run is under way: its query has started.
    ASSERT_TRUE(testsupport::waitFor([&] { return !calls().empty(); }));
    for (double value : {0.4, 0.5, 0.6, 0.7})
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, value, false);
    for (int i = 0; i < 100 && done.count() < 2; ++i)
        done.wait(testsupport::scaled(100));
    QTest::qWait(600);  // a third run, if any, would have ended by now
    EXPECT_EQ(done.count(), 2);
    EXPECT_EQ(calls(),
              "[--current] [--output DP-1 --brightness 0.700000] [--current] [--output DP-1 --brightness 0.700000]");
}

// The bound of a run is kept by a timer of the GUI thread. A start that holds that thread up past
// the bound (a loaded machine) must not turn a tool that answered into one that "does not answer";
// a tool that truly hangs is stopped and said so.
TEST_F(BrightnessTest, OnlyAToolThatHangsIsStopped)
{
    setPalette(0, 0.9, 0.5, 0.2);
    constexpr int kLimitMs = 300;

    // The thread held up until the tool has ended and the bound has passed.
    BrightnessControl slowStart(nullptr, [this] { return m_settings.get(); });
    slowStart.setTimeLimit(kLimitMs);
    QSignalSpy done(&slowStart, &BrightnessControl::runFinished);
    QElapsedTimer held;
    held.start();
    slowStart.processDisplayBright();
    // Ended: the process is gone or a zombie, not only past its last line.
    const auto queryEnded = [&] {
        if (calls().empty())
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(displaytest::readBytes(tmp("pid")).trimmed().constData()));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    };
    while (!queryEnded() || held.elapsed() <= kLimitMs)
        QThread::yieldCurrentThread();
    // The brightness run that follows answers too, however slowly a loaded machine starts it.
    slowStart.setTimeLimit(testsupport::scaled(5000));
    ASSERT_TRUE(done.wait(testsupport::scaled(10000)));
    EXPECT_EQ(calls(), "[--current] [--output DP-1 --brightness 0.900000]");
    EXPECT_EQ(countLogged("does not answer"), 0);
    EXPECT_TRUE(logged("Set monitor DP-1 bright to 0.9", 0));

    // A tool that never answers.
    displaytest::writeBytes(tmp("hang"), "");
    BrightnessControl hung(nullptr, [this] { return m_settings.get(); });
    hung.setTimeLimit(kLimitMs);
    QSignalSpy ended(&hung, &BrightnessControl::runFinished);
    hung.processDisplayBright();
    ASSERT_TRUE(ended.wait(testsupport::scaled(10000)));
    EXPECT_TRUE(logged("xrandr does not answer, stopped", 4));
    EXPECT_EQ(countLogged("Set monitor"), 1);
}

}  // namespace
