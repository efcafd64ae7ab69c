// Real races across the hand-overs that Qt makes unseen: a member written by a QtConcurrent task
// and read on the GUI thread, once in a timer's slot and once in a call queued to the GUI
// thread; what a painted item draws written off the GUI thread; a connection's call made from
// two emitting threads. A race in a library loaded after a first report, which must name its
// frame. And races of code of ours that the web engine calls on its own thread, which the test
// programs' rule for the engine's races with itself must leave reported. The thread checker must
// report each (the CTest cases pass on its summary line). Every other planted access is made in
// planted/, a library built as the module's are: flags dropped from those libraries leave the
// races unseen, and the run red.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFuture>
#include <QObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineUrlRequestInterceptor>
#include <QtConcurrent>
#include <QtWebEngine/QQuickWebEngineProfile>

#include "ModuleLoader.h"
#include "common/TestSupport.h"
#include "core/utils/HandOver.h"
#include "threadcheck/planted/PlantedRaces.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::handedOver;
using korvel::ecs::PaintedInSync;
using korvel::ecs::postTo;
using korvel::ecs::WrittenForPaint;
using namespace korvel::ecs::racecanary;

// The task's start and end, and a call it posts, are told to the checker as our own code tells
// them (core/utils/HandOver.h), so that the planted race is all there is to report: not the
// test's stack, used again once the task has ended. The end has a key of its own, which the
// paint's hand-over cannot use to order the planted read.
void taskEnds(const Planted& planted)
{
    korvel::ecs::handOverRelease(&planted.written);
}

template<typename First> QFuture<void> writeOnPoolTask(Planted& planted, First first)
{
    return QtConcurrent::run(handedOver([&planted, first] {
        first();
        writeOnPool(planted);
        taskEnds(planted);
    }));
}

bool ended(const QFuture<void>& task, const Planted& planted)
{
    if (!testsupport::waitFor([&] { return task.isFinished(); }))
        return false;
    korvel::ecs::handOverAcquire(&planted.written);
    return true;
}

TEST(RaceCanary, PoolTaskAgainstTimerSlot)
{
    Planted planted;
    int seen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (planted.written.load(std::memory_order_relaxed))
            seen = readInTimerSlot(planted);
    });
    timer.start(1);
    QFuture<void> task = writeOnPoolTask(planted, [] {});
    EXPECT_TRUE(testsupport::waitFor([&] { return seen == 42; }));
    EXPECT_TRUE(ended(task, planted));
}

TEST(RaceCanary, PoolTaskAgainstQueuedCall)
{
    Planted planted;
    int seen = 0;
    QObject receiver;
    // The task posts the call, then writes: the post orders nothing after it. Until the write
    // shows, the call queues itself again.
    std::function<void()> readWhenWritten = [&] {
        if (planted.written.load(std::memory_order_relaxed))
            seen = readInQueuedCall(planted);
        else
            QMetaObject::invokeMethod(&receiver, readWhenWritten, Qt::QueuedConnection);
    };
    QFuture<void> task = writeOnPoolTask(planted, [&] { postTo(&receiver, readWhenWritten); });
    EXPECT_TRUE(testsupport::waitFor([&] { return seen == 42; }));
    EXPECT_TRUE(ended(task, planted));
}

// A writer of what a painted item draws, run on a pool thread, that says it writes for the
// paint: only the GUI thread waits during the scene graph's sync, so the checker is told nothing
// and the paint's read still races with it. The flag is raised after the writer's hand-over would
// have been told, so that a told one orders the read every time.
TEST(RaceCanary, PoolWriterAgainstPaint)
{
    Planted planted;
    int seen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!planted.written.load(std::memory_order_relaxed))
            return;
        const PaintedInSync painting(&planted);
        seen = readInPaint(planted);
    });
    timer.start(1);
    QFuture<void> task = QtConcurrent::run(handedOver([&planted] {
        {
            const WrittenForPaint written(&planted);
            writeForPaint(planted);
        }
        planted.written.store(true, std::memory_order_relaxed);
        taskEnds(planted);
    }));
    EXPECT_TRUE(testsupport::waitFor([&] { return seen == 42; }));
    EXPECT_TRUE(ended(task, planted));
}

// The wait for one task of the shared global pool orders that task's work only: another task
// that ended before it, on another of the pool's threads, still races with what the waiter reads.
// The awaited task holds its thread until the writer's task is gone, so the two never share one.
TEST(RaceCanary, OtherPoolTaskAgainstAwaitedTask)
{
    Planted planted;
    std::atomic<bool> mayEnd{false};
    QThreadPool& pool = *QThreadPool::globalInstance();
    auto awaited = korvel::ecs::runOnPool(pool, [&mayEnd] {
        while (!mayEnd.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
    });
    korvel::ecs::runOnPool(pool, [&planted] { writeOnPool(planted); });
    // The writer's task is deleted before its thread counts as idle.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return planted.written.load(std::memory_order_relaxed) && pool.activeThreadCount() == 1; }));
    mayEnd.store(true, std::memory_order_relaxed);
    EXPECT_TRUE(testsupport::waitFor([&] { return awaited.isFinished(); }));
    korvel::ecs::waitForPoolTask(awaited);
    EXPECT_EQ(readAfterOtherTask(planted), 42);
}

// A signal emitted from two threads, whose connection's call is handed over: only to the first
// thread, so that what it wrote before its first call still races with the second thread's call
// (which is told). Nothing but a relaxed flag lies between the two.
TEST(RaceCanary, FirstEmittingThreadAgainstSecond)
{
    Planted planted;
    int seen = 0;
    QObject emitter;
    const auto readOnceWritten = [&planted, &seen] {
        if (planted.written.load(std::memory_order_relaxed))
            seen = readInSecondCall(planted);
    };
    QObject::connect(&emitter, &QObject::objectNameChanged, &emitter, handedOver(readOnceWritten),
                     Qt::DirectConnection);
    std::thread first([&] {
        writeBeforeFirstCall(planted);
        emitter.setObjectName("first");
        planted.written.store(true, std::memory_order_relaxed);
    });
    std::thread second([&] {
        while (!planted.written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        emitter.setObjectName("second");
    });
    first.join();
    second.join();
    EXPECT_EQ(seen, 42);
    const QStringList told = testsupport::takeQtWarnings();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains("second thread")) << told.first().toStdString();
}

// A library loaded with dlopen once a first report is out, as the demo host loads the module
// once its mocked services have started threads. The checker's symbolizer reads the libraries
// mapped at its first report, so the loaded library's race names its frame only as the host maps
// the module beforehand.
TEST(RaceCanary, LoadedLibraryAfterAReport)
{
    host::ModuleLoader::mapBeforeTheCheckers(QStringLiteral(ECS_LOADED_RACE_PATH));
    // Two values: the checker reports one race per address.
    std::array<Planted, 2> planted;
    const auto raceOn = [](Planted& raced, const std::function<int(const Planted&)>& read) {
        std::thread writer([&raced] {
            writeBeforeFirstCall(raced);
            raced.written.store(true, std::memory_order_relaxed);
        });
        while (!raced.written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        const int seen = read(raced);
        writer.join();
        return seen;
    };
    EXPECT_EQ(raceOn(planted[0], readInSecondCall), 42);
    void* library = dlopen(ECS_LOADED_RACE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto readInLoadedLibrary = reinterpret_cast<int (*)(const int*)>(dlsym(library, "readInLoadedLibrary"));
    ASSERT_NE(readInLoadedLibrary, nullptr);
    EXPECT_EQ(raceOn(planted[1], [&](const Planted& raced) { return readInLoadedLibrary(&raced.value); }), 42);
    dlclose(library);
}

// A buffer of ours that the OpenGL driver copies on one thread and our code writes on another,
// with nothing between: a race of ours, though one of its accesses is the driver's.
TEST(RaceCanary, DriverUploadAgainstWriter)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    QOpenGLFunctions* gl = context.functions();
    Uploaded uploaded;
    std::thread writer([&uploaded] {
        while (!uploaded.done.load(std::memory_order_relaxed))
            std::this_thread::yield();
        writeAfterUpload(uploaded);
    });
    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof uploaded.values, uploaded.values.data(), GL_STATIC_DRAW);
    gl->glFinish();
    uploaded.done.store(true, std::memory_order_relaxed);
    writer.join();
    gl->glDeleteBuffers(1, &buffer);
    context.doneCurrent();
}

// A request interceptor set the old way, which the web engine calls on its I/O thread, a thread
// it started: the one kind of code of ours that would run on the engine's own threads.
class InterceptorOnEngineThread : public QWebEngineUrlRequestInterceptor
{
public:
    explicit InterceptorOnEngineThread(std::function<void()> onRequest) : m_onRequest(std::move(onRequest)) {}
    void interceptRequest(QWebEngineUrlRequestInfo&) override { m_onRequest(); }

private:
    std::function<void()> m_onRequest;
};

// A page that asks for one address over HTTP (nothing answers it: the interceptor runs before),
// with the profile's interceptor set for its life. Qt warns of the old setter.
class PageWithInterceptor
{
public:
    explicit PageWithInterceptor(std::function<void()> onRequest) : m_interceptor(std::move(onRequest))
    {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QQuickWebEngineProfile::defaultProfile()->setRequestInterceptor(&m_interceptor);
        QT_WARNING_POP
        QQmlComponent component(&m_engine);
        component.setData("import QtWebEngine 1.10\nWebEngineView { width: 200; height: 200; "
                          "url: \"http://127.0.0.1:9/\" }",
                          QUrl("qrc:/tests/PageWithInterceptor.qml"));
        m_view.reset(component.create());
        EXPECT_TRUE(m_view) << component.errorString().toStdString();
    }
    // The page goes first; the profile forgets the interceptor as it goes (the profile cannot be
    // given none).
    ~PageWithInterceptor() { m_view.reset(); }
    PageWithInterceptor(const PageWithInterceptor&) = delete;
    PageWithInterceptor& operator=(const PageWithInterceptor&) = delete;

private:
    InterceptorOnEngineThread m_interceptor;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_view;
};

// Written by code of ours on the engine's thread, read on the GUI thread.
TEST(RaceCanary, EngineThreadAgainstGuiThread)
{
    Planted planted;
    PageWithInterceptor page([&planted] { writeOnEngineThread(planted); });
    int seen = 0;
    EXPECT_TRUE(testsupport::waitFor([&] {
        if (planted.written.load(std::memory_order_relaxed))
            seen = readBesideEngine(planted);
        return seen == 42;
    }));
}

// Both threads count as the engine's (the interceptor's worker was started by the engine's
// thread), the memory is ours, and a frame of ours is on each access's stack.
TEST(RaceCanary, EngineThreadAgainstThreadItStarted)
{
    Planted planted;
    std::atomic<int> seen{0};
    PageWithInterceptor page([&] {
        if (seen.load(std::memory_order_relaxed) != 0)
            return;
        std::thread worker([&planted] { writeOnEngineThread(planted); });
        while (!planted.written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        seen.store(readOnEngineThread(planted), std::memory_order_relaxed);
        worker.join();
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return seen.load(std::memory_order_relaxed) == 42; }));
}

// A thread that code of ours starts on the engine's thread, ended and never joined: a leak of
// ours, which the rule for the engine's own unjoined thread must leave reported (at the end).
TEST(RaceCanary, ThreadLeftUnjoinedOnEngineThread)
{
    std::atomic<bool> started{false};
    std::atomic<long> ended{0};
    PageWithInterceptor page([&] {
        if (!started.exchange(true))
            startUnjoinedThread(ended);
    });
    EXPECT_TRUE(testsupport::waitFor([&] { return ended.load() != 0; }));
    EXPECT_TRUE(
        testsupport::pollFor([&] { return !QFileInfo::exists(QString("/proc/self/task/%1").arg(ended.load())); }));
}

}  // namespace
