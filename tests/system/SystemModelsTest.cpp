// The licence list and the station information of the system pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/ViewModelFixture.h"
#include "system/Licenses.h"
#include "system/SystemInfoModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(LicensesTest, ListsTheTextFilesOfTheDirectory)
{
    QTemporaryDir dir;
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
    EXPECT_FALSE(model.loadLicenses(QString()));
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(loaded.count(), 0);
}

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

}  // namespace
