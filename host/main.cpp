// ecs-host: the demo host. Loads the application module, offers it the in-process platform
// services and the chart engine stand-in, and runs until the window closes, Ctrl-C, or
// --exit-after.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include "ChartData.h"
#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "ModuleLoader.h"
#include "Platform.h"
#include "SceneFBO.h"
#include "SystemRoot.h"
#include "korvel/logger/ILogger.h"
#include "nmea/NmeaDecoder.h"
#include "nmea/NmeaFeeder.h"

namespace {

// Prints the module's log lines at or above a severity to standard error.
class ConsoleLogger : public korvel::logger::BaseLogger
{
public:
    explicit ConsoleLogger(int threshold) : m_threshold(threshold) {}
    void log(korvel::logger::LogSeverity severity, const std::string& text) override
    {
        static const char* const prefixes[] = {"T: ", "D: ", "I: ", "W: ", "E: ", "F: ", "A: "};
        const int index = severity < 0 || severity > 6 ? 6 : static_cast<int>(severity);
        std::shared_ptr<ILogger> child;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            child = m_child.lock();
            if (index >= m_threshold)
                std::fprintf(stderr, "%s%s\n", prefixes[index], text.c_str());
        }
        if (child)
            child->log(severity, text);
    }

private:
    const int m_threshold;
};

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl-C and SIGTERM end the event loop, so the module is shut down in order.
void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The module's main window: the visible top-level Qt Quick window named "EcsWindow", else the
// first visible one.
QQuickWindow* mainWindow()
{
    QQuickWindow* first = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible())
            continue;
        if (quick->objectName() == QLatin1String("EcsWindow"))
            return quick;
        if (!first)
            first = quick;
    }
    return first;
}

bool saveScreenshot(const QString& file)
{
    QQuickWindow* window = mainWindow();
    if (!window) {
        std::fprintf(stderr, "ecs-host: no main window to take a screenshot of\n");
        return false;
    }
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(file, "PNG")) {
        std::fprintf(stderr, "ecs-host: cannot write the screenshot %s\n", qPrintable(file));
        return false;
    }
    std::fprintf(stderr, "ecs-host: screenshot of the main window in %s\n", qPrintable(file));
    return true;
}

// On a first start the module has no stored chart position and its scenes open at 0°N 0°E;
// the demo host then turns them to the middle of the installed charts, as an installer would.
void lookAtInstalledCharts()
{
    const auto store = sim::ChartStore::shared();
    if (!store || store->cellsByScale().empty())
        return;
    double south = 90, west = 180, north = -90, east = -180;
    for (const auto& cell : store->cellsByScale()) {
        south = std::min(south, cell->south);
        west = std::min(west, cell->west);
        north = std::max(north, cell->north);
        east = std::max(east, cell->east);
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        for (auto* scene : window->findChildren<sim::SceneFBO*>()) {
            if (scene->centerLatitude() == 0.0 && scene->centerLongitude() == 0.0)
                scene->setCenter((south + north) / 2, (west + east) / 2);
        }
    }
}

QString defaultModulePath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return QDir(dir + "/../src/plugin").absoluteFilePath("libapplication-ecs.so");
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("ecs-host");
    QCoreApplication::setApplicationVersion("0.0.0");
    QGuiApplication::setApplicationDisplayName("application-ecs");
    app.setProperty("supportedLanguages", QStringList{"en", "ru"});

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Demo host of the bridge chart application module. Loads the module, offers it the "
        "in-process platform services and the chart engine stand-in, and runs until the main "
        "window is closed, Ctrl-C, or --exit-after.");
    parser.addHelpOption();
    const QCommandLineOption moduleOption(
        "module", "The module to load (default: the build tree's libapplication-ecs.so).", "PATH",
        defaultModulePath());
    const QCommandLineOption configOption(
        "config",
        "Root under which the eight application paths are made (configuration in DIR/config, "
        "shared data in DIR/shared, data in DIR/data, ...). Default: ~/.ecs-host.",
        "DIR", QDir::homePath() + "/.ecs-host");
    const QCommandLineOption dataOption("data", "Data directory (default: the one under --config).",
                                        "DIR");
    const QCommandLineOption exitOption(
        "exit-after", "Quit cleanly after SECONDS (the module is shut down, exit code 0).",
        "SECONDS");
    const QCommandLineOption screenshotOption(
        "screenshot", "With --exit-after: write a PNG of the main window to FILE just before quitting.",
        "FILE");
    const QCommandLineOption nmeaOption(
        "nmea",
        "Play an NMEA 0183 log (\"-\" for standard input) as sensor events. Default: the "
        "repository's demo voyage, when it is there.",
        "FILE", QStringLiteral(ECS_DEFAULT_NMEA));
    const QCommandLineOption noNmeaOption("no-nmea", "Play no NMEA log.");
    const QCommandLineOption speedOption("speed", "Play the NMEA log FACTOR times its own pace.",
                                         "FACTOR", "1");
    const QCommandLineOption logOption(
        "log-level", "Print module log lines from this severity on (0 trace ... 5 fatal).", "N",
        "2");
    parser.addOptions({moduleOption, configOption, dataOption, exitOption, screenshotOption,
                       nmeaOption, noNmeaOption, speedOption, logOption});
    parser.process(app);

    const QString root = QDir(parser.value(configOption)).absolutePath();
    if (!QDir().mkpath(root)) {
        std::fprintf(stderr, "ecs-host: cannot create %s\n", qPrintable(root));
        return 1;
    }
    const QString systemRoot = host::setUpSystemRoot(root);
    if (systemRoot.isEmpty()) {
        std::fprintf(stderr, "ecs-host: cannot lay out the system root\n");
        return 1;
    }
    bool ok = false;
    const int logLevel = parser.value(logOption).toInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "ecs-host: --log-level needs a number\n");
        return 1;
    }

    int status = 0;
    {
        sim::registerEngineQmlTypes();
        auto platform = std::make_unique<sim::Platform>(root);
        auto logger = std::make_shared<ConsoleLogger>(logLevel);
        platform->add(korvel::ids::kLogger, logger);
        platform->add(korvel::ids::kSdkWrapper, std::make_shared<sim::FakeSdkWrapper>());
        auto sensorManager = std::make_shared<sim::FakeSensorManager>();
        sensorManager->setConfigs(sim::nmeaSensorConfigs());
        platform->add(korvel::ids::kSensorManager, sensorManager);
        // As on the real bus, what is published reaches every subscriber, the module included.
        platform->dispatcher()->setLoopBack(true);
        if (parser.isSet(dataOption)) {
            auto settings = platform->applicationSettings();
            auto paths = settings->getApplicationPaths();
            const QString data = QDir(parser.value(dataOption)).absolutePath();
            QDir().mkpath(data);
            paths.dataDir = data.toStdString();
            settings->setApplicationPaths(paths);
        }

        host::ModuleLoader module(parser.value(moduleOption));
        QString error;
        if (!module.load(&error)) {
            std::fprintf(stderr, "ecs-host: cannot load the module: %s\n", qPrintable(error));
            return 1;
        }
        InterfaceInfo info;
        module.getInterfaceInfo(info);
        quitOnSignals(app);
        std::fprintf(stderr, "ecs-host: %s %s (%s), priority %d; paths under %s, system paths under %s\n",
                     info.name.c_str(), info.version.c_str(), info.description.c_str(),
                     module.getInterfacePriority(), qPrintable(root), qPrintable(systemRoot));
        if (!module.start(platform->interfaceManager(), platform->interfaceNames())) {
            std::fprintf(stderr, "ecs-host: the module gave no interface\n");
            status = 1;
        } else {
            lookAtInstalledCharts();
            std::unique_ptr<sim::NmeaFeeder> feeder;
            const QString nmea = parser.isSet(noNmeaOption) ? QString() : parser.value(nmeaOption);
            // The demo voyage is optional; a log named on the command line is not.
            if (!nmea.isEmpty() && (parser.isSet(nmeaOption) || QFileInfo::exists(nmea))) {
                feeder = std::make_unique<sim::NmeaFeeder>(
                    std::weak_ptr<korvel::event_dispatch::IEventDispatcher>(platform->dispatcher()));
                feeder->setLogger(logger);
                const double speed = parser.value(speedOption).toDouble(&ok);
                if (!ok || !feeder->start(nmea, speed)) {
                    std::fprintf(stderr, "ecs-host: cannot play %s at speed %s\n",
                                 qPrintable(nmea),
                                 qPrintable(parser.value(speedOption)));
                    status = 1;
                }
            }
            if (parser.isSet(exitOption)) {
                const double seconds = parser.value(exitOption).toDouble(&ok);
                if (!ok || seconds < 0) {
                    std::fprintf(stderr, "ecs-host: --exit-after needs a number of seconds\n");
                    status = 1;
                } else {
                    const QString shot = parser.isSet(screenshotOption)
                                             ? QFileInfo(parser.value(screenshotOption)).absoluteFilePath()
                                             : QString();
                    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&app, shot] {
                        if (!shot.isEmpty())
                            saveScreenshot(shot);
                        app.quit();
                    });
                }
            }
            if (status == 0)
                status = app.exec();
            if (feeder)
                feeder->stop();
        }
        module.stop();
        // The services go before the library: the dispatcher's handler reference was made
        // by the module's code.
        platform.reset();
        module.unload();
    }
    std::fprintf(stderr, "ecs-host: stopped\n");
    return status;
}
