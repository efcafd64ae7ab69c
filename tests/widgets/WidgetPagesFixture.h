#pragma once
// The navigation and wind pages on a started core: the stub main window's surroundings and the
// core's own models as their context objects.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "SceneFBO.h"
#include "common/ControlStub.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "plugin/Gui.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/WindQmlModel.h"

namespace widgetpages_test {

struct WidgetPagesTest : ::testing::Test
{
    testsupport::HostEnv env;
    std::unique_ptr<QQmlEngine> engine;
    QQuickItem* stub = nullptr;
    korvel::ecs::gui::NavigationWidgetModel* navigation = nullptr;
    korvel::ecs::gui::WindQmlModel* wind = nullptr;

    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.sensorManager->setConfigs({testsupport::sensor("gps1", korvel::sensors::SensorType::Position)});
        env.initializeCore();
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_NE(gui, nullptr);
        navigation = gui->navigationWidgetModel();
        wind = gui->viewModel<korvel::ecs::gui::WindQmlModel>("windModel");
        ASSERT_NE(navigation, nullptr);
        ASSERT_NE(wind, nullptr);
        testsupport::takeQtWarnings();
        engine = std::make_unique<QQmlEngine>();
        QQmlContext* core = env.app->getEngine()->rootContext();
        QString error;
        stub =
            qobject_cast<QQuickItem*>(testsupport::installControlStub(*engine, core, testsupport::sourceDir(), &error));
        ASSERT_NE(stub, nullptr) << error.toStdString();
        for (const char* name : {"NavigationWidgetModel", "OwnShip", "windModel", "EchoSounderDiagramModel"})
            engine->rootContext()->setContextProperty(name, core->contextProperty(name));
    }
    void TearDown() override { engine.reset(); }

    // The document at `url`, sized and placed in the stub window; null on errors.
    QQuickItem* load(const QString& url, qreal width, qreal height)
    {
        QQmlComponent component(engine.get(), QUrl(url));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setParent(stub);
        item->setParentItem(stub);
        item->setSize({width, height});
        return item;
    }
    // The document at `url` loaded as `load` does, in `window` sized `windowSize`, shown and
    // exposed; null on errors.
    QQuickItem* loadShown(QQuickWindow& window, const QSize& windowSize, const QString& url, qreal width, qreal height)
    {
        window.resize(windowSize);
        stub->setParentItem(window.contentItem());
        QQuickItem* item = load(url, width, height);
        if (!item)
            return nullptr;
        window.show();
        const bool exposed = testsupport::waitExposed(&window);
        EXPECT_TRUE(exposed) << url.toStdString();
        return exposed ? item : nullptr;
    }
    // The navigation widget at 320 × 420 in an 800 × 600 window, as `loadShown` shows it.
    QQuickItem* showNavigationWidget(QQuickWindow& window)
    {
        return loadShown(window, {800, 600}, "qrc:/common/qml/NavigationWidget/NavigationWidget.qml", 320, 420);
    }
    static QQuickItem* find(QQuickItem* root, const QString& name)
    {
        const auto found = testsupport::quickItems(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }
};

}  // namespace widgetpages_test
