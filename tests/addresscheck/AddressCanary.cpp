// Faults planted in code built as the module's libraries are (planted/), each reached as the
// module's code runs. The address checker must report each one: the CTest cases pass only on its
// report naming the planted function (CMakeLists.txt). A case that ends without one was run
// blind: flags dropped from the module's libraries, or a suppression that covers code of ours.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QThreadPool>
#include <QtWebEngine/QQuickWebEngineProfile>

#include <memory>

#include "addresscheck/planted/PlantedFaults.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::canary::PlantedFaults;

TEST(AddressCanary, OverrunInTimerSlot)
{
    PlantedFaults planted;
    planted.overrunInTimerSlot();
    EXPECT_TRUE(testsupport::waitFor([&] { return planted.reached(); }));
}

TEST(AddressCanary, OverflowInQueuedCall)
{
    PlantedFaults planted;
    planted.overflowInQueuedCall();
    EXPECT_TRUE(testsupport::waitFor([&] { return planted.reached(); }));
}

TEST(AddressCanary, ReadAfterFreeInQueuedCall)
{
    PlantedFaults planted;
    planted.readAfterFreeInQueuedCall();
    EXPECT_TRUE(testsupport::waitFor([&] { return planted.reached(); }));
}

// The declarative data that Qt makes for an object of ours is not left to Qt: lost with the
// object, it is reported by its own allocation, as the object is.
TEST(AddressCanary, LeakKnownToQml)
{
    QQmlEngine engine;
    korvel::ecs::canary::leakKnownToQml(engine);
}

// Reported at the program's end, as the only leak.
TEST(AddressCanary, LeakOnPool)
{
    auto task = korvel::ecs::canary::leakOnPool(*QThreadPool::globalInstance());
    EXPECT_TRUE(testsupport::waitFor([&] { return korvel::ecs::poolTaskDone(task); }));
}

// The web engine calls the interceptor (set the old way) on its I/O thread, a thread it started,
// for a page that asks for one address (nothing answers it: the interceptor runs before). The
// engine keeps blocks of its own past the end, which the suppressions leave to it; the planted
// block, made under the engine's frames, must still be the one leak reported.
TEST(AddressCanary, LeakOnEngineThread)
{
    korvel::ecs::canary::LeakingInterceptor interceptor;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QQuickWebEngineProfile::defaultProfile()->setRequestInterceptor(&interceptor);
    QT_WARNING_POP
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtWebEngine 1.10\nWebEngineView { width: 200; height: 200; "
                      "url: \"http://127.0.0.1:9/\" }",
                      QUrl("qrc:/tests/LeakOnEngineThread.qml"));
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return interceptor.requests() > 0; }));
    // The page goes first; the profile forgets the interceptor as it goes.
    view.reset();
}

}  // namespace
