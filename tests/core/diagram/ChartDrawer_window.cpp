// The diagram in a real window, where Qt Quick paints it on its render thread.
#include <gtest/gtest.h>

#include <atomic>

#include <QQuickWindow>
#include <QThread>

#include "common/TestSupport.h"
#include "core/diagram/ChartDrawer.h"

ECS_STARTS_THREADS;

namespace {

// The page hides its ruler and reads the controller in its handler of the paint's signal: the
// handler, script or slot, runs on the GUI thread, never inside the render thread's sync.
TEST(ChartDrawerWindow, ThePaintSignalReachesItsHandlersOnTheGuiThread)
{
    testsupport::takeQtWarnings();
    QQuickWindow window;
    window.resize(200, 100);
    ChartDrawer drawer(window.contentItem());
    drawer.setSize(QSizeF(200, 100));
    drawer.setIntervalX(0, 10);
    drawer.setIntervalY(0, 10);
    drawer.setPointList({{ChartPoint(1, 1, true, Qt::red, Qt::red), ChartPoint(9, 9, true, Qt::red, Qt::red)}});

    // Written where each signal is emitted, read here.
    std::atomic<QThread*> syncedOn{nullptr};
    std::atomic<QThread*> signalledOn{nullptr};
    std::atomic<int> emitted{0};
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QObject::connect(
        &drawer, &ChartDrawer::dataChanged, &drawer,
        [&] {
            signalledOn = QThread::currentThread();
            ++emitted;
        },
        Qt::DirectConnection);

    window.show();
    ASSERT_TRUE(testsupport::waitExposed(&window));
    ASSERT_TRUE(testsupport::waitFor([&] { return emitted > 0; }));
    ASSERT_NE(syncedOn.load(), QThread::currentThread()) << "the window must paint on a render thread of its own";
    EXPECT_EQ(signalledOn.load(), QThread::currentThread());

    // A redraw for new data emitted again, on the same thread.
    const int before = emitted;
    drawer.setPointList({{ChartPoint(1, 9, true, Qt::red, Qt::red), ChartPoint(9, 1, true, Qt::red, Qt::red)}});
    drawer.redraw();
    ASSERT_TRUE(testsupport::waitFor([&] { return emitted > before; }));
    EXPECT_EQ(signalledOn.load(), QThread::currentThread());
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

}  // namespace
