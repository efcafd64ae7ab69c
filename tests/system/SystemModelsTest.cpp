// The licence list and the station information of the system pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/ViewModelFixture.h"
#include "sensors/DataServer.h"
#include "system/Licenses.h"
#include "system/SystemInfoModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(LicensesTest, ListsTheTextFilesOfTheDirectory)
{
    QTemporaryDir dir;
    // An ASSERT inside a lambda leaves only the lambda, so a failed write is reported while the
    // test itself goes on.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Qt_toolkit.txt", "LGPL");
    write("GeographicLib.txt", "MIT");
    write("notes.md", "not a licence");
    Licenses model;
    QSignalSpy loaded(&model, &Licenses::licensesLoaded);
    ASSERT_TRUE(model.loadLicenses(dir.path()));
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows().at(0).value("title").toString(), "GeographicLib");
    EXPECT_EQ(model.rows().at(1).value("title").toString(), "Qt toolkit");
    EXPECT_EQ(model.text(1), "LGPL");
    EXPECT_EQ(model.text(5), QString());
}

TEST(LicensesTest, AMissingDirectoryLoadsNothing)
{
    Licenses model;
    QSignalSpy loaded(&model, &Licenses::licensesLoaded);
    EXPECT_FALSE(model.loadLicenses(QDir::tempPath() + "/no-such-licence-dir"));
    // QDir takes an empty path for the current directory, so an empty name needs its own refusal;
    // otherwise whatever lies in the working directory could be listed.
    EXPECT_FALSE(model.loadLicenses(QString()));
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(loaded.count(), 0);
}

// The SFI is set on the host before the model exists, and initialize() has to pick it up whole.
// All it fills in is announced by a single infoChanged.
TEST(SystemInfoModelTest, TakesTheStationSfiFromTheHost)
{
    HostEnv env;
    env.sensorManager->setSfi("II0042");
    SystemInfoModel model;
    QSignalSpy spy(&model, &SystemInfoModel::infoChanged);
    model.initialize();
    EXPECT_EQ(model.sfi(), "II0042");
    EXPECT_EQ(model.applicationName(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(spy.count(), 1);
}

// The SFI is the data server's talker and the last four characters of the host's SFI.
TEST(SystemInfoModelTest, SfiIsTalkerAndNumber)
{
    HostEnv env;
    env.initializeCore();
    auto* server = env.app->GetDataServer();
    ASSERT_TRUE(server);
    server->talker = "EI";
    env.sensorManager->setSfi("EI0001");
    SystemInfoModel model;
    // These reads come before initialize(): the talker and the number are available from a model
    // that has only been constructed.
    EXPECT_EQ(model.sfiTalker(), "EI");
    EXPECT_EQ(model.getSfiNumber(), "0001");
    EXPECT_TRUE(env.logged("sfi: EI0001", 0));
    env.sensorManager->setSfi("12");
    EXPECT_EQ(model.getSfiNumber(), "12") << "a short SFI is given whole";

    QSignalSpy serverTalker(server, &korvel::ecs::DataServer::talkerChanged);
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    model.initialize();
    EXPECT_EQ(serverTalker.count(), 1) << "the talker is told again at start";
    EXPECT_EQ(talker.count(), 0) << "the model follows the talker from then on";

    model.setSfiTalker("EC");
    EXPECT_EQ(server->talker, "EC");
    ASSERT_EQ(talker.count(), 1);
    EXPECT_EQ(talker.at(0).at(0).toString(), "EC");

    // The data server's talker is put on every sentence: only two capital letters are taken.
    for (const char* bad : {"", "E", "ECX", "ec", "E1", "É1", "$E"}) {
        // Each refused entry must log its own message, so what the previous pass logged is dropped
        // first.
        env.logger->clear();
        model.setSfiTalker(QString::fromUtf8(bad));
        EXPECT_EQ(server->talker, "EC") << bad;
        EXPECT_TRUE(env.logged("talker", 4)) << bad;
    }
    // Still the one signal from the change to EC: none of the refused entries announced anything.
    EXPECT_EQ(talker.count(), 1);
}

// With nothing to store a talker in, the setter has no effect and emits nothing, and the getter
// keeps giving the default EI.
TEST(SystemInfoModelTest, WithoutDataServerOrSensorManager)
{
    HostEnv env;
    env.app->setSensorManager({});
    SystemInfoModel model;
    EXPECT_EQ(model.sfiTalker(), "EI");
    EXPECT_EQ(model.getSfiNumber(), "");
    QSignalSpy talker(&model, &SystemInfoModel::sfiTalkerChanged);
    model.setSfiTalker("EC");
    EXPECT_EQ(model.sfiTalker(), "EI");
    EXPECT_EQ(talker.count(), 0);
}

}  // namespace
