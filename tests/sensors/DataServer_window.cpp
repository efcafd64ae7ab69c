// The data server as event filter of a real window: what counts as an operator action, and
// that the window's items still get every event.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "DataServerFixture.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using dataserver_test::ServerEnv;
using korvel::sensors::SensorType;
using testsupport::sensor;
using namespace std::chrono_literals;

namespace {

// An item that records what reaches it.
class RecordingItem : public QQuickItem
{
public:
    explicit RecordingItem(QQuickItem* parent) : QQuickItem(parent)
    {
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    int hovers = 0;
    int presses = 0;

protected:
    void hoverEnterEvent(QHoverEvent* event) override
    {
        ++hovers;
        event->accept();
    }
    void hoverMoveEvent(QHoverEvent* event) override
    {
        ++hovers;
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

}  // namespace

// On the main window: moves count, presses without a move do not, and the window's items get
// every event.
TEST(DataServerTest, MainWindowEventsReachTheItemsAndCountAsActions)
{
    ServerEnv env(ServerEnv::Bare);
    env.sensorManager->setConfigs({sensor("bnwas", SensorType::Bnwas)});
    QQuickWindow window;
    window.resize(200, 200);
    auto* item = new RecordingItem(window.contentItem());
    item->setSize(QSizeF(200, 200));
    window.installEventFilter(env.server.get());
    window.show();
    ASSERT_TRUE(testsupport::waitExposed(&window));
    const auto eves = [&] { return env.sensorManager->writes().size(); };

    env.advance(16s);
    QTest::mouseMove(&window, QPoint(50, 50));
    EXPECT_EQ(eves(), 1u);
    EXPECT_GT(item->hovers, 0);

    env.advance(16s);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(item->presses, 1);
    EXPECT_EQ(eves(), 1u);
    QTest::mouseMove(&window, QPoint(60, 60));
    EXPECT_EQ(eves(), 2u);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}
