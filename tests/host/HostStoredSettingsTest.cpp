// The settings files across starts of the demo host, as a console lives with them: a second start
// of a configured console takes back everything the first stored (the sensor intake's echo
// sounder, the pages' values) and refuses nothing; a refused value's replacement is told at every
// start, a start killed as it writes the file included, until the officer sets the value on its
// page; and the echo sounder's offsets decide its alarms only as the file holds them soundly.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "HostRun.h"

ECS_STARTS_THREADS;

namespace hoststoredtest {

// A run of the host on a quiet machine; waits stretch it with the load.
constexpr int kStoredRunMs = 90000;

// One run of the demo host on a configuration, read as it goes.
class StoredRun
{
public:
    StoredRun(const QString& config, const QStringList& extra, const QProcessEnvironment& added = {})
    {
        hostrun::startOnConfig(m_host, config, QStringList{"--no-navtex", "--no-peer"} + extra, added);
    }
    ~StoredRun()
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(kStoredRunMs));
        }
    }
    // Reads until the output holds every text, the host ends, or the scaled deadline has passed:
    // a host that goes on printing other lines must not hold the case until CTest kills it.
    bool readUntil(const QStringList& texts)
    {
        return readWhile([&] {
            return std::all_of(texts.begin(), texts.end(), [&](const QString& t) { return m_output.contains(t); });
        });
    }
    // Reads on until `done` holds, the host ends, or the scaled deadline has passed.
    bool readWhile(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(testsupport::scaled(kStoredRunMs));
        const auto left = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
        while (!done() && !deadline.hasExpired() && m_host.state() != QProcess::NotRunning) {
            // Short waits: `done` may look at a file the host writes.
            m_host.waitForReadyRead(std::min(testsupport::scaled(200), left()));
            m_output += QString::fromLocal8Bit(m_host.readAll());
        }
        m_output += QString::fromLocal8Bit(m_host.readAll());
        return done();
    }
    // Ends the run as Ctrl-C does; true when it ended cleanly.
    bool stop()
    {
        testsupport::signalProcess(m_host.processId(), SIGINT);
        const bool ended = m_host.waitForFinished(testsupport::scaled(kStoredRunMs));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        return ended && m_host.exitStatus() == QProcess::NormalExit && m_host.exitCode() == 0;
    }
    // Waits for a run killed on its own (the preloaded kill).
    bool killed()
    {
        m_host.waitForFinished(testsupport::scaled(kStoredRunMs));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        return m_host.state() == QProcess::NotRunning && m_host.exitStatus() == QProcess::CrashExit;
    }
    const QString& output() const { return m_output; }

private:
    QProcess m_host;
    QString m_output;
};

QString currentConfig(const QString& config)
{
    return config + "/config/application-ecs/current_config/";
}

// A configuration laid out before the first start: the built-in defaults of the file with these
// values changed; the host adds the rest of a first start's settings.
void prepare(const QString& config, const char* file, const char* defaults, const QJsonObject& changes)
{
    QFile source(testsupport::sourceDir() + defaults);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(source.readAll()).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    ASSERT_TRUE(QDir().mkpath(currentConfig(config)));
    QFile target(currentConfig(config) + file);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(QJsonDocument(object).toJson());
}

QJsonObject stored(const QString& config, const char* file)
{
    QFile f(currentConfig(config) + file);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QStringList refusedCopies(const QString& config)
{
    return QDir(currentConfig(config)).entryList({"*.refused-*"}, QDir::Files);
}

// What a start tells of a stored value it refused.
bool toldOfARefusal(const QString& output)
{
    return output.contains("Stored settings refused") || output.contains(" refused (");
}

const QString kHalfway = QStringLiteral("ecs-host: SAFE DPTH");

// Started twice as a newcomer starts it (scripts/run: the demo routes, the demo voyage), the
// first run long enough for the sensor intake to follow the echo sounder and the officer to
// change the palette: the second start takes every file back as the first left it, and neither
// run refuses anything.
TEST(HostStoredSettings, ASecondStartOfAConfiguredConsoleRefusesNothing)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString data = testsupport::sourceDir() + "/data";
    const QStringList newcomer{"--route", data + "/routes/Skarvel_Sound_East.rtz", "--route",
                               data + "/routes/Skarvel_Sound_West.rtz"};
    QMap<QString, QJsonObject> left;
    {
        StoredRun first(config.path(), newcomer + QStringList{"--speed", "4", "--press-keys", "Alt+F2"});
        ASSERT_TRUE(first.readUntil({kHalfway, "ecs-host: pressed Alt+F2"})) << first.output().toStdString();
        // The echo sounder followed: the intake stores its identifier.
        ASSERT_TRUE(first.readWhile([&] {
            return stored(config.path(), "echo.json").value("CURRENT_ECHOSOUNDER") == "nmea-echo";
        })) << first.output().toStdString();
        ASSERT_TRUE(first.stop()) << first.output().toStdString();
        EXPECT_FALSE(toldOfARefusal(first.output())) << first.output().toStdString();
        for (const QString& file : QDir(currentConfig(config.path())).entryList({"*.json"}, QDir::Files))
            left.insert(file, stored(config.path(), file.toUtf8().constData()));
    }
    StoredRun second(config.path(), newcomer + QStringList{"--no-nmea"});
    ASSERT_TRUE(second.readUntil({kHalfway})) << second.output().toStdString();
    ASSERT_TRUE(second.stop()) << second.output().toStdString();
    EXPECT_FALSE(toldOfARefusal(second.output())) << second.output().toStdString();
    EXPECT_EQ(refusedCopies(config.path()), QStringList());
    // The settings files as the first run left them (the working state moves on).
    for (const char* file :
         {"echo.json", "ecs.json", "vessel.json", "chart.json", "targets.json", "groundingCheck.json", "sensors.json"})
        EXPECT_EQ(stored(config.path(), file), left.value(file)) << file;
}

// A draught no page would take, in the file by a hand edit: refused and told, and told again at
// every start after, a start killed as it writes the file with the draught in force included,
// until the officer sets the draught on its page (a tap on "+"). The start after that tells
// nothing.
TEST(HostStoredSettings, ARefusedDraughtIsToldAtEveryStartUntilItIsSetOnItsPage)
{
    const QString told = QStringLiteral("ecs-host: standing message: Stored settings refused (vessel.json): "
                                        "Current draught \"7,5\" refused: it is no number; 7 m in force. "
                                        "Each holds until it is set on its page.");
    const struct
    {
        const char* name;
        const char* kill;  // ECS_KILL_AT_RENAME at the first start
    } cases[] = {
        {"killed before the rewrite", "1:before:vessel.json$"},
        {"killed after the rewrite", "1:after:vessel.json$:REFUSED_UNTIL_SET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        prepare(config.path(), "vessel.json", "/qml/Varuvo/defaults_settings/vessel.json",
                {{"VESSEL_DRAUGHT_CURRENT", "7,5"}, {"VESSEL_IS_INITIALIZED", true}});
        if (::testing::Test::HasFatalFailure())
            return;
        {
            QProcessEnvironment kill;
            kill.insert("LD_PRELOAD", QStringLiteral(ECS_KILL_AT_RENAME_LIBRARY));
            kill.insert("ECS_KILL_AT_RENAME", c.kill);
            kill.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + qEnvironmentVariable("ASAN_OPTIONS"));
            StoredRun first(config.path(), {"--no-nmea"}, kill);
            EXPECT_TRUE(first.killed()) << "never reached: " << first.output().toStdString();
        }
        for (int start = 0; start < 2; ++start) {
            StoredRun again(config.path(), {"--no-nmea"});
            EXPECT_TRUE(again.readUntil({told, "ecs-host: SAFE DPTH 30.0 m"})) << again.output().toStdString();
            ASSERT_TRUE(again.stop()) << again.output().toStdString();
        }
        EXPECT_EQ(stored(config.path(), "vessel.json").value("VESSEL_DRAUGHT_CURRENT"), QJsonValue(7));
        {
            // The licence agreement closed first, as every start shows it.
            StoredRun set(config.path(), {"--no-nmea", "--open-page", "Settings/VesselDimensions", "--press-keys",
                                          "Return,Click draught/plusFace"});
            EXPECT_TRUE(set.readUntil({"ecs-host: tapped draught/plusFace",
                                       "ecs-host: standing message gone: Stored settings refused (vessel.json)",
                                       "ecs-host: SAFE DPTH 30.1 m"}))
                << set.output().toStdString();
            ASSERT_TRUE(set.stop()) << set.output().toStdString();
        }
        StoredRun after(config.path(), {"--no-nmea"});
        EXPECT_TRUE(after.readUntil({"ecs-host: SAFE DPTH 30.1 m"})) << after.output().toStdString();
        ASSERT_TRUE(after.stop()) << after.output().toStdString();
        EXPECT_FALSE(toldOfARefusal(after.output())) << after.output().toStdString();
    }
}

// The demo voyage's sounder reads 57.6 m below the transducer (DPT offset 0) against an under keel
// allowance of 55 m: with the keel 7.5 m below the transducer, the minimal clearance alarm and
// the offset difference warning come. With "7,5" in the file the offset is refused and told, 0 m
// is in force, and neither comes over the same voyage.
TEST(HostStoredSettings, TheEchoAlarmsFollowTheOffsetsAsTheFileHoldsThemSoundly)
{
    const QString clearance = QStringLiteral("\"EchoSounder_Minimal_clearance\" alarm");
    const QString offset = QStringLiteral("\"EchoSounder_Different_depth\" warning");
    QJsonObject parameters{{"ze", 0},          {"zt", 0},          {"zl", 0},       {"zv", 0},
                           {"ztCheck", false}, {"zvCheck", false}, {"sentIndex", 0}};
    const struct
    {
        QJsonValue zk;
        bool alarms;
    } cases[] = {{7.5, true}, {QStringLiteral("7,5"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alarms ? "7.5" : "\"7,5\"");
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        parameters.insert("zk", c.zk);
        prepare(config.path(), "vessel.json", "/qml/Varuvo/defaults_settings/vessel.json",
                {{"VESSEL_CLEARENCE", 55}, {"VESSEL_IS_INITIALIZED", true}});
        prepare(
            config.path(), "echo.json", "/qml/common/defaults_settings/echo.json",
            {{"CURRENT_ECHOSOUNDER", "nmea-echo"}, {"ECHOSOUNDERS_PARAMS", QJsonObject{{"nmea-echo", parameters}}}});
        if (::testing::Test::HasFatalFailure())
            return;
        StoredRun run(config.path(), {"--speed", "8"});
        if (c.alarms) {
            EXPECT_TRUE(run.readUntil({"alert raised", clearance})) << run.output().toStdString();
            EXPECT_TRUE(run.readUntil({offset})) << run.output().toStdString();
        } else {
            EXPECT_TRUE(run.readUntil({"ecs-host: standing message: Stored settings refused (echo.json): Echo sounder "
                                       "parameters, nmea-echo, Transducer above the keel (zk) \"7,5\" refused: it is "
                                       "no number; 0 m in force."}))
                << run.output().toStdString();
            // Past the moment the sound offsets raised both: the HDOP caution halfway.
            EXPECT_TRUE(run.readUntil({"alert raised", "\"HDOP\""})) << run.output().toStdString();
        }
        ASSERT_TRUE(run.stop()) << run.output().toStdString();
        if (!c.alarms) {
            for (const QString& line : run.output().split('\n').filter("alert raised"))
                EXPECT_FALSE(line.contains(clearance) || line.contains(offset)) << line.toStdString();
        }
    }
}

}  // namespace hoststoredtest
