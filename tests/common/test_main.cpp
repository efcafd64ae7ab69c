// Test main shared by every test program: a QGuiApplication (offscreen unless the test
// program asks for a real window) and a record of Qt warnings, so that QML tests can fail
// on any warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/AddressChecker.h"
#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "common/ThreadChecker.h"

namespace testsupport {
void recordQtWarning(const QString& text);
}

static void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        // Qt's animation timer says this when a render loop stops an animation driver that a
        // busy machine had not started yet; nothing of ours is wrong then.
        if (text == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running")) {
            fprintf(stderr, "Qt warning (harmless, not counted): %s\n", qPrintable(text));
            return;
        }
        testsupport::recordQtWarning(text);
        fprintf(stderr, "Qt warning: %s\n", qPrintable(text));
    }
}

namespace {

// Cases of one program share a process: each starts with no warning of the one before.
class FreshWarnings : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { testsupport::takeQtWarnings(); }
};

}  // namespace

// The checked builds leave pthread_create to the checkers' own interceptors.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// Threads started by anyone in the process: our code, Qt's (a QML engine's loader, a window's
// render thread, the D-Bus connection's), a library's.
std::atomic<unsigned> threadsStarted{0};

// A thread of the process: its id and its start (an id can be taken again once its thread ended).
std::string threadKey(const QString& task)
{
    QFile stat("/proc/self/task/" + task + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The start time is the 22nd field, the 20th after the name's closing parenthesis.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return task.toStdString() + ":" + (fields.size() > 19 ? fields.at(19).toStdString() : std::string());
}

// The threads alive now beside the calling one.
std::set<std::string> threadsAlive()
{
    std::set<std::string> keys;
    const QString self = QString::number(gettid());
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (task != self)
            keys.insert(threadKey(task));
    return keys;
}

// Threads of the process beside the calling one, by name, but those of `before`. Qt's X reader,
// which a window program's application starts, is left out: it only queues the X server's events
// for the GUI thread, and no code of ours runs on it.
std::vector<std::string> threadsBeside(const std::set<std::string>& before)
{
    std::vector<std::string> names;
    const QString self = QString::number(gettid());
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (task == self || before.count(threadKey(task)) || !comm.open(QIODevice::ReadOnly))
            continue;
        const std::string name = comm.readAll().trimmed().toStdString();
        if (name != "QXcbEventQueue")
            names.push_back(name);
    }
    return names;
}

// The thread checker's run takes the suites of the files that say ECS_STARTS_THREADS
// (cmake/ecs_test_groups.py reads the same line). A case that starts a thread in a file without
// it would be left out of that run, and fails the program here. The count sees a thread's start,
// not its use: a suite could run code on a thread started before it, in main, by a global
// environment or by an earlier suite of the process, and start none. So a suite with no marked
// file must begin with no thread beside the main one. CTest runs each suite (or a part of one)
// in a process of its own (ECS_TEST_GROUP set): there a thread from before fails the program; a
// run of several suites by hand only says which suites it could not judge.
class ThreadStarts : public ::testing::EmptyTestEventListener
{
public:
    // Made once the application is: the threads its platform started for it (the X reader, the
    // OpenGL driver's workers of its shared context) run none of our code and are left out; a
    // global environment's or a suite's come later and are not.
    ThreadStarts() : m_platform(threadsAlive()) {}
    // The cases that started a thread while their file does not say so.
    const std::vector<std::string>& unmarked() const { return m_unmarked; }
    // Suites with no marked file that began beside a thread from before, and whether an earlier
    // suite of the process ran (a run by hand).
    const std::vector<std::pair<std::string, bool>>& besideOlder() const { return m_besideOlder; }

private:
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        m_seen = threadsStarted.load();
        bool marked = false;
        for (int i = 0; i < suite.total_test_count() && !marked; ++i)
            marked = saysStartsThreads(suite.GetTestInfo(i)->file());
        const std::vector<std::string> beside = marked ? std::vector<std::string>{} : threadsBeside(m_platform);
        if (beside.empty())
            return;
        std::string names;
        for (const std::string& name : beside)
            names += (names.empty() ? "" : ", ") + name;
        m_besideOlder.emplace_back(std::string(suite.name()) + " (" + suite.GetTestInfo(0)->file() +
                                       ") began beside a thread from before (" + names + ")",
                                   m_suites > 0);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { ++m_suites; }
    // A case's count includes its suite's set-up and the case before's tear-down of the fixture.
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const unsigned now = threadsStarted.load();
        if (now != m_seen && !saysStartsThreads(test.file()))
            m_unmarked.push_back(std::string(test.test_suite_name()) + "." + test.name() + " (" + test.file() + ")");
        m_seen = now;
    }

    bool saysStartsThreads(const std::string& file)
    {
        auto found = m_marked.find(file);
        if (found == m_marked.end()) {
            QFile source(testsupport::sourceDir() + "/" + QString::fromStdString(file));
            static const QRegularExpression marker(QStringLiteral("^ECS_STARTS_THREADS;"),
                                                   QRegularExpression::MultilineOption);
            const bool marked =
                source.open(QIODevice::ReadOnly) && marker.match(QString::fromUtf8(source.readAll())).hasMatch();
            found = m_marked.emplace(file, marked).first;
        }
        return found->second;
    }

    const std::set<std::string> m_platform;
    unsigned m_seen = 0;
    std::map<std::string, bool> m_marked;
    std::vector<std::string> m_unmarked;
    std::vector<std::pair<std::string, bool>> m_besideOlder;
    int m_suites = 0;
};

}  // namespace

// The program's pthread_create comes before the C library's, for every caller in the process.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    threadsStarted.fetch_add(1);
    return create(thread, attributes, start, argument);
}
#endif

int main(int argc, char** argv)
{
    testsupport::prepareForThreadChecker(argv);
    testsupport::prepareForAddressChecker(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // No test reaches the machine's system bus (a test that needs one starts its private bus
    // before anything connects) or its sudo.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ecs-test/system_bus_socket");
    testsupport::pathFakes().write({QStringLiteral("sudo")});
    testsupport::pathFakes().putFirstOnPath();
    // Qt Quick Controls 1 (tree and table views) have a style of their own.
    qputenv("QT_QUICK_CONTROLS_1_STYLE", "Base");
    // The route print preview's web engine, as the demo host has it (tests run as root).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWarnings);
    if (auto* checkedChildren = testsupport::checkedChildrenReports())
        ::testing::UnitTest::GetInstance()->listeners().Append(checkedChildren);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    auto* threadStarts = new ThreadStarts;
    ::testing::UnitTest::GetInstance()->listeners().Append(threadStarts);
#endif
    const int result = RUN_ALL_TESTS();
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    for (const std::string& test : threadStarts->unmarked())
        fprintf(stderr,
                "%s started a thread, but its file does not say ECS_STARTS_THREADS; (tests/common/TestSupport.h): "
                "the thread checker's run leaves its suite out\n",
                test.c_str());
    const bool group = qEnvironmentVariableIsSet("ECS_TEST_GROUP");
    bool beside = false;
    for (const auto& [suite, afterAnother] : threadStarts->besideOlder()) {
        const bool fails = group || !afterAnother;
        fprintf(stderr,
                fails ? "%s, and its file does not say ECS_STARTS_THREADS; (tests/common/TestSupport.h): the thread "
                        "checker's run leaves it out, though its cases may run code on that thread\n"
                      : "%s: not judged in a run of several suites; CTest runs it alone\n",
                suite.c_str());
        beside = beside || fails;
    }
    if (!threadStarts->unmarked().empty() || beside)
        return 1;
#endif
    return result;
}
