// Hand-overs told to the thread checker: a call handed over orders what its one calling thread
// does with what came before it. A signal emitted from two threads has nothing between them that
// a hand-over could stand for, so a connection's call made from a second thread is not handed
// over (a race between the two stays the checker's to report, tests/threadcheck) and is told.
#include <gtest/gtest.h>

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <thread>

#include "common/TestSupport.h"
#include "core/utils/HandOver.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::handedOver;
using korvel::ecs::postTo;

// The call is made on the receiver's thread after what the poster wrote, the call's own making
// included: under the thread checker a report fails the case.
TEST(HandOverTest, ACallPostedFromAPoolTaskSeesWhatTheTaskWrote)
{
    QObject receiver;
    int written = 0;
    int seen = 0;
    QThreadPool pool;
    korvel::ecs::startOnPool(pool, [&] {
        written = 42;
        postTo(&receiver, [&] { seen = written; });
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return seen == 42; }));
    EXPECT_TRUE(korvel::ecs::waitForPool(pool, testsupport::scaled(5000)));
}

TEST(HandOverTest, ACallFromASecondEmittingThreadIsToldNotHandedOver)
{
    QObject emitter;
    std::atomic<int> calls{0};
    QObject::connect(&emitter, &QObject::objectNameChanged, &emitter, handedOver([&calls] { ++calls; }),
                     Qt::DirectConnection);
    testsupport::takeQtWarnings();
    emitter.setObjectName("first");
    emitter.setObjectName("first again");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList()) << "one thread: handed over";

    // Joined between the emissions: ordered, yet not by the hand-over.
    std::thread second([&emitter] { emitter.setObjectName("second"); });
    second.join();
    EXPECT_EQ(calls, 3) << "the call is still made";
    const QStringList told = testsupport::takeQtWarnings();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains("second thread")) << told.first().toStdString();

    std::thread again([&emitter] { emitter.setObjectName("second again"); });
    again.join();
    emitter.setObjectName("first once more");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList()) << "told once";
}

}  // namespace
