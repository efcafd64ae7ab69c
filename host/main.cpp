// ecs-host: the demo host. Loads the application module, offers it the in-process platform
// services, the chart engine stand-in and (on a private system bus) mocked D-Bus services, and
// runs until the window closes, Ctrl-C, SIGTERM, or --exit-after.
#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <cstdio>
#include <unistd.h>

#include <QDateTime>
#include <QCommandLineParser>
#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <chrono>

#include <QFile>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "BridgePlayer.h"
#include "ChartData.h"
#include "DemoOutputs.h"
#include "EndRequests.h"
#include "EcsVersion.h"
#include "FakeRadarComponent.h"
#include "DemoCharts.h"
#include "FakeOwnShip.h"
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
#include "ProcessLoad.h"
#include "StartTimeline.h"
#include "StationLink.h"
#include "SystemRoot.h"
#include "bus/MockSystemBus.h"
#include "system/relay/EnvironmentBuses.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/DesktopEnvironment.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemLog.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/logger/ILogger.h"
#include "sdk/StartVoyageResult.h"
#include "logbook/LogbookRecorder.h"
#include "nmea/NmeaDecoder.h"
#include "nmea/NmeaFeeder.h"
#include "NavtexDemo.h"
#include "Options.h"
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

long long monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How late the window's thread took a request to end the run: a thread held up shows here.
void quitLate(QCoreApplication& app, long long lateMs)
{
    std::fprintf(stderr, "ecs-host: quit %lld ms after it was asked\n", std::max(0LL, lateMs));
    app.quit();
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

// Beside the host in the build tree; asked before the application object exists.
QString defaultModulePath()
{
    const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir(QFileInfo(dir).path() + "/../src/plugin").absoluteFilePath("libapplication-ecs.so");
}

using host::HostOptions;
using host::MockServices;

// The platform's D-Bus services, mocked on a private system bus for the run. Null when not
// wanted or when the bus cannot start; `ok` is false only when they were asked for. The services
// come up beside the module, as a console's services may register after it started: `ready` is
// told, on a thread of the bus's own, once they are all there, or why one is not.
std::unique_ptr<sim::MockSystemBus> startMockServices(MockServices mode, bool& ok, const QString& systemRoot,
                                                      std::function<void(const QString& error)> ready)
{
    ok = true;
    if (mode == MockServices::Never || (mode == MockServices::WhenNoSystemBus && sim::systemBusReachable()))
        return nullptr;
    auto bus = std::make_unique<sim::MockSystemBus>();
    QString error;
    std::vector<sim::MockService> mocks = sim::platformMocks();
    mocks.push_back(host::removableMediaMock(systemRoot));
    if (!bus->startBeside(mocks, std::move(ready), &error)) {
        std::fprintf(stderr, "ecs-host: no mock services: %s\n", qPrintable(error));
        ok = mode != MockServices::Always;
        return nullptr;
    }
    // Before the module is loaded: it keeps the first system bus connection it makes.
    bus->exportAddress();
    std::fprintf(stderr, "ecs-host: mock services on %s\n", qPrintable(bus->address()));
    return bus;
}

// The log's sensors and the DSC radio station (the AIS unit answers the text messages it sends),
// and a pelorus on the starboard bridge wing, for bearings of manual position fixes.
std::vector<korvel::sensors::SensorConfig> demoSensorConfigs()
{
    auto configs = sim::nmeaSensorConfigs();
    korvel::sensors::SensorConfig dsc;
    dsc.type = static_cast<int>(korvel::sensors::SensorType::DscRadio);
    dsc.id = dsc.connectionId = sim::NmeaSources().dsc;
    dsc.name = "DSC radio station";
    dsc.portType = korvel::sensors::PortNone;
    dsc.active = true;
    configs.push_back(dsc);
    korvel::sensors::SensorConfig pelorus;
    pelorus.type = static_cast<int>(korvel::sensors::SensorType::Pelorus);
    pelorus.id = pelorus.connectionId = "pelorus-1";
    pelorus.name = "Pelorus starboard";
    pelorus.portType = korvel::sensors::PortNone;
    pelorus.active = true;
    pelorus.posX = 4.0f;
    pelorus.posY = 6.5f;
    configs.push_back(pelorus);
    return configs;
}

// What --open-page may name: the sensors above and the route sensor, the manuals laid out.
host::PageChoices pageChoices()
{
    host::PageChoices choices;
    for (const auto& config : demoSensorConfigs())
        choices.sensorIds << QString::fromStdString(config.id);
    choices.sensorIds << QString::fromLatin1(host::StationLink::kRouteSensor);
    choices.manuals = int(QDir(QStringLiteral(ECS_DEMO_HELP)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return choices;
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
    // The engine answers voyage starts and stops with host events through the dispatcher; a voyage
    // it follows is told by its route's name.
    const std::weak_ptr<sim::FakeSdkManager> voyages = engine->manager();
    engine->manager()->fakeRoutesManager().setEventSink(
        [post = sim::postThrough(platform->dispatcher()),
         voyages](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity) {
            const auto* result = std::any_cast<StartVoyageResult>(&payload);
            const auto manager = voyages.lock();
            const auto route = manager && result && *result == SVR_Started && id == int(Events::VoyageActivated)
                                   ? manager->fakeRoutesManager().activeVoyage()
                                   : nullptr;
            if (route)
                std::fprintf(stderr, "ecs-host: voyage on \"%s\"\n", qPrintable(QString::fromStdWString(route->name)));
            post(id, payload, identity);
        });
    // Its certificate store announces the installed certificates (event 41) at start and after
    // each change.
    engine->manager()->fakeSencManager().setEventSink(sim::postThrough(platform->dispatcher()));
    auto sensorManager = std::make_shared<sim::FakeSensorManager>();
    sensorManager->setConfigs(demoSensorConfigs());
    sensorManager->setTransponderLoop(true, std::chrono::seconds(3));
    sensorManager->setDispatcher(platform->dispatcher());
    // What the module tells of the console's addresses, as it tells it.
    sensorManager->setNetworkInterfacesHook([](const sim::FakeSensorManager::NetworkInterfaces& interfaces) {
        QStringList told;
        for (const auto& [mac, ip] : interfaces)
            told << QString::fromStdString(mac + " " + ip);
        std::fprintf(stderr, "ecs-host: network interfaces told: %s\n", qPrintable(told.join(QStringLiteral(", "))));
    });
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
    routes.databasePath = host::routesDatabasePath(dataDir);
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

// The platform's route store; null parts when it has none.
auto routeStore(const sim::Platform& platform)
{
    const auto service = platform.routes();
    const auto manager = service ? service->manager() : nullptr;
    return std::pair(manager, manager ? manager->database() : nullptr);
}

// How many routes the platform's store holds.
int storedRoutes(const sim::Platform& platform)
{
    const auto database = routeStore(platform).second;
    std::vector<std::wstring> uids;
    return database && database->listRouteUids(uids) ? static_cast<int>(uids.size()) : 0;
}

// Stores each route file's route unless a route of that name is stored, one line per file.
void importRoutes(const QStringList& files, const sim::Platform& platform)
{
    const auto [manager, database] = routeStore(platform);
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
    const auto database = routeStore(platform).second;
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
              std::unique_ptr<sim::NmeaFeeder>& feeder, const std::shared_ptr<host::FirstFix>& firstFix)
{
    if (options.nmea.isEmpty() || (!options.nmeaNamed && !QFileInfo::exists(options.nmea)))
        return true;
    // The sensor manager watches what its sensors send, as the platform's does.
    auto post = sim::postThrough(platform.dispatcher());
    const std::weak_ptr<sim::FakeSensorManager> monitor =
        platform.service<sim::FakeSensorManager>(korvel::ids::kSensorManager);
    feeder = std::make_unique<sim::NmeaFeeder>(
        [post, monitor, firstFix](int id, const std::any& payload,
                                  const korvel::event_dispatch::EventIdentity& identity) {
            post(id, payload, identity);
            const auto* data = std::any_cast<korvel::sensors::SensorDataEvent>(&payload);
            if (const auto manager = monitor.lock(); manager && data)
                manager->watchData(*data);
            if (const auto* fix = data ? dynamic_cast<const korvel::sensors::GnssLatLon*>(data->data.get()) : nullptr)
                firstFix->played(QGeoCoordinate(fix->latitude, fix->longitude));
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
    const long long due = monotonicMs() + static_cast<long long>(seconds * 1000);
    // Precise: a coarse timer of a long run may fire a second late by design.
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &app, [&app, screenshot, due] {
        const long long late = monotonicMs() - due;
        if (!screenshot.isEmpty())
            saveScreenshot(screenshot);
        quitLate(app, late);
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
    driver.printBattery();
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
// --speed; without a log (null), they stop. Own ship's wake is stamped on that clock too: its
// times, and how far the ship could have sailed between two fixes, are the voyage's.
void tickTargets(const std::shared_ptr<sim::FakeSdkManager>& engine, const sim::NmeaFeeder* feeder)
{
    if (!engine)
        return;
    const auto clock = [feeder] {
        const std::optional<int64_t> logTime = feeder ? feeder->logTimeMs() : std::nullopt;
        return logTime ? *logTime : QDateTime::currentMSecsSinceEpoch();
    };
    sim::FakeTargets& targets = engine->fakeTargets();
    targets.stopTicking();
    targets.setClock(clock);
    for (int index : {0, 1})
        if (const auto ship = engine->fakeOwnShipManager().fakeOwnShip(index))
            ship->setClock(feeder ? std::function<qint64()>(clock) : std::function<qint64()>());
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

// The start's last two moments: the main window's first frame, and own ship's first fix on the
// chart.
void watchStart(host::StartTimeline& timeline, QQuickWindow* window, const std::shared_ptr<sim::FakeSdkManager>& engine,
                const std::shared_ptr<host::FirstFix>& firstFix)
{
    if (window) {
        // On the render thread; the timeline takes marks from any.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&timeline] {
                if (timeline.mark(QStringLiteral("firstFrame")))
                    std::fprintf(stderr, "ecs-host: first frame %s\n",
                                 qPrintable(timeline.sinceLaunch(QStringLiteral("firstFrame"))));
            },
            Qt::DirectConnection);
    }
    if (!engine)
        return;
    // The engine calls nobody back for a position: it is looked at ten times a second until
    // the first one.
    auto* look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, look, [&timeline, engine, firstFix, look] {
        const auto ship = engine->fakeOwnShipManager().fakeOwnShip(0);
        QGeoCoordinate position;
        if (ship)
            ship->position(position);
        if (!firstFix->shownAt(position))
            return;
        if (timeline.mark(QStringLiteral("firstFix")))
            std::fprintf(stderr, "ecs-host: first fix %s\n",
                         qPrintable(timeline.sinceLaunch(QStringLiteral("firstFix"))));
        look->deleteLater();
    });
    look->start(100);
}

// Loads and starts the module, runs the event loop, and shuts the module down.
int runModule(QGuiApplication& app, const HostOptions& options, const QString& systemRoot, host::ModuleLoader& module,
              const sim::Platform& platform, const std::shared_ptr<ConsoleLogger>& logger,
              std::unique_ptr<sim::NmeaFeeder>& feeder, host::StartTimeline& timeline, host::ProcessLoad& load)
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
        timeline.mark(QStringLiteral("moduleLoaded"));
        const auto engine = engineOf(platform);
        const auto firstFix = std::make_shared<host::FirstFix>();
        watchStart(timeline, mainWindow(), engine, firstFix);
        auto installedCharts = [engine] {
            lookAtInstalledCharts(engine ? engine->fakeSencManager().chartStore() : nullptr);
        };
        installedCharts();
        host::ModuleDriver driver(mainWindow(), [installedCharts, &platform] {
            installedCharts();
            printInstallationJournal(platform);
        });
        driver.setStoredRoutes(storedRoutes(platform));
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
        if (playNmea(options, platform, logger, feeder, firstFix)) {
            tickTargets(engine, feeder.get());
            publishRendezvous(app, platform, engine, options.rendezvous);
            if (options.exitAfter)
                quitAfter(app, *options.exitAfter, options.screenshot);
            load.countFrames(mainWindow());
            load.start();
            status = app.exec();
            load.finish();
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

// The buses Qt reaches by the environment, as the relays saw them: which, the longest a caller
// waited for an answer, the calls the relays answered themselves.
QJsonValue busesSection(const korvel::ecs::EnvironmentBuses& buses)
{
    QJsonArray relayed;
    for (const korvel::ecs::EnvironmentBuses::Relayed& bus : buses.installed())
        relayed.append(QJsonObject{{"variable", QString::fromStdString(bus.variable)},
                                   {"endpoint", QString::fromStdString(bus.endpoint)},
                                   {"bus", QString::fromStdString(bus.bus)}});
    // Each address of a relay's the run handed out: to Qt by a variable, or in a daemon's answer.
    QJsonArray endpoints;
    for (const korvel::ecs::BusRelay::Endpoint& endpoint : buses.endpoints())
        endpoints.append(QJsonObject{{"endpoint", QString::fromStdString(endpoint.address)},
                                     {"bus", QString::fromStdString(endpoint.bus)},
                                     {"handedOut", endpoint.handedOut}});
    return QJsonObject{{"relayed", relayed},
                       {"endpoints", endpoints},
                       {"longestWaitMs", double(buses.longestWaitMs())},
                       {"callsAnswered", double(buses.callsAnswered())},
                       {"peersServed", double(buses.peersServed())},
                       {"daemonsGreeted", double(buses.daemonsGreeted())}};
}

// Before the application object: nothing of the desktop session's own is read for the console
// (its theme, styles, fonts' and drivers' user files, caches), whatever its variables name. The
// console's home lies under the configuration root. False, with the reason, when it cannot be
// made.
bool decideDesktopVariables(const QString& root)
{
    const QString home = QDir(root).filePath(QStringLiteral("home"));
    // Qt and the driver write their caches there: never through a link to elsewhere.
    if (QFileInfo(home).isSymLink()) {
        std::fprintf(stderr, "ecs-host: the console's home %s is a link\n", qPrintable(home));
        return false;
    }
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "ecs-host: cannot create the console's home %s\n", qPrintable(home));
        return false;
    }
    namespace desktop = korvel::ecs::desktop;
    const desktop::Found before = desktop::look(desktop::processVariable);
    desktop::apply(QFile::encodeName(home).toStdString(), desktop::processVariable, desktop::setProcessVariable);
    QStringList left;
    for (const std::string& line : before.astray)
        left << QString::fromStdString(line);
    if (!left.isEmpty())
        std::fprintf(stderr, "ecs-host: the desktop's variables left out: %s\n",
                     qPrintable(left.join(QStringLiteral(", "))));
    return true;
}

int run(QGuiApplication& app, const HostOptions& options, host::StartTimeline& timeline,
        const korvel::ecs::EnvironmentBuses& buses)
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
    const auto mockServices = startMockServices(
        options.mockServices, ok, systemRoot, [&timeline, mode = options.mockServices](const QString& why) {
            if (why.isEmpty()) {
                if (timeline.mark(QStringLiteral("mockServices")))
                    std::fprintf(stderr, "ecs-host: mock services up %s\n",
                                 qPrintable(timeline.sinceLaunch(QStringLiteral("mockServices"))));
                return;
            }
            std::fprintf(stderr, "ecs-host: no mock services: %s\n", qPrintable(why));
            // Asked for by name, they are part of the run. Told on the mocks' waiting thread.
            if (mode == MockServices::Always)
                korvel::ecs::postTo(QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
        });
    if (!ok)
        return 1;
    // The routes database the backups dump and restore; started once the window is up, stopped
    // after the module.
    const auto routesDatabase = mockServices ? host::RoutesDatabase::prepare(options.root) : nullptr;
    if (routesDatabase)
        routesDatabase->startAfterFirstFrame();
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
    if (const auto database = routeStore(*platform).second; database && options.routesDbReadOnlySeconds > 0) {
        database->setReadOnly(true);
        std::fprintf(stderr, "ecs-host: the routes database refuses writes for %d s\n",
                     options.routesDbReadOnlySeconds);
        QTimer::singleShot(options.routesDbReadOnlySeconds * 1000, &app, [database] {
            database->setReadOnly(false);
            std::fprintf(stderr, "ecs-host: the routes database takes writes again\n");
        });
    }
    const auto outputs = makeOutputs(options, *platform);
    std::unique_ptr<sim::NmeaFeeder> feeder;
    // The bridge of this console and the simulated workstations.
    auto bridge = std::make_shared<sim::BridgePlayer>(platform->dispatcher(), platform->bridge(), options.bridgePeers);
    // The station-bus peer is a workstation of the bridge, the station routes are sent to; the
    // first --bridge-peer carries its SFI already.
    if (options.peer && options.bridgePeers.isEmpty())
        bridge->addWorkstation(sim::PeerStation::Options().sfi, QStringLiteral("ECDIS.2"));
    bridge->setEventLog([](const QString& line) { std::fprintf(stderr, "ecs-host: %s\n", qPrintable(line)); });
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
    report.add("start", [&timeline] { return timeline.section(); });
    report.add("buses", [&buses] { return busesSection(buses); });
    // What the run costs: sampled from the start of the play, so that a fixed window of the log
    // can be measured apart from the start-up.
    host::ProcessLoad load(10000);
    report.add("process", [&load] { return load.section(); });

    host::ModuleLoader module(options.module);
    int status = runModule(app, options, systemRoot, module, *platform, logger, feeder, timeline, load);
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
    host::endrequests::install();
    host::StartTimeline timeline;
    QCoreApplication::setApplicationName("ecs-host");
    // The project's version, which the system information page shows as the application's.
    QCoreApplication::setApplicationVersion(QStringLiteral(ECS_VERSION));
    // Every option is read and checked before anything starts.
    const HostOptions options = host::readOptions(argc, argv, defaultModulePath(), pageChoices());
    host::ModuleLoader::mapBeforeTheCheckers(options.module);

    // Qt keeps per-user runtime files in XDG_RUNTIME_DIR; a shell without a login session (a
    // root shell, a container) has none, and Qt would warn and use a directory of its own.
    QTemporaryDir runtime;
    if (runtime.isValid()) {
        host::endrequests::removeOnEarlyEnd(QFile::encodeName(runtime.path()));
        host::endrequests::removeOnEarlyEnd(QFile::encodeName(runtime.filePath(QStringLiteral("ibus-address"))));
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Before Qt: the buses Qt finds by the environment (the session bus its accessibility bridge
    // waits on at the first control, the input method's bus its input context connects to in the
    // application's constructor) are reached through relays bounded at every step. Gone after the
    // application, as the console's platform keeps them.
    korvel::ecs::EnvironmentBuses buses({}, korvel::ecs::EnvironmentBuses::windowLimits(),
                                        [&runtime](const std::string& content) -> std::string {
                                            if (!runtime.isValid())
                                                return {};
                                            const QString file = runtime.filePath(QStringLiteral("ibus-address"));
                                            // Read back by Qt in this process moments later, gone with the run: a sync would
                                            // only hold the start on a slow disk.
                                            korvel::ecs::AtomicWriter writer;
                                            writer.setSynced(false);
                                            if (!writer.write(file, QByteArray::fromStdString(content)))
                                                return {};
                                            return QFile::encodeName(file).toStdString();
                                        });
    if (buses.install()) {
        for (const korvel::ecs::EnvironmentBuses::Relayed& bus : buses.installed())
            std::fprintf(stderr, "ecs-host: %s relayed: %s\n", bus.variable.c_str(),
                         bus.bus.empty() ? "no bus" : bus.bus.c_str());
    }
    // After the relays, which follow the desktop's input method by its address file in its home.
    if (!decideDesktopVariables(options.root))
        return 1;
    // The route print preview's web engine shares the window's OpenGL contexts; as root (the
    // console's demo runs so) its renderer cannot have the sandbox.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QGuiApplication app(argc, argv);
    timeline.mark(QStringLiteral("qtUp"));
    QGuiApplication::setApplicationDisplayName("application-ecs");
    // In the codes of the module's language setting and texts.
    app.setProperty("supportedLanguages", QStringList{"en-EN", "ru-RU"});
    // Ctrl-C and SIGTERM from here on end the run in order, mock services included.
    host::endrequests::handOver(app, [&app](long long lateMs) { quitLate(app, lateMs); });

    const int status = run(app, options, timeline, buses);
    std::fprintf(stderr, "ecs-host: stopped\n");
    return status;
}
