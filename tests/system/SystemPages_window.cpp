// The system pages on a real (virtual) display with the whole core started on the private system
// bus of the demo host's mock services: the operator's clicks and what the pages show then.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <csignal>

#include "FakeEventDispatcher.h"
#include "common/FakePrograms.h"
#include "common/PageWindowFixture.h"
#include "common/TestSupport.h"
#include "plugin/Gui.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsModel.h"
#include "system/ExternalDevices.h"
#include "targets/RadarSensorSettingsModel.h"

ECS_STARTS_THREADS;

namespace {

constexpr int kSystemPagesWaitMs = 15000;
constexpr int kSystemPagesExit = 43;

class SystemPagesWindowTest : public testsupport::PageWindowTest
{
protected:
    void SetUp() override
    {
        PageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_app->setEventDispatcher(m_dispatcher);
    }
    void TearDown() override
    {
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        PageWindowTest::TearDown();
    }

    QQuickItem* showSettingsPage(const QString& type, QSize size = {1000, 700})
    {
        return PageWindowTest::showPage("qrc:/common/qml/Settings/TamrixSettingsPages", type, size);
    }

    std::shared_ptr<sim::FakeEventDispatcher> m_dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    testsupport::FakePrograms m_fakes;
};

}  // namespace

// Each outcome of the update check gets its answer on the page; found updates are installed
// through the platform when the operator agrees (the application ends with code 3).
TEST_F(SystemPagesWindowTest, TheUpdateCheckAnswersEachOutcome)
{
    auto* devices = m_app->GetExternalDevices();
    ASSERT_TRUE(devices);
    ASSERT_TRUE(showSettingsPage("Information"));
    QQuickItem* check = item("checkUpdates");
    QQuickItem* info = item("info");
    ASSERT_TRUE(check && info);
    const struct
    {
        const char* name;
        testsupport::FakeProgram sudo;
        const char* shown;
    } cases[] = {
        {"none required", {"sudo", 1}, "No updates are required"},
        {"not found", {"sudo", 2}, "Update not found"},
        {"system time", {"sudo", 3}, "Update error: Check the system time"},
        {"the tool's own error", {"sudo", 7}, "Update check error"},
        {"the checker crashed", {"sudo", 0, {}, 0, SIGKILL}, "Update checker error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices->maintenanceTool().setProgram(m_fakes.write(c.sudo));
        ASSERT_TRUE(testsupport::waitFor([&] { return check->isEnabled(); }, kSystemPagesWaitMs));
        click(check);
        EXPECT_TRUE(testsupport::waitFor([&] { return text(info) == c.shown; }, kSystemPagesWaitMs))
            << text(info).toStdString();
        EXPECT_FALSE(item("updateDialog")->isVisible());
    }
    EXPECT_TRUE(m_dispatcher->posted(kSystemPagesExit).empty());

    // Found: asked first; "Update" ends the application with code 3 for the platform to install.
    devices->maintenanceTool().setProgram(m_fakes.write({"sudo", 0}));
    ASSERT_TRUE(testsupport::waitFor([&] { return check->isEnabled(); }, kSystemPagesWaitMs));
    click(check);
    QQuickItem* dialog = item("updateDialog");
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible(); }, kSystemPagesWaitMs));
    EXPECT_TRUE(m_dispatcher->posted(kSystemPagesExit).empty()) << "nothing before the operator agrees";
    QQuickItem* apply = testsupport::quickItems(dialog, "applyButton").value(0);
    ASSERT_TRUE(apply);
    EXPECT_EQ(text(apply), "Update");
    click(apply);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return !m_dispatcher->posted(kSystemPagesExit).empty(); }, kSystemPagesWaitMs));
    EXPECT_EQ(std::any_cast<int>(m_dispatcher->posted(kSystemPagesExit).at(0).payload), 3);
}

// The operational settings page of the bottom panel: the application and presentation library,
// the display presets, relative or true motion and the radar layer, each taken by a click.
TEST_F(SystemPagesWindowTest, TheOperationalSettingsPageChangesWhatItShows)
{
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(m_gui);
    ASSERT_TRUE(gui);
    auto* ecs = m_app->GetSettings()->ecsSettings();
    auto* radar = gui->viewModel<korvel::ecs::gui::RadarSensorSettingsModel>("RadarSensorSettingsModel");
    ASSERT_TRUE(ecs && radar);
    // The console's standard presets, as the platform installs them.
    auto* chart = m_app->GetSettings()->chartSettings();
    for (const char* name : {"Base", "Standard"}) {
        QDir().mkpath(chart->systemPresetsDirectory());
        QFile file(QDir(chart->systemPresetsDirectory()).filePath(QString(name) + ".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"version": 1, "display_mode": 1})");
    }
    chart->readChartObjectsPresets();
    ASSERT_TRUE(showSettingsPage("OperationalSettings"));

    ecs->setSetting(korvel::ecs::settings::EcsSettings::MOTION_MODE, 0, true);
    click(item("motionRM"));
    EXPECT_EQ(ecs->getSetting(korvel::ecs::settings::EcsSettings::MOTION_MODE).toInt(), 1);
    EXPECT_TRUE(item("motionRM")->property("checked").toBool());
    click(item("motionTM"));
    EXPECT_EQ(ecs->getSetting(korvel::ecs::settings::EcsSettings::MOTION_MODE).toInt(), 0);
    EXPECT_TRUE(item("motionTM")->property("checked").toBool());
    EXPECT_FALSE(item("motionRM")->property("checked").toBool());

    const bool layer = radar->isRadarLayerOn();
    click(item("radarLayer"));
    EXPECT_EQ(radar->isRadarLayerOn(), !layer);
    EXPECT_EQ(item("radarLayer")->property("checked").toBool(), !layer);
    click(item("radarLayer"));
    EXPECT_EQ(radar->isRadarLayerOn(), layer);

    // Every preset is offered; a click loads it and marks it.
    QObject* objects = m_gui->viewModel("ChartObjectsModel");
    ASSERT_TRUE(objects);
    QStringList presets;
    QString current;
    QMetaObject::invokeMethod(objects, "getPresetsList", Q_RETURN_ARG(QStringList, presets));
    QMetaObject::invokeMethod(objects, "getCurrentPreset", Q_RETURN_ARG(QString, current));
    ASSERT_GE(presets.size(), 2) << presets.join(",").toStdString();
    const QString other = presets.first() == current ? presets.at(1) : presets.first();
    QQuickItem* choice = item("preset_" + other);
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->property("checked").toBool());
    click(choice);
    QMetaObject::invokeMethod(objects, "getCurrentPreset", Q_RETURN_ARG(QString, current));
    EXPECT_EQ(current, other);
    EXPECT_TRUE(testsupport::waitFor([&] { return choice->property("checked").toBool(); }, kSystemPagesWaitMs));
}

// The water-level source's connection page is reached through the settings menu, by the
// operator's clicks, and from the posts page's own button.
TEST_F(SystemPagesWindowTest, TheWaterLevelConnectionIsReachedFromTheMenuAndThePostsPage)
{
    auto* menu = m_gui->viewModel<korvel::ecs::gui::SettingsModel>("SettingsModel");
    ASSERT_TRUE(menu);
    menu->goStart();
    ASSERT_TRUE(PageWindowTest::showPage("qrc:/common/qml/Settings", "SettingsWidget", {1000, 700}));
    // A tile of the menu the widget shows, by its caption.
    const auto tile = [&](const QString& name) -> QQuickItem* {
        QQuickItem* menuPage = item("settingsMenu");
        return menuPage ? testsupport::itemWithText(menuPage, name) : nullptr;
    };
    QQuickItem* system = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (system = tile("System")) != nullptr; }, kSystemPagesWaitMs));
    click(system);
    QQuickItem* water = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (water = tile("Water\nlevels")) != nullptr; }, kSystemPagesWaitMs));
    click(water);
    ASSERT_TRUE(testsupport::waitFor([&] { return item("waterpostsSettingsPage") != nullptr; }, kSystemPagesWaitMs));
    EXPECT_TRUE(item("waterpostsConnect"));

    // From the posts page of the bottom panel.
    menu->goStart();
    ASSERT_TRUE(PageWindowTest::showPage("qrc:/common/qml/Waterposts", "WaterpostWidget", {1000, 500}));
    QQuickItem* connection = item("waterpostsConnection");
    ASSERT_TRUE(connection);
    click(connection);
    ASSERT_TRUE(menu->getCurrentNode());
    EXPECT_EQ(menu->getCurrentNode()->source(), "qrc:/common/qml/Settings/TamrixSettingsPages/Waterposts.qml");
}
