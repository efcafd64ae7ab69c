// The scene item as QML and the GUI root see it, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "SceneFBO.h"
#include "common/TestSupport.h"

// Loads a small QML document and drives the item in it from three sides: C++ setters, QML
// properties and handlers, and the IScene interface. The fixture builds a new root for each test
// and owns only that; its other two pointers lead to one child of it. The handlers write counters
// on the root, so a test can read back whether a C++ call reached QML.
ECS_STARTS_THREADS;

using sim::SceneFBO;

namespace {

const char* const kQml = R"(
import QtQuick 2.15
import SDKQMLGL 1.0
Item {
    property int centreChanges: 0
    property int scaleChanges: 0
    property real lastFrameMs: -1
    width: 200; height: 100
    SceneFBO {
        objectName: "overview"
        anchors.fill: parent
        chartScale: 20000
        onCenterChanged: centreChanges++
        onChartScaleChanged: scaleChanges++
        onFrameRendered: function(ms) { lastFrameMs = ms }
    }
}
)";

class SceneFBOQml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        sim::registerEngineQmlTypes();  // the host and a test may both register
        // The result is dropped on purpose: TearDown should judge only the warnings that come
        // after this point.
        testsupport::takeQtWarnings();
        QQmlComponent component(&m_engine);
        component.setData(kQml, QUrl("qrc:/test/SceneFBOTest.qml"));
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(m_root) << component.errorString().toStdString();
        m_item = m_root->findChild<SceneFBO*>("overview");
        ASSERT_TRUE(m_item);
        // A cross-cast from plain QObject, resolved at run time, so it yields null if the item's
        // class stops deriving from IScene.
        m_scene = dynamic_cast<IScene*>(static_cast<QObject*>(m_item));
        ASSERT_TRUE(m_scene);
    }

    void TearDown() override
    {
        // Destroyed before the check, so warnings raised during destruction count too. m_item and
        // m_scene dangle from here on.
        m_root.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    // An unknown property name gives an invalid QVariant and so 0; a misspelt name looks like "no
    // changes".
    int qmlCount(const char* name) const { return m_root->property(name).toInt(); }

    // Declared before m_root, so it is destroyed after the items it created.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickItem> m_root;
    SceneFBO* m_item = nullptr;
    IScene* m_scene = nullptr;
};

}  // namespace

TEST_F(SceneFBOQml, HandsOutItsSceneUnlessSwitchedAbsent)
{
    EXPECT_EQ(m_scene->sdkScene(), m_item->fakeScene());
    m_item->setSdkSceneAbsent(true);
    EXPECT_EQ(m_scene->sdkScene(), nullptr);
    m_item->setSdkSceneAbsent(false);
    EXPECT_NE(m_scene->sdkScene(), nullptr);
}

TEST_F(SceneFBOQml, QmlSeesEachRealChangeOfCentreAndScale)
{
    EXPECT_DOUBLE_EQ(m_item->chartScale(), 20000.0);
    // The initial binding to 20000 may already have raised the signal, so later counts are
    // relative to this.
    const int scaleChangesAtStart = qmlCount("scaleChanges");

    EXPECT_TRUE(m_item->setCenter(50.1, 7.6));
    // True means the centre is valid, not that it moved.
    EXPECT_TRUE(m_item->setCenter(50.1, 7.6));  // unchanged: no signal
    EXPECT_EQ(qmlCount("centreChanges"), 1);
    EXPECT_DOUBLE_EQ(m_root->findChild<QObject*>("overview")->property("centerLatitude").toDouble(), 50.1);

    m_item->setProperty("chartScale", 12000.0);
    m_item->setChartScale(12000.0);
    EXPECT_EQ(qmlCount("scaleChanges"), scaleChangesAtStart + 1);
    EXPECT_DOUBLE_EQ(m_item->chartScale(), 12000.0);
}

TEST_F(SceneFBOQml, IgnoresCentresAndScalesThatCannotBe)
{
    ASSERT_TRUE(m_item->setCenter(10.0, 20.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double lat, lon;
    } badCentres[] = {{90.5, 0.0}, {-91.0, 0.0}, {nan, 0.0}, {0.0, nan}, {0.0, inf}};
    for (const auto& c : badCentres)
        EXPECT_FALSE(m_item->setCenter(c.lat, c.lon));
    EXPECT_DOUBLE_EQ(m_item->centerLatitude(), 10.0);
    EXPECT_DOUBLE_EQ(m_item->centerLongitude(), 20.0);

    const int before = qmlCount("scaleChanges");
    for (double bad : {0.0, -5000.0, nan, inf})
        m_item->setChartScale(bad);
    EXPECT_DOUBLE_EQ(m_item->chartScale(), 20000.0);
    EXPECT_EQ(qmlCount("scaleChanges"), before);
    // The one change is the valid centre set at the start; no rejected one added to it.
    EXPECT_EQ(qmlCount("centreChanges"), 1);
}

TEST_F(SceneFBOQml, BringsLongitudeIntoRangeAndAcceptsThePoles)
{
    // Longitudes wrap by whole turns: 190 - 360 = -170 and -190 + 360 = 170, while -179.5 is
    // already in range and stays.
    const struct
    {
        double lat, lon, expectedLon;
    } cases[] = {{90.0, 190.0, -170.0}, {-90.0, -190.0, 170.0}, {0.0, 360.0, 0.0}, {45.0, -179.5, -179.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lon);
        ASSERT_TRUE(m_item->setCenter(c.lat, c.lon));
        EXPECT_DOUBLE_EQ(m_item->centerLatitude(), c.lat);
        EXPECT_NEAR(m_item->centerLongitude(), c.expectedLon, 1e-12);
    }
}

TEST_F(SceneFBOQml, CountsRenderHooksAndReportsFrameTimes)
{
    QSignalSpy frames(m_item, &SceneFBO::frameRendered);
    m_scene->onBeforeRendering();
    m_scene->onBeforeRendering();
    m_scene->onAfterRendering();
    // Never created, so it serves only as an address to compare.
    QOpenGLContext context;
    m_scene->setOpenGLContext(&context);
    EXPECT_EQ(m_item->beforeRenderingCalls(), 2);
    EXPECT_EQ(m_item->afterRenderingCalls(), 1);
    EXPECT_EQ(m_item->openGLContextCalls(), 1);
    EXPECT_EQ(m_item->openGLContext(), &context);

    // One emission must reach both the spy and the QML handler, with the same value.
    m_item->setFrameTimeForTest(2600.0);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_DOUBLE_EQ(frames.at(0).at(0).toDouble(), 2600.0);
    EXPECT_DOUBLE_EQ(m_root->property("lastFrameMs").toDouble(), 2600.0);
    EXPECT_EQ(m_item->framesRendered(), 0);  // nothing drawn without a window
}
