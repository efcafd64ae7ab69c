#pragma once
// An initialised core whose GUI root holds a small window with the two chart scene items
// "main" and "overview", chart display settings of their own over a temporary configuration
// directory, and a shared-data directory with an empty "presets/" folder.
#include <memory>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "FakeApplicationSettings.h"
#include "SceneFBO.h"
#include "SettingsFixture.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "settings/ChartSettings.h"

namespace settingstest {

using testsupport::drainEvents;
using testsupport::releaseCore;

// The core with its GUI root, no window.
class CoreFixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        releaseCore();
        m_app = korvel::ecs::App::GetInstance();
        m_app->Initialize(korvel::ecs::App::Zintra_VARUVO, m_paths.getApplicationPaths());
        // Without the chart engine's QML types the core's main window does not load.
        testsupport::takeQtWarnings();
        ASSERT_NE(m_app->GetGui(), nullptr);
        ASSERT_NE(m_app->GetSettings(), nullptr);
    }
    void TearDown() override
    {
        releaseCore();
        SettingsFixture::TearDown();
    }

    sim::FakeApplicationSettings m_paths;
    korvel::ecs::App* m_app = nullptr;
};

class ChartScenesFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_shared.isValid());
        ASSERT_TRUE(QDir(m_shared.path()).mkdir("presets"));
        QQmlApplicationEngine* engine = m_app->getEngine();
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(engine->rootObjects().isEmpty()) << "the core opened a window of its own";
        // The engine's item under a module name of this fixture's own: were the engine's module
        // registered, every later core of the process would load its whole main window.
        static const int sceneType = qmlRegisterType<sim::SceneFBO>("ChartSettingsScenes", 1, 0, "SceneFBO");
        Q_UNUSED(sceneType);
        engine->loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            import ChartSettingsScenes 1.0
            Window {
                width: 200; height: 100
                SceneFBO { objectName: "main"; width: 100; height: 100 }
                SceneFBO { objectName: "overview"; x: 100; width: 100; height: 100 }
            }
        )");
        ASSERT_EQ(engine->rootObjects().size(), 1);
        QObject* window = engine->rootObjects().first();
        m_mainItem = window->findChild<sim::SceneFBO*>("main");
        m_overviewItem = window->findChild<sim::SceneFBO*>("overview");
        ASSERT_NE(m_mainItem, nullptr);
        ASSERT_NE(m_overviewItem, nullptr);
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
        m_chart = std::make_unique<korvel::ecs::settings::ChartSettings>(dir(), m_shared.path());
        m_logger->clear();
    }
    void TearDown() override
    {
        m_chart.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
        CoreFixture::TearDown();
    }

    sim::FakeSDKScene& main() const { return *m_mainItem->fakeScene(); }
    sim::FakeSDKScene& overview() const { return *m_overviewItem->fakeScene(); }
    QString systemPresets() const { return m_shared.path() + "/presets/"; }
    QString userPresets() const { return dir() + "presets/"; }

    // Both scenes get the trees of the engine fixture.
    void loadFixtureTrees() const
    {
        const QString fixture = testsupport::sourceDir() + "/platform/engine/fixtures/display-groups.json";
        QString error;
        ASSERT_TRUE(main().loadDisplayGroupsTrees(fixture, &error)) << error.toStdString();
        ASSERT_TRUE(overview().loadDisplayGroupsTrees(fixture, &error)) << error.toStdString();
    }

    QTemporaryDir m_shared;
    sim::SceneFBO* m_mainItem = nullptr;
    sim::SceneFBO* m_overviewItem = nullptr;
    std::unique_ptr<korvel::ecs::settings::ChartSettings> m_chart;
};

}  // namespace settingstest
