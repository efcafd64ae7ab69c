// ecs-host: the demo host. Loads the application module, offers it the in-process platform
// services, the chart engine stand-in and (on a private system bus) mocked D-Bus services, and
// runs until the window closes, Ctrl-C, SIGTERM, or --exit-after.
#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QCommandLineParser>
#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <chrono>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include "BridgePlayer.h"
#include "ChartData.h"
#include "DemoOutputs.h"
#include "FakeRadarComponent.h"
#include "DemoCharts.h"
#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "ActiveRoute.h"
#include "BackupDemo.h"
#include "FirstStart.h"
#include "AisCodec.h"
#include "ModuleDriver.h"
#include "ModuleLoader.h"
#include "Platform.h"
#include "MarkersStandIn.h"
#include "PeerStation.h"
#include "RunReport.h"
#include "SceneFBO.h"
#include "StationLink.h"
#include "SystemRoot.h"
#include "bus/MockSystemBus.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemLog.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/logger/ILogger.h"
#include "logbook/LogbookRecorder.h"
#include "nmea/NmeaDecoder.h"
#include "nmea/NmeaFeeder.h"
#include "NavtexDemo.h"
#include "WaterLevelSource.h"
#include "navtex/NavtexStandIn.h"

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
            if (severity == korvel::logger::Fatal)
                ++m_fatal;
        }
        if (child)
            child->log(severity, text);
    }
    // The module tells a failed start with a fatal line.
    int fatalLines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fatal;
    }

private:
    const int m_threshold;
    int m_fatal = 0;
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
    struct sigaction action
    {
    };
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
void lookAtInstalledCharts(const std::shared_ptr<const sim::ChartStore>& store)
{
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

// Whether the host brings the platform's D-Bus services along.
enum class MockServices { WhenNoSystemBus, Always, Never };

struct HostOptions
{
    QString module;
    QString root;
    QString data;  // empty: the one under the root
    std::optional<double> exitAfter;
    QString screenshot;
    QString nmea;  // empty: no log
    bool nmeaNamed = false;
    double speed = 1;
    int logLevel = 2;
    MockServices mockServices = MockServices::WhenNoSystemBus;
    QString report;
    QStringList routes;  // route files to import before the module starts
    QString activateRoute;  // stored route to mark active before the module starts
    bool vdrFailing = false;
    QStringList bridgePeers;
    QString chartsRoot;  // empty: the one under the system root
    QString installCharts;
    QString dataset;
    QString importUserChart;
    QString openPage;
    QStringList pressKeys;
    unsigned long rendezvous = 0;  // MMSI; 0: no rendezvous published
    bool peer = true;  // the simulated peer station on the station bus
    QString navtex;  // empty: no NAVTEX messages
};

void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        "Demo host of the bridge chart application module. Loads the module, offers it the "
        "in-process platform services, the chart engine stand-in and mocked D-Bus services, and "
        "runs until the main window is closed, Ctrl-C, SIGTERM, or --exit-after.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"module", "The module to load (default: the build tree's libapplication-ecs.so).", "PATH"},
        {"config",
         "Root under which the eight application paths are made (configuration in DIR/config, "
         "shared data in DIR/shared, data in DIR/data, ...). Default: ~/.ecs-host.",
         "DIR", QDir::homePath() + "/.ecs-host"},
        {"data", "Data directory (default: the one under --config).", "DIR"},
        {"exit-after", "Quit cleanly after SECONDS (the module is shut down, exit code 0).", "SECONDS"},
        {"screenshot", "With --exit-after: write a PNG of the main window to FILE just before quitting.", "FILE"},
        {"nmea",
         "Play an NMEA 0183 log (\"-\" for standard input) as sensor events. Default: the "
         "repository's demo voyage, when it is there.",
         "FILE", QStringLiteral(ECS_DEFAULT_NMEA)},
        {"no-nmea", "Play no NMEA log."},
        {"speed", "Play the NMEA log FACTOR times its own pace.", "FACTOR", "1"},
        {"log-level", "Print module log lines from this severity on (0 trace ... 5 fatal).", "N", "2"},
        {"mock-services", "Start a private system bus with mocked platform services for the run (the default "
                          "when no system bus is reachable)."},
        {"no-mock-services", "Start no mocked platform services."},
        {"no-peer", "Run no simulated peer station (EI0002) on the station bus."},
        {"report",
         "When the host stops, write a JSON account of the run to FILE (NMEA lines played and "
         "skipped, alerts, stored routes, installed charts, ...).",
         "FILE"},
        {"route",
         "Before the module starts, import the RTZ route file FILE (RTZP when it ends in .rtzp) into "
         "the routes database, unless a stored route has its name. May be given more than once.",
         "FILE"},
        {"activate-route",
         "After the --route imports, mark the first stored route named NAME (\"_\" may stand for its "
         "blanks) as the active route in the module's common data, with the route page beside the "
         "chart, so that the module takes it up at its start as after a restart in mid-voyage.",
         "NAME"},
        {"vdr-failing", "The VDR output reports every transfer as failed (the \"Lost VDR\" alert)."},
        {"bridge-peer",
         "Add a simulated workstation of that NAME to the bridge (repeatable); the first one holds "
         "the master role and grants a request for it after 2 s.",
         "NAME"},
        {"charts-root",
         "The chart engine's writable data directory (default: the engine data directory under the "
         "system root, first filled with the repository's charts).",
         "DIR"},
        {"install-charts",
         "After start, install the chart data at PATH as the chart-data page does "
         "(with --dataset).",
         "PATH"},
        {"dataset", "The dataset --install-charts installs into.", "NAME"},
        {"import-user-chart",
         "After start, import the user-chart file (\".db3\") as its page does, printing the result, why the "
         "engine refused the file, and how long the window went without answering meanwhile.",
         "FILE"},
        {"open-page",
         "After start, open this page of the bottom panel (e.g. SencWidget; Settings/Sensors, or "
         "Settings/Sensors/<sensor id> for that sensor's editor; Settings/Logger/trace traces the log; "
         "Settings/Backup/demo makes a backup, exports it to the medium usb0 and searches again; "
         "Settings/Backup/restore restores the newest backup found; "
         "Routes/Print prints the route list onto DEMO_USB, Routes/Charts lists the first route's chart "
         "cells, frames them and exports them onto DEMO_USB; adminPassDialog/<text> types the text into "
         "the service password dialog; Help/1 opens the first manual).",
         "NAME"},
        {"navtex",
         "NAVTEX broadcast text (ZCZC ... NNNN) for the receiver's store: all but the last message at "
         "start, the last one 10 s later as a new reception.",
         "FILE", QStringLiteral(ECS_DEMO_CHARTS "/../navtex/sample.txt")},
        {"no-navtex", "Receive no NAVTEX messages."},
        {"press-keys",
         "After start, press these key combinations on the main window one second apart, as the "
         "officer would (comma-separated, e.g. F2,Ctrl+J,Alt+F3; \"Win L\" is the left Windows key).",
         "KEYS"},
        {"rendezvous",
         "Every 10 s publish the rendezvous with the AIS target of that MMSI (event 39), as the host "
         "works it out: own ship's position at the closest approach, its time, TCPA and CPA.",
         "MMSI"},
    });
}

// The arguments without the GUI application's own options (-platform NAME, -style=NAME, ...),
// which it takes out of argv itself when it is made.
QStringList withoutGuiOptions(const QStringList& arguments)
{
    static const QStringList withValue = {"platform",        "platformpluginpath",
                                          "platformtheme",   "plugin",
                                          "qwindowgeometry", "geometry",
                                          "qwindowtitle",    "title",
                                          "qwindowicon",     "icon",
                                          "display",         "name",
                                          "style",           "stylesheet",
                                          "session",         "qmljsdebugger"};
    static const QStringList flags = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        QString name = a;
        while (name.startsWith('-'))
            name.remove(0, 1);
        const bool option = i > 0 && a.startsWith('-') && name.size() < a.size();
        const int equals = name.indexOf('=');
        const QString bare = equals < 0 ? name : name.left(equals);
        if (option && flags.contains(bare))
            continue;
        if (option && withValue.contains(bare)) {
            if (equals < 0)
                ++i;  // its value follows
            continue;
        }
        kept << a;
    }
    return kept;
}

// The options are read before any GUI object exists: --help and --version need no display, and
// an unknown option or a missing value ends the program with the parser's message (status 1).
// Values are checked once the GUI application has taken its own options.
void answerWithoutDisplay(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(withoutGuiOptions(arguments))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(parser.errorText()));
        std::exit(1);
    }
    if (!parser.isSet("help") && !parser.isSet("help-all") && !parser.isSet("version"))
        return;
    QCoreApplication app(argc, argv);  // the parser takes the program's name from it
    if (parser.isSet("version"))
        parser.showVersion();
    if (parser.isSet("help"))
        parser.showHelp(0);
    parser.process(app);
}

bool fail(const char* text)
{
    std::fprintf(stderr, "ecs-host: %s\n", text);
    return false;
}

bool readOptions(const QCoreApplication& app, HostOptions& options)
{
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    options.module = parser.isSet("module") ? parser.value("module") : defaultModulePath();
    options.root = QDir(parser.value("config")).absolutePath();
    if (parser.isSet("data"))
        options.data = QDir(parser.value("data")).absolutePath();
    bool ok = false;
    options.logLevel = parser.value("log-level").toInt(&ok);
    if (!ok)
        return fail("--log-level needs a number");
    if (parser.isSet("exit-after")) {
        options.exitAfter = parser.value("exit-after").toDouble(&ok);
        if (!ok || *options.exitAfter < 0)
            return fail("--exit-after needs a number of seconds");
    }
    if (parser.isSet("screenshot"))
        options.screenshot = QFileInfo(parser.value("screenshot")).absoluteFilePath();
    options.nmeaNamed = parser.isSet("nmea");
    if (!parser.isSet("no-nmea"))
        options.nmea = parser.value("nmea");
    options.speed = parser.value("speed").toDouble(&ok);
    if (!ok || options.speed <= 0)
        return fail("--speed needs a positive number");
    if (parser.isSet("mock-services") && parser.isSet("no-mock-services"))
        return fail("--mock-services and --no-mock-services exclude each other");
    if (parser.isSet("mock-services"))
        options.mockServices = MockServices::Always;
    else if (parser.isSet("no-mock-services"))
        options.mockServices = MockServices::Never;
    if (parser.isSet("report"))
        options.report = QFileInfo(parser.value("report")).absoluteFilePath();
    for (const QString& route : parser.values("route"))
        options.routes << QFileInfo(route).absoluteFilePath();
    options.activateRoute = parser.value("activate-route");
    options.vdrFailing = parser.isSet("vdr-failing");
    options.bridgePeers = parser.values("bridge-peer");
    options.peer = !parser.isSet("no-peer");
    if (parser.isSet("charts-root"))
        options.chartsRoot = QFileInfo(parser.value("charts-root")).absoluteFilePath();
    options.installCharts = parser.value("install-charts");
    options.dataset = parser.value("dataset");
    if (options.installCharts.isEmpty() != options.dataset.isEmpty())
        return fail("--install-charts and --dataset go together");
    if (parser.isSet("import-user-chart"))
        options.importUserChart = QFileInfo(parser.value("import-user-chart")).absoluteFilePath();
    options.openPage = parser.value("open-page");
    if (!parser.isSet("no-navtex"))
        options.navtex = parser.value("navtex");
    if (parser.isSet("press-keys"))
        options.pressKeys = parser.value("press-keys").split(',', Qt::SkipEmptyParts);
    if (parser.isSet("rendezvous")) {
        options.rendezvous = parser.value("rendezvous").toULong(&ok);
        if (!ok || options.rendezvous == 0 || options.rendezvous > 999999999)
            return fail("--rendezvous needs an MMSI");
    }
    return true;
}

// The platform's D-Bus services, mocked on a private system bus for the run. Null when not
// wanted or when they cannot start; `ok` is false only when they were asked for.
std::unique_ptr<sim::MockSystemBus> startMockServices(MockServices mode, bool& ok, const QString& systemRoot)
{
    ok = true;
    if (mode == MockServices::Never || (mode == MockServices::WhenNoSystemBus && sim::systemBusReachable()))
        return nullptr;
    auto bus = std::make_unique<sim::MockSystemBus>();
    QString error;
    std::vector<sim::MockService> mocks = sim::platformMocks();
    mocks.push_back(host::removableMediaMock(systemRoot));
    if (!bus->start(mocks, &error)) {
        std::fprintf(stderr, "ecs-host: no mock services: %s\n", qPrintable(error));
        ok = mode != MockServices::Always;
        return nullptr;
    }
    // Before the module is loaded: it keeps the first system bus connection it makes.
    bus->exportAddress();
    std::fprintf(stderr, "ecs-host: mock services on %s\n", qPrintable(bus->address()));
    return bus;
}

std::shared_ptr<sim::FakeSdkManager> engineOf(const sim::Platform& platform)
{
    const auto wrapper = platform.service<sim::FakeSdkWrapper>(korvel::ids::kSdkWrapper);
    return wrapper ? wrapper->manager() : nullptr;
}

std::unique_ptr<sim::Platform> makePlatform(const HostOptions& options, const QString& chartsRoot,
                                            const std::shared_ptr<ConsoleLogger>& logger)
{
    auto platform = std::make_unique<sim::Platform>(options.root);
    platform->add(korvel::ids::kLogger, logger);
    auto engine = std::make_shared<sim::FakeSdkWrapper>();
    QStringList unread;
    engine->manager()->fakeSencManager().setDataRoot(chartsRoot, &unread);
    for (const QString& file : unread)
        std::fprintf(stderr, "ecs-host: chart data left out: %s\n", qPrintable(file));
    // Manual updates and user-chart objects are kept beside the installed charts.
    QStringList unreadObjects;
    engine->manager()->fakeUserObjectsManager().setDataRoot(chartsRoot, &unreadObjects);
    for (const QString& line : unreadObjects)
        std::fprintf(stderr, "ecs-host: %s\n", qPrintable(line));
    platform->add(korvel::ids::kSdkWrapper, engine);
    // The engine's targets raise their alerts in the platform's alert manager.
    engine->manager()->setAlertsManager(platform->alertsManager());
    // The engine answers voyage starts and stops with host events through the dispatcher.
    engine->manager()->fakeRoutesManager().setEventSink(sim::postThrough(platform->dispatcher()));
    // Its certificate store announces the installed certificates (event 41) at start and after
    // each change.
    engine->manager()->fakeSencManager().setEventSink(sim::postThrough(platform->dispatcher()));
    auto sensorManager = std::make_shared<sim::FakeSensorManager>();
    // The log's sensors and the DSC radio station; the AIS unit answers the text messages it sends.
    auto configs = sim::nmeaSensorConfigs();
    korvel::sensors::SensorConfig dsc;
    dsc.type = static_cast<int>(korvel::sensors::SensorType::DscRadio);
    dsc.id = dsc.connectionId = sim::NmeaSources().dsc;
    dsc.name = "DSC radio station";
    dsc.portType = korvel::sensors::PortNone;
    dsc.active = true;
    configs.push_back(dsc);
    // A pelorus on the starboard bridge wing, for bearings of manual position fixes.
    korvel::sensors::SensorConfig pelorus;
    pelorus.type = static_cast<int>(korvel::sensors::SensorType::Pelorus);
    pelorus.id = pelorus.connectionId = "pelorus-1";
    pelorus.name = "Pelorus starboard";
    pelorus.portType = korvel::sensors::PortNone;
    pelorus.active = true;
    pelorus.posX = 4.0f;
    pelorus.posY = 6.5f;
    configs.push_back(pelorus);
    sensorManager->setConfigs(configs);
    sensorManager->setTransponderLoop(true, std::chrono::seconds(3));
    sensorManager->setDispatcher(platform->dispatcher());
    platform->add(korvel::ids::kSensorManager, sensorManager);
    // As on the real bus, what is published reaches every subscriber, the module included.
    platform->dispatcher()->setLoopBack(true);
    if (!options.data.isEmpty()) {
        auto settings = platform->applicationSettings();
        auto paths = settings->getApplicationPaths();
        QDir().mkpath(options.data);
        paths.dataDir = options.data.toStdString();
        settings->setApplicationPaths(paths);
    }
    // The routes database lives in the data directory and outlasts the run.
    const QString dataDir = QString::fromStdString(platform->applicationSettings()->getApplicationPaths().dataDir);
    sim::FakeRoutesDatabaseManager::Options routes;
    routes.databasePath = dataDir + QStringLiteral("/routes/routes.sqlite");
    auto service = std::make_shared<sim::FakeRoutes>(std::make_shared<sim::FakeRoutesDatabaseManager>(routes));
    service->manager()->setLogger(logger);
    platform->add(korvel::ids::kRoutes, service);
    // So does the logbook: a second run lists the first run's records.
    auto logBook = std::make_shared<sim::FakeLogBook>(dataDir + QStringLiteral("/logbook/logbook.sqlite"));
    logBook->setLogger(logger);
    platform->add(korvel::ids::kLogbook, std::make_shared<sim::FakeLogbookPlugin>(logBook));
    if (const auto alerts = platform->alertsManager()) {
        alerts->setLogBook(logBook);
        alerts->addObserver([](const sim::FakeAlertsManager::Change& change) {
            if (const std::string line = sim::alertChangeLine(change); !line.empty())
                std::fprintf(stderr, "ecs-host: %s\n", line.c_str());
        });
    }
    return platform;
}

// Stores each route file's route unless a route of that name is stored, one line per file.
void importRoutes(const QStringList& files, const sim::Platform& platform)
{
    const auto service = platform.routes();
    const auto manager = service ? service->manager() : nullptr;
    const auto database = manager ? manager->database() : nullptr;
    if (!database)
        return;
    for (const QString& file : files) {
        std::vector<std::wstring> before;
        database->listRouteUids(before);
        QString uid;
        const bool zipped = file.endsWith(QLatin1String(".rtzp"), Qt::CaseInsensitive);
        Route route;
        if (!manager->importRouteFile(file, uid, zipped, {}) || !database->readRoute(uid.toStdWString(), route)) {
            std::fprintf(stderr, "route: refused %s: %s\n", qPrintable(file), qPrintable(manager->lastError()));
            continue;
        }
        const QString name = QString::fromStdWString(route.name);
        const bool stored = std::any_of(before.begin(), before.end(), [&](const std::wstring& other) {
            Route existing;
            return database->readRoute(other, existing) && existing.name == route.name;
        });
        if (stored) {
            database->eraseRoute(route.uid);
            std::fprintf(stderr, "route: already stored \"%s\"\n", qPrintable(name));
        } else {
            std::fprintf(stderr, "route: imported \"%s\" (%zu waypoints) as %s\n", qPrintable(name),
                         route.waypoints.size(), qPrintable(uid));
        }
    }
}

// --activate-route: the stored route's uid into the module's common data, one line either way.
void activateStoredRoute(const QString& name, const sim::Platform& platform)
{
    const auto service = platform.routes();
    const auto manager = service ? service->manager() : nullptr;
    const auto database = manager ? manager->database() : nullptr;
    if (name.isEmpty() || !database)
        return;
    const QString configRoot = QString::fromStdString(platform.applicationSettings()->getApplicationPaths().configRoot);
    const host::MarkedRoute marked = host::markRouteActive(name, *database, configRoot);
    if (marked.uid.isEmpty())
        std::fprintf(stderr, "route: %s\n", qPrintable(marked.error));
    else
        std::fprintf(stderr, "route: \"%s\" active as %s\n", qPrintable(marked.name), qPrintable(marked.uid));
}

// The bridge's outputs beside the NMEA inputs; copies of the VDR's files in DIR/vdr.
std::unique_ptr<sim::DemoOutputs> makeOutputs(const HostOptions& options, const sim::Platform& platform)
{
    const auto manager = platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager);
    auto outputs = std::make_unique<sim::DemoOutputs>(
        manager, options.root + "/vdr",
        [](const QString& path, const QByteArray& data) {
            const auto written = korvel::ecs::AtomicWriter().write(path, data);
            return written ? QString() : written.error;
        },
        [](const std::string& line) { std::fprintf(stderr, "ecs-host: %s\n", line.c_str()); });
    outputs->setVdrFailing(options.vdrFailing);
    return outputs;
}

// The run report's sections: one line per stand-in that holds state.
void describeRun(sim::RunReport& report, const sim::Platform& platform, const std::unique_ptr<sim::NmeaFeeder>& feeder,
                 const sim::DemoOutputs& outputs, const std::shared_ptr<sim::BridgePlayer>& bridge,
                 const std::shared_ptr<sim::FakeRadarComponent>& radar)
{
    report.add("nmea", [&feeder] { return sim::nmeaSection(feeder.get()); });
    report.add("alerts", [&platform] {
        const auto alerts = platform.alertsManager();
        return alerts ? sim::alertsSection(*alerts) : QJsonValue(QJsonArray());
    });
    report.add("routes", [&platform] {
        const auto routes = platform.routes();
        return sim::routesSection(routes && routes->manager() ? routes->manager()->database().get() : nullptr);
    });
    report.add("vdr", [&outputs] { return outputs.vdrSection(); });
    report.add("outputs", [&outputs] { return outputs.outputsSection(); });
    report.add("bridge", [&bridge] { return sim::bridgeSection(bridge.get()); });
    report.add("radar", [&radar] { return sim::radarSection(radar.get()); });
    report.add("targets", [&platform] {
        const auto engine = engineOf(platform);
        return sim::targetsSection(engine ? &engine->fakeTargets() : nullptr);
    });
    report.add("charts", [&platform] {
        const auto engine = engineOf(platform);
        return sim::chartsSection(engine ? engine->fakeSencManager().chartStore() : nullptr);
    });
    report.add("certificates", [&platform] {
        const auto engine = engineOf(platform);
        return sim::certificatesSection(engine ? &engine->fakeSencManager() : nullptr);
    });
    report.add("logbook", [&platform] { return sim::logbookSection(platform.logBook().get()); });
    report.add("voyage", [&platform] {
        const auto engine = engineOf(platform);
        return sim::voyageSection(engine ? &engine->fakeRoutesManager() : nullptr);
    });
    report.add("routeEdit", [&platform] {
        const auto engine = engineOf(platform);
        return sim::routeEditSection(engine ? &engine->fakeRoutesManager() : nullptr);
    });
    report.add("search", [&platform] {
        const auto engine = engineOf(platform);
        return engine ? sim::searchSection(&engine->fakeRoutesManager(), &engine->fakeOwnShipManager())
                      : sim::searchSection(nullptr, nullptr);
    });
    report.add("grounding", [&platform] {
        const auto engine = engineOf(platform);
        return sim::groundingSection(engine ? &engine->fakeGroundCheckManager() : nullptr);
    });
    report.add("userObjects", [&platform] {
        const auto engine = engineOf(platform);
        return sim::userObjectsSection(engine ? &engine->fakeUserObjectsManager() : nullptr);
    });
    report.add("markers", [&platform] {
        const auto markers = platform.markers();
        return sim::markersSection(markers ? markers->database().get() : nullptr);
    });
    report.add("sensorTroubles", [&platform] {
        return sim::sensorTroublesSection(platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager).get());
    });
    report.add("deadReckoning", [&platform] {
        return sim::deadReckoningSection(platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager).get());
    });
    report.add("loggerSettings", [&platform] {
        const auto settings = platform.applicationSettings();
        return sim::loggerSettingsSection(settings ? settings->loggerSettings().get() : nullptr);
    });
    report.add("networkInterfaces", [&platform] {
        return sim::networkInterfacesSection(
            platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager).get());
    });
}

// The demo voyage is optional; a log named on the command line is not.
bool playNmea(const HostOptions& options, const sim::Platform& platform, const std::shared_ptr<ConsoleLogger>& logger,
              std::unique_ptr<sim::NmeaFeeder>& feeder)
{
    if (options.nmea.isEmpty() || (!options.nmeaNamed && !QFileInfo::exists(options.nmea)))
        return true;
    // The sensor manager watches what its sensors send, as the platform's does.
    auto post = sim::postThrough(platform.dispatcher());
    const std::weak_ptr<sim::FakeSensorManager> monitor =
        platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager);
    feeder = std::make_unique<sim::NmeaFeeder>(
        [post, monitor](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity) {
            post(id, payload, identity);
            const auto* data = std::any_cast<korvel::sensors::SensorDataEvent>(&payload);
            if (const auto manager = monitor.lock(); manager && data)
                manager->watchData(*data);
        });
    feeder->setLogger(logger);
    // The sensor manager traces what its sources send and publishes nothing of a switched-off one.
    feeder->setSourceGate([monitor](const std::string& source, const std::string& sentence) {
        const auto manager = monitor.lock();
        return !manager || manager->playSentence(source, sentence);
    });
    const auto engine = engineOf(platform);
    // Counted once the module has taken the log's last sentences off the event bus.
    QObject::connect(feeder.get(), &sim::NmeaFeeder::finished, [engine] {
        QTimer::singleShot(1000, [engine] {
            if (engine)
                std::fprintf(stderr, "ecs-host: %zu AIS targets\n", engine->fakeTargets().count(ITarget::Ais));
        });
    });
    if (feeder->start(options.nmea, options.speed))
        return true;
    std::fprintf(stderr, "ecs-host: cannot play %s\n", qPrintable(options.nmea));
    return false;
}

void quitAfter(QGuiApplication& app, double seconds, const QString& screenshot)
{
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&app, screenshot] {
        if (!screenshot.isEmpty())
            saveScreenshot(screenshot);
        app.quit();
    });
}

// What the chart installation wrote into the logbook's journal.
void printInstallationJournal(const sim::Platform& platform)
{
    const auto logbook = platform.logBook();
    if (!logbook || logbook->encInstalls().empty())
        return;
    const auto results = QJsonDocument::fromJson(QByteArray::fromStdString(logbook->encInstalls().back().text));
    for (const QJsonValue& line : results.object().value("results").toArray())
        std::fprintf(stderr, "ecs-host: installation journal: %s\n", qPrintable(line.toString()));
}

// Own ship's MMSI and name as its transponder reports them in the log (the first static report
// of an !AIVDO sentence); empty when there is none.
std::pair<QString, QString> ownShipOfLog(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    sim::ais::Decoder decoder;
    for (int lines = 0; lines < 100000 && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(sim::kMaxNmeaLineLength).trimmed();
        if (!line.startsWith("!AIVDO"))
            continue;
        if (const auto m = decoder.decode(line.toStdString()); m && m->type == 5)
            return {QString::number(m->mmsi), QString::fromStdString(m->shipname)};
    }
    return {};
}

// The page, installation and import asked for on the command line, once the window is up.
void driveModule(host::ModuleDriver& driver, const HostOptions& options,
                 const std::shared_ptr<sim::FakeSdkManager>& engine)
{
    driver.printMessages();
    const auto [mmsi, name] = ownShipOfLog(options.nmea);
    if (driver.registerOwnShip(mmsi, name))
        std::fprintf(stderr, "ecs-host: own ship registered as %s %s\n", qPrintable(mmsi), qPrintable(name));
    if (!options.openPage.isEmpty() && !driver.openPage(options.openPage))
        std::fprintf(stderr, "ecs-host: no page %s to open\n", qPrintable(options.openPage));
    if (!options.pressKeys.isEmpty() && !driver.pressKeys(options.pressKeys))
        std::fprintf(stderr, "ecs-host: no main window to press keys on\n");
    if (!options.importUserChart.isEmpty()) {
        // Once the window has settled after its start, so that any time it stops answering is the
        // import's.
        driver.whenReady([&driver, file = options.importUserChart, engine] {
            QTimer::singleShot(3000, &driver, [&driver, file, engine] {
                const bool started = driver.importUserChart(file, [engine] {
                    const QString refused = engine ? engine->fakeUserObjectsManager().lastImportRefusal() : QString();
                    if (!refused.isEmpty())
                        std::fprintf(stderr, "ecs-host: engine: user chart refused: %s\n", qPrintable(refused));
                });
                std::fprintf(stderr, "ecs-host: importing user chart %s: %s\n", qPrintable(file),
                             started ? "started" : "refused");
            });
        });
    }
    if (options.installCharts.isEmpty())
        return;
    const bool started = driver.installCharts(options.installCharts, options.dataset);
    std::fprintf(stderr, "ecs-host: installing %s into dataset %s: %s\n", qPrintable(options.installCharts),
                 qPrintable(options.dataset), started ? "started" : "refused");
}

// The engine's targets tick once a second on the log's clock, so that their time-outs hold at any
// --speed; without a log (null), they stop.
void tickTargets(const std::shared_ptr<sim::FakeSdkManager>& engine, const sim::NmeaFeeder* feeder)
{
    if (!engine)
        return;
    sim::FakeTargets& targets = engine->fakeTargets();
    targets.stopTicking();
    targets.setClock([feeder] {
        const std::optional<int64_t> logTime = feeder ? feeder->logTimeMs() : std::nullopt;
        return logTime ? *logTime : QDateTime::currentMSecsSinceEpoch();
    });
    if (feeder)
        targets.startTicking();
}

// Event 39 every 10 s with the engine's closest approach to the target, as the host's rendezvous
// computation would publish it.
void publishRendezvous(QGuiApplication& app, const sim::Platform& platform,
                       const std::shared_ptr<sim::FakeSdkManager>& engine, unsigned long mmsi)
{
    if (!engine || mmsi == 0)
        return;
    auto* timer = new QTimer(&app);
    const auto post = sim::postThrough(platform.dispatcher());
    QObject::connect(timer, &QTimer::timeout, [engine, post, mmsi] {
        auto identity = korvel::event_dispatch::EventIdentity::empty();
        identity.sender = "rendezvous";
        post(static_cast<int>(Events::RendezvousInfo), engine->fakeTargets().rendezvousWith(mmsi), identity);
    });
    timer->start(10000);
}

// Loads and starts the module, runs the event loop, and shuts the module down.
int runModule(QGuiApplication& app, const HostOptions& options, const QString& systemRoot, host::ModuleLoader& module,
              const sim::Platform& platform, const std::shared_ptr<ConsoleLogger>& logger,
              std::unique_ptr<sim::NmeaFeeder>& feeder)
{
    QString error;
    if (!module.load(&error)) {
        std::fprintf(stderr, "ecs-host: cannot load the module: %s\n", qPrintable(error));
        return 1;
    }
    InterfaceInfo info;
    module.getInterfaceInfo(info);
    std::fprintf(stderr, "ecs-host: %s %s (%s), priority %d; paths under %s, system paths under %s\n",
                 info.name.c_str(), info.version.c_str(), info.description.c_str(), module.getInterfacePriority(),
                 qPrintable(options.root), qPrintable(systemRoot));
    int status = 1;
    if (!module.start(platform.interfaceManager(), platform.interfaceNames())) {
        std::fprintf(stderr, "ecs-host: the module gave no interface\n");
    } else if (logger->fatalLines() > 0) {
        std::fprintf(stderr, "ecs-host: the module reported a failed start\n");
    } else {
        const auto engine = engineOf(platform);
        auto installedCharts = [engine] {
            lookAtInstalledCharts(engine ? engine->fakeSencManager().chartStore() : nullptr);
        };
        installedCharts();
        host::ModuleDriver driver(mainWindow(), [installedCharts, &platform] {
            installedCharts();
            printInstallationJournal(platform);
        });
        driveModule(driver, options, engine);
        // The host's alert manager keeps its own timers: silences run out, escalations fire.
        const auto alerts = platform.alertsManager();
        if (alerts)
            alerts->startTicking();
        // The platform's certificate store announces the installed certificates once the module
        // is up with its pages, which turn the expiry warnings into messages.
        driver.whenReady([engine] {
            if (engine)
                engine->fakeSencManager().announceCertificates();
        });
        if (playNmea(options, platform, logger, feeder)) {
            tickTargets(engine, feeder.get());
            publishRendezvous(app, platform, engine, options.rendezvous);
            if (options.exitAfter)
                quitAfter(app, *options.exitAfter, options.screenshot);
            status = app.exec();
        }
        tickTargets(engine, nullptr);
        if (alerts)
            alerts->stopTicking();
        if (feeder)
            feeder->stop();
    }
    module.stop();
    return status;
}

bool writeReport(const sim::RunReport& report, const QString& file)
{
    const auto written =
        korvel::ecs::AtomicWriter().write(file, QJsonDocument(report.collect()).toJson(QJsonDocument::Indented));
    if (!written) {
        std::fprintf(stderr, "ecs-host: cannot write the run report %s: %s\n", qPrintable(file),
                     qPrintable(written.error));
        return false;
    }
    std::fprintf(stderr, "ecs-host: run report in %s\n", qPrintable(file));
    return true;
}

int run(QGuiApplication& app, const HostOptions& options)
{
    if (!QDir().mkpath(options.root)) {
        std::fprintf(stderr, "ecs-host: cannot create %s\n", qPrintable(options.root));
        return 1;
    }
    const QString systemRoot = host::setUpSystemRoot(options.root);
    if (systemRoot.isEmpty()) {
        std::fprintf(stderr, "ecs-host: cannot lay out the system root\n");
        return 1;
    }
    // The platform's tools, played: the module's "sudo" is the demo's stand-in.
    qputenv("PATH", QByteArray(ECS_DEMO_BIN) + ":" + qgetenv("PATH"));
    // No syslog daemon need run here: the module's system-log lines are printed.
    if (qEnvironmentVariableIsEmpty(korvel::ecs::systemLog::kVariable))
        qputenv(korvel::ecs::systemLog::kVariable, "stderr");
    QString error;
    const QString chartsRoot = host::prepareChartsRoot(options.chartsRoot, systemRoot, &error);
    if (chartsRoot.isEmpty() || !host::prepareDemoMedium(systemRoot, &error)) {
        std::fprintf(stderr, "ecs-host: no demo chart data: %s\n", qPrintable(error));
        return 1;
    }
    bool ok = true;
    // Goes last: every service and the module are gone before the bus.
    const auto mockServices = startMockServices(options.mockServices, ok, systemRoot);
    if (!ok)
        return 1;
    // The routes database the backups dump and restore; stopped after the module.
    QString noDatabase;
    const auto routesDatabase = mockServices ? host::startRoutesDatabase(options.root, &noDatabase) : nullptr;
    if (mockServices && !routesDatabase)
        std::fprintf(stderr, "ecs-host: no routes database: %s\n", qPrintable(noDatabase));
    sim::registerEngineQmlTypes();
    auto logger = std::make_shared<ConsoleLogger>(options.logLevel);
    auto platform = makePlatform(options, chartsRoot, logger);
    const std::string shared = platform->applicationSettings()->getApplicationPaths().sharedDataDir;
    if (!host::seedPlatformFiles(systemRoot, QString::fromStdString(shared), QGuiApplication::applicationDisplayName()))
        return 1;
    if (!host::seedBackupData(
            systemRoot, QString::fromStdString(platform->applicationSettings()->getApplicationPaths().dataDir), &error))
        std::fprintf(stderr, "ecs-host: no data to back up: %s\n", qPrintable(error));
    {
        const QString configRoot =
            QString::fromStdString(platform->applicationSettings()->getApplicationPaths().configRoot);
        QString firstStart;
        if (!host::seedFirstStartSettings(configRoot, &firstStart))
            std::fprintf(stderr, "ecs-host: first-start settings not written: %s\n", qPrintable(firstStart));
    }
    importRoutes(options.routes, *platform);
    activateStoredRoute(options.activateRoute, *platform);
    const auto outputs = makeOutputs(options, *platform);
    std::unique_ptr<sim::NmeaFeeder> feeder;
    // The bridge of this console and the simulated workstations.
    auto bridge = std::make_shared<sim::BridgePlayer>(platform->dispatcher(), platform->bridge(), options.bridgePeers);
    // The station-bus peer is a workstation of the bridge, the station routes are sent to; the
    // first --bridge-peer carries its SFI already.
    if (options.peer && options.bridgePeers.isEmpty())
        bridge->addWorkstation(sim::PeerStation::Options().sfi, QStringLiteral("ECDIS.2"));
    bridge->start();
    // The radar component: two radars, recordings under the seventh application path; it sends
    // its first map once the module listens (the event loop runs after the module's start).
    auto radar = std::make_shared<sim::FakeRadarComponent>(
        platform->dispatcher(), QString::fromStdString(platform->applicationSettings()->getApplicationPaths().dataDir));
    radar->setEventLog([](const QString& line) { std::fprintf(stderr, "ecs-host: %s\n", qPrintable(line)); });
    QTimer::singleShot(0, &app, [radar] { radar->start(); });
    // The host logbook records the played voyage by itself.
    auto recorder = std::make_shared<sim::LogbookRecorder>(
        platform->logBook(), platform->service<sim::FakeSensorManager>(korvel::ids::kSensorManager));
    recorder->subscribe(platform->dispatcher());
    // Route exchange with the other stations of the bridge.
    auto stations = std::make_unique<host::StationLink>(
        *platform->service<sim::FakeSensorManager>(korvel::ids::kSensorManager), systemRoot, options.peer);
    // The water-level data source answers the module's requests from the start.
    auto waterLevels = std::make_shared<sim::WaterLevelSource>(platform->dispatcher());
    waterLevels->start();
    if (!options.navtex.isEmpty())
        host::playNavtex(options.navtex, platform->navtex()->navtex(), platform->dispatcher(), &app);
    sim::RunReport report;
    describeRun(report, *platform, feeder, *outputs, bridge, radar);
    report.add("stationBus", [&stations] { return stations->section(); });
    report.add("navtex", [&platform] { return sim::navtexSection(platform->navtex()->navtex().get()); });
    report.add("waterposts", [&waterLevels] { return sim::waterpostsSection(waterLevels.get()); });

    host::ModuleLoader module(options.module);
    int status = runModule(app, options, systemRoot, module, *platform, logger, feeder);
    if (!options.report.isEmpty() && !writeReport(report, options.report))
        status = 1;
    feeder.reset();
    bridge.reset();
    stations.reset();
    radar.reset();
    waterLevels.reset();
    // The services go before the library: the dispatcher's handler reference was made by the
    // module's code.
    platform.reset();
    module.unload();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName("ecs-host");
    QCoreApplication::setApplicationVersion(QStringLiteral(ECS_HOST_VERSION));
    answerWithoutDisplay(argc, argv);

    // The route print preview's web engine shares the window's OpenGL contexts; as root (the
    // console's demo runs so) its renderer cannot have the sandbox.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName("application-ecs");
    // In the codes of the module's language setting and texts.
    app.setProperty("supportedLanguages", QStringList{"en-EN", "ru-RU"});
    // Ctrl-C and SIGTERM from here on end the run in order, mock services included.
    quitOnSignals(app);

    HostOptions options;
    const int status = readOptions(app, options) ? run(app, options) : 1;
    std::fprintf(stderr, "ecs-host: stopped\n");
    return status;
}
