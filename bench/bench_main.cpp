#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QThreadPool>

#include <unistd.h>

#include "BenchSetup.h"
#include "SceneFBO.h"
#include "common/CoreReset.h"

namespace {

// Hands every report on and then clears what the benchmark left in the process: each benchmark
// starts from the state a run of it alone starts from, so that the figures of a whole run are
// those of each benchmark.
class CleanStateReporter : public benchmark::BenchmarkReporter
{
public:
    explicit CleanStateReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : m_inner(std::move(inner)) {}

    bool ReportContext(const Context& context) override { return m_inner->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_inner->ReportRuns(runs);
        cleanUp();
    }
    void Finalize() override { m_inner->Finalize(); }

private:
    static void cleanUp()
    {
        // A core a benchmark kept, its windows and their deferred deletions; then the work queued
        // on the global pool.
        testsupport::releaseCore();
        QThreadPool::globalInstance()->waitForDone();
        testsupport::drainEvents();
    }

    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
};

std::unique_ptr<benchmark::BenchmarkReporter> displayReporter(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--benchmark_format=json") == 0)
            return std::make_unique<benchmark::JSONReporter>();
    }
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                                              : benchmark::ConsoleReporter::OO_Tabular);
}

}  // namespace

int main(int argc, char** argv)
{
    // On an X server (xvfb-run) the console's own platform, whose screen the VDR screenshot grabs;
    // without one, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QGuiApplication app(argc, argv);
    // The host registers the engine's QML types before it loads the module, and a QML type stays
    // registered for the process: registered here, every benchmark's main window is the host's,
    // whichever benchmark ran before it.
    sim::registerEngineQmlTypes();
    CleanStateReporter reporter(displayReporter(argc, argv));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    startNetworkBusFirst();
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    ::benchmark::Shutdown();
    return 0;
}
