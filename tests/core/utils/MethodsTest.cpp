/*
 * Exercises the functions that fetch chart settings and scenes through the App singleton, both
 * with and without an initialised core. A case either calls them on a released core or first
 * initialises App with the fake settings' paths, which also opens the main window. The fake logger
 * installed by the fixture collects what the core logs, and the cases judge success by values and
 * failure by exact error lines. Cases that initialise clear the log afterwards, so their counts
 * cover only the calls under test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QSignalSpy>

#include "FakeApplicationSettings.h"
#include "FakeLogger.h"
#include "SceneFBO.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/Log.h"
#include "core/utils/Methods.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

using korvel::ecs::App;
using korvel::ecs::settings::ChartSettings;

namespace {

class MethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::releaseCore();
        // The core's main window needs the chart engine's QML types.
        sim::registerEngineQmlTypes();
        korvel::logger::LOG::setLogger(m_logger);
    }
    void TearDown() override
    {
        // The core goes first and the logger second, so lines logged while the core shuts down
        // still reach the fake logger.
        testsupport::releaseCore();
        korvel::logger::LOG::setLogger({});
    }

    // The log lines of severity 4 that end in "<function>()  <message>".
    int errors(const std::string& function, const std::string& message) const
    {
        // For getScene and "gui is nullptr" the tail is " getScene()  gui is nullptr". The leading
        // blank keeps a longer function name that merely ends in the same letters from matching.
        const std::string tail = " " + function + "()  " + message;
        int n = 0;
        // The size test must precede compare: for a line shorter than the tail the unsigned
        // subtraction would wrap round and compare would throw.
        for (const auto& line : m_logger->lines())
            n += line.severity == korvel::logger::Error && line.text.size() >= tail.size() &&
                 line.text.compare(line.text.size() - tail.size(), tail.size(), tail) == 0;
        return n;
    }

    int errorsAndWarnings() const
    {
        int n = 0;
        for (const auto& line : m_logger->lines())
            n += line.severity >= korvel::logger::Warning;
        return n;
    }

    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
    sim::FakeApplicationSettings m_paths;
};

TEST_F(MethodsTest, MissingComponentsAreLoggedWithTheExtraBlank)
{
    // A core that is not initialised has neither settings nor GUI.
    EXPECT_FALSE(getChartSetting(ChartSettings::SHALLOW_CONTOUR).isValid());
    setChartSetting(ChartSettings::FIX_CHART_SCALE, 5000);
    EXPECT_EQ(getScene("main"), nullptr);
    EXPECT_EQ(getSDKScene("main"), nullptr);
    EXPECT_EQ(errors("getChartSetting", "setting is nullptr"), 1);
    EXPECT_EQ(errors("setChartSetting", "setting is nullptr"), 1);
    EXPECT_EQ(errors("getScene", "gui is nullptr"), 1);
    EXPECT_EQ(errors("getSDKScene", "gui is nullptr"), 1);
    // Four failing calls give four lines in total, so none of them logs anything further at any
    // severity.
    EXPECT_EQ(m_logger->count(), 4u);
}

TEST_F(MethodsTest, ChartSettingReadAndStoredWithSaving)
{
    App* app = App::GetInstance();
    app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
    ChartSettings* chart = app->GetSettings()->chartSettings();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->loadSettings());
    m_logger->clear();

    // The spy is connected before the store, so a count of 1 means exactly one signal for one
    // changed setting.
    QSignalSpy changed(chart, &ChartSettings::settingChanged);
    // The first key of the enum (value 0) is handled like any other.
    setChartSetting(ChartSettings::SHALLOW_CONTOUR, 7.5);
    EXPECT_EQ(getChartSetting(ChartSettings::SHALLOW_CONTOUR).toDouble(), 7.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<ChartSettings::E_ChartSettings>(), ChartSettings::SHALLOW_CONTOUR);

    // No save call and no wait stands between the store and this read, so setChartSetting itself
    // has to bring the value to the file.
    const QString file =
        QString::fromStdString(m_paths.getApplicationPaths().configRoot) + "/application-ecs/current_config/chart.json";
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(saved.readAll()).object().value("SHALLOW_CONTOUR").toDouble(), 7.5);
    EXPECT_EQ(errorsAndWarnings(), 0);
}

TEST_F(MethodsTest, ScenesOfTheMainWindow)
{
    App* app = App::GetInstance();
    app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
    QQmlApplicationEngine* engine = app->getEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(engine->rootObjects().isEmpty()) << "the main window did not open";
    m_logger->clear();

    IScene* main = getScene("main");
    ASSERT_NE(main, nullptr);
    auto* mainItem = dynamic_cast<sim::SceneFBO*>(main);
    ASSERT_NE(mainItem, nullptr);
    EXPECT_EQ(mainItem->objectName(), "main");
    EXPECT_EQ(getSDKScene("main"), main->sdkScene());
    EXPECT_NE(getSDKScene("overview"), nullptr);
    EXPECT_NE(getSDKScene("overview"), main->sdkScene());
    EXPECT_EQ(errorsAndWarnings(), 0);

    EXPECT_EQ(getSDKScene("radar"), nullptr);
    EXPECT_EQ(errors("getSDKScene", "scene is nullptr"), 1);
    mainItem->setSdkSceneAbsent(true);
    EXPECT_EQ(getSDKScene("main"), nullptr);
    EXPECT_EQ(errors("getSDKScene", "sdkScene is nullptr"), 1);

    // Without the main window there is no scene to find.
    delete engine->rootObjects().first();
    // The GUI still exists here, so the error names the scene, not the gui as on a released core.
    // The single count also shows that the failed getSDKScene("radar") above logged nothing under
    // getScene's name.
    EXPECT_EQ(getScene("main"), nullptr);
    EXPECT_EQ(errors("getScene", "scene is nullptr"), 1);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace
