// The chart engine stand-in reads its data as the module reads its own files: a named pipe, or a
// link to one, where a chart cell, the catalogue or a user object's file belongs is refused
// unopened, so that the loading of the charts before the module's start waits on nothing, the
// window's first frame comes and a stop ends the run.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include "HostRun.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"

ECS_STARTS_THREADS;

namespace {

using hostrun::HostProgramTest;

TEST_F(HostProgramTest, TheChartEnginesFilesHeldByPipesLeaveAFirstFrameAndAStop)
{
    // A first start lays out the engine's data with the demo charts.
    start({"--no-nmea"});
    endOnceHostPrinted({"ecs-host: first frame"});
    const QString engine = korvel::ecs::SystemPaths::under(m_config.filePath("system")).chartEngineDataDir;
    QStringList files;
    for (QDirIterator it(engine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    ASSERT_TRUE(files.filter(".geojson").size() > 0) << "no chart cell under " << engine.toStdString();
    std::printf("[ engine   ] %d files under %s:\n  %s\n", int(files.size()), qPrintable(engine),
                qPrintable(QStringList(files).replaceInStrings(engine, "").join("\n  ")));

    QTemporaryDir pipesDir;
    ASSERT_TRUE(pipesDir.isValid());
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "links to named pipes" : "named pipes");
        testsupport::PipeWatch pipes;
        QMap<QString, QString> standsFor;  // a pipe, and the file whose place it took
        int n = 0;
        for (const QString& file : files) {
            QFile::remove(file);
            if (linked) {
                const QString pipe = pipesDir.filePath(QString::number(++n));
                ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
                ASSERT_TRUE(QFile::link(pipe, file));
                pipes.watch(pipe);
                standsFor[pipe] = file;
            } else {
                ASSERT_TRUE(testsupport::plantHostile(file, testsupport::Hostile::Pipe));
                pipes.watch(file);
                standsFor[file] = file;
            }
        }
        start({"--no-nmea"});
        const qint64 pid = m_host.processId();
        EXPECT_TRUE(readUntil("ecs-host: first frame").contains("ecs-host: first frame")) << m_output.toStdString();
        testsupport::signalProcess(pid, SIGTERM);
        EXPECT_TRUE(readUntil("ecs-host: stopped").contains("ecs-host: stopped")) << m_output.toStdString();
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        QStringList opened;
        for (const QString& pipe : pipes.opened())
            opened << standsFor.value(pipe).mid(engine.size());
        EXPECT_EQ(opened.join("\n").toStdString(), "") << "pipes opened to be read";
    }
}

}  // namespace
