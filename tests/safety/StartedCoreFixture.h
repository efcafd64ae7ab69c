#pragma once
// The safety window tests' start: a fresh core with its main window, once its scenes are ready,
// and no QML warning from there on.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"

namespace safety_test {

class StartedCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        m_env.initializeCore();
        QSignalSpy ready(m_env.app->GetGui(), &korvel::ecs::gui::GuiBase::scenesReady);
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        testsupport::takeQtWarnings();
    }
    void TearDown() override { EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), ""); }

    testsupport::HostEnv m_env;
};

}  // namespace safety_test
