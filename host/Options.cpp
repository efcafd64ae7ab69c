/*
 * Turns the command line into a HostOptions, or ends the process with a line on standard error at
 * the first thing it cannot accept. readOptions drops Qt's GUI switches, parses the rest against
 * the table in describeOptions, then checks the values with small helpers that either return or
 * end the process. The order of the checks matters: the configuration root comes before the files
 * that may lie under it, and the root, data directory and route files before the route to
 * activate. Directories are tested here, not made.
 */
#include "Options.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "ActiveRoute.h"
#include "ModuleDriver.h"
#include "routes/FakeRoutesDatabase.h"

namespace host {

namespace {

// An entry with a value name takes a value, one without is a plain switch. A default given here
// comes back from value() even when the option was not typed, so readOptions asks isSet() where
// the two cases differ. A new option needs its entry here and its reading there under the same
// name.
void describeOptions(QCommandLineParser& parser, const PageChoices& pages)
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
         "shared data in DIR/shared, data in DIR/data, ...). Default: ~/.ecs-host. A new DIR is a "
         "console's first start.",
         "DIR", QDir::homePath() + "/.ecs-host"},
        {"data", "Data directory (default: the one under --config).", "DIR"},
        {"exit-after", "Quit cleanly after SECONDS, at most 24 days (the module is shut down, exit code 0).",
         "SECONDS"},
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
         "skipped, alerts, stored routes, installed charts, the start's timeline, ...).",
         "FILE"},
        {"route",
         "Before the module starts, import the RTZ route file FILE (RTZP when it ends in .rtzp) into "
         "the routes database, unless a stored route has its name. May be given more than once.",
         "FILE"},
        {"activate-route",
         "After the --route imports, mark the first stored route named NAME (\"_\" may stand for its "
         "blanks) as the active route in the module's common data, with the route page beside the "
         "chart, so that the module takes it up at its start as after a restart in mid-voyage. Refused "
         "before the start when no --route file holds a route of that name and the routes database of the "
         "data directory stores none.",
         "NAME"},
        {"vdr-failing", "The VDR output reports every transfer as failed (the \"Lost VDR\" alert)."},
        {"routes-db-read-only",
         "The routes database refuses every write, as a read-only file does, for the first SECONDS of the run "
         "(after the --route imports); then it takes them again.",
         "SECONDS"},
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
         "engine refused the file, and how long the window went without answering meanwhile; then, for the "
         "10 s after, the main chart's slowest frame and the window's longest silence.",
         "FILE"},
        {"open-page", openPageHelp(pages), "NAME"},
        {"navtex",
         "NAVTEX broadcast text (ZCZC ... NNNN) for the receiver's store: all but the last message at "
         "start, the last one 10 s later as a new reception.",
         "FILE", QStringLiteral(ECS_DEMO_CHARTS "/../navtex/sample.txt")},
        {"no-navtex", "Receive no NAVTEX messages."},
        {"press-keys",
         "After start, press these key combinations on the main window one second apart, as the "
         "officer would (comma-separated, e.g. F2,Ctrl+J,Alt+F3; \"Win L\" is the left Windows key; "
         "\"Click NAME/NAME\" taps the middle of the item of the last name within the one of the first, "
         "scrolled into view, e.g. \"Click draught/plusFace\" on the page --open-page opened; a press that "
         "no part of it took is told).",
         "KEYS"},
        {"rendezvous",
         "Every 10 s publish the rendezvous with the AIS target of that MMSI (event 39), as the host "
         "works it out: own ship's position at the closest approach, its time, TCPA and CPA.",
         "MMSI"},
    });
}

// Does not return, so the checks can go on without an else. std::exit does not unwind the stack,
// and destructors of the callers' locals do not run: hold nothing at a call that must be cleaned
// up.
[[noreturn]] void refuse(const QString& text)
{
    std::fprintf(stderr, "ecs-host: %s\n", qPrintable(text));
    std::exit(1);
}

// A file the option names must be there to be read.
QString readableFile(const QString& option, const QString& value)
{
    const QFileInfo file(value);
    if (!file.exists())
        refuse(QStringLiteral("--%1: there is no %2").arg(option, value));
    // isFile() is false for directories, pipes and devices, so only regular files, or links to
    // them, pass.
    if (!file.isFile() || !file.isReadable())
        refuse(QStringLiteral("--%1: %2 is no file to read").arg(option, value));
    return file.absoluteFilePath();
}

// Whether a file can be made in the directory: tried rather than asked, since root passes every
// permission check, but not a read-only mount or /proc.
void probeDirectory(const QString& option, const QString& dir)
{
    // Qt puts a unique ending in place of the X's, so no existing file is touched, and removes the
    // file when `probe` goes out of scope.
    QTemporaryFile probe(dir + QStringLiteral("/.ecs-host-XXXXXX"));
    if (!probe.open())
        refuse(QStringLiteral("--%1: cannot write in %2: %3").arg(option, dir, probe.errorString()));
}

// A file the run writes (at its end, so a place it cannot write is found now): its directory must
// take a file, or lie under the configuration root, which the run makes.
QString writableFile(const QString& option, const QString& value, const QString& root)
{
    const QFileInfo file(value);
    if (file.isDir())
        refuse(QStringLiteral("--%1: %2 is a directory").arg(option, value));
    const QString dir = file.absolutePath();
    // An existing directory is probed; a missing one passes only at or below the root. The slash
    // added to the root matters: with the root /tmp/a, the directory /tmp/a/out passes and /tmp/ab
    // does not.
    if (QFileInfo(dir).isDir())
        probeDirectory(option, dir);
    else if (dir != root && !dir.startsWith(root + QLatin1Char('/')))
        refuse(QStringLiteral("--%1: there is no directory %2").arg(option, dir));
    return file.absoluteFilePath();
}

// A directory the run writes in, made when missing: nothing else may stand at its name or in its
// way, and the nearest part of it that is there must take a file.
QString writableDirectory(const QString& option, const QString& value)
{
    const QFileInfo dir(value);
    if (dir.exists() && !dir.isDir())
        refuse(QStringLiteral("--%1: %2 is no directory").arg(option, value));
    QString there = dir.absoluteFilePath();
    // Climbs to the nearest name that exists; "/" ends it at the latest. For /tmp/a/b/c with only
    // /tmp/a there, it goes by /tmp/a/b to /tmp/a, and the probe is made in /tmp/a.
    while (!QFileInfo::exists(there))
        there = QFileInfo(there).absolutePath();
    if (!QFileInfo(there).isDir())
        refuse(QStringLiteral("--%1: cannot make %2: %3 is no directory").arg(option, value, there));
    probeDirectory(option, there);
    return dir.absoluteFilePath();
}

// The longest wait a Qt timer takes, in seconds.
constexpr double kMaxExitAfterSeconds = INT_MAX / 1000;

// --activate-route names a route the run will have: one in a --route file, or one stored in the
// routes database of the data directory. A database that cannot be read now leaves the question
// to the run, which says what it found.
void checkRouteToActivate(const HostOptions& options)
{
    QStringList known = routeNamesInFiles(options.routes);
    // The platform's data path lies under the root unless --data names another.
    const QString dataDir = options.data.isEmpty() ? options.root + QStringLiteral("/data") : options.data;
    // No answer ends the check without a verdict. A database that was read but holds no routes
    // does not: then the names from the route files decide alone.
    const auto stored = sim::FakeRoutesDatabase::storedNames(routesDatabasePath(dataDir));
    if (!stored)
        return;
    known += *stored;
    for (const QString& name : known) {
        if (namesRoute(options.activateRoute, name))
            return;
    }
    refuse(QStringLiteral("--activate-route: no route \"%1\" is stored in %2 or given with --route")
               .arg(options.activateRoute, dataDir));
}

}  // namespace

// Takes Qt's own GUI switches out, with their values, because the parser would refuse them as
// unknown. The rest keeps its order, program name first: of `-geometry 800x600 --speed 2` behind
// it, `--speed 2` is left.
QStringList withoutGuiOptions(const QStringList& arguments)
{
    // These take a value, as the next argument or after an equals sign. Neither list may hold a
    // name of the host's own options, or that option would vanish unread.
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
        // The first argument is the program and stays whatever it looks like. A lone "-" has an
        // empty name, is in neither list and stays, which --nmea needs for standard input.
        const bool option = i > 0 && a.startsWith('-') && name.size() < a.size();
        const int equals = name.indexOf('=');
        const QString bare = equals < 0 ? name : name.left(equals);
        if (option && flags.contains(bare))
            continue;
        if (option && withValue.contains(bare)) {
            // With `-style=fusion` the value goes along in the same argument; with `-style fusion`
            // the index steps over the next one. A switch at the very end steps past the list, and
            // the loop ends.
            if (equals < 0)
                ++i;  // its value follows
            continue;
        }
        kept << a;
    }
    return kept;
}

// Call it before the application object is made: the help and version branch makes one of its own,
// and Qt allows only one at a time.
HostOptions readOptions(int argc, char** argv, const QString& defaultModule, const PageChoices& pages)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describeOptions(parser, pages);
    if (!parser.parse(withoutGuiOptions(arguments)))
        refuse(parser.errorText());
    if (parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version")) {
        QCoreApplication app(argc, argv);  // the parser takes the program's name from it
        // showVersion() and showHelp() end the process, so process() is reached for --help-all
        // alone, which it answers.
        if (parser.isSet("version"))
            parser.showVersion();
        if (parser.isSet("help"))
            parser.showHelp(0);
        parser.process(app);
    }

    // A log named without --nmea would go unplayed while the default voyage plays.
    if (!parser.positionalArguments().isEmpty())
        refuse(QStringLiteral("%1 is no option (a log to play goes with --nmea; --help lists the options)")
                   .arg(parser.positionalArguments().first()));

    HostOptions options;
    options.module = parser.isSet("module") ? parser.value("module") : defaultModule;
    if (!QFileInfo(options.module).isFile())
        refuse(QStringLiteral("cannot load the module: there is no %1").arg(options.module));
    // Checked early because the output files below are compared with it; without --config this is
    // the default, tested in the same way.
    options.root = writableDirectory("config", parser.value("config"));
    // Stays empty without --data; checkRouteToActivate reads that as the root's own data
    // directory.
    if (parser.isSet("data"))
        options.data = writableDirectory("data", parser.value("data"));
    // Shared by several conversions below: each sets it anew, so test it before the next one.
    bool ok = false;
    options.logLevel = parser.value("log-level").toInt(&ok);
    if (!ok || options.logLevel < 0 || options.logLevel > 5)
        refuse(QStringLiteral("--log-level needs a severity from 0 to 5"));
    if (parser.isSet("exit-after")) {
        options.exitAfter = parser.value("exit-after").toDouble(&ok);
        if (!ok || !(*options.exitAfter >= 0 && *options.exitAfter <= kMaxExitAfterSeconds))
            refuse(QStringLiteral("--exit-after needs a number of seconds from 0 to %1 (24 days)")
                       .arg(kMaxExitAfterSeconds, 0, 'f', 0));
    }
    if (parser.isSet("screenshot")) {
        // Taken as the run ends on its timer: a run ended otherwise would take none.
        if (!options.exitAfter)
            refuse(QStringLiteral("--screenshot needs --exit-after: the picture is taken just before quitting"));
        options.screenshot = writableFile("screenshot", parser.value("screenshot"), options.root);
    }
    // Tells a log the user asked for from the built-in one: only the first must exist, so a
    // missing demo voyage does not end the run here.
    options.nmeaNamed = parser.isSet("nmea");
    if (parser.isSet("nmea") && parser.isSet("no-nmea"))
        refuse(QStringLiteral("--nmea and --no-nmea exclude each other"));
    if (!parser.isSet("no-nmea"))
        options.nmea = parser.value("nmea");
    if (options.nmeaNamed && options.nmea != QLatin1String("-"))
        options.nmea = readableFile("nmea", options.nmea);
    options.speed = parser.value("speed").toDouble(&ok);
    if (!ok || !std::isfinite(options.speed) || options.speed <= 0)
        refuse(QStringLiteral("--speed needs a positive number"));
    if (parser.isSet("mock-services") && parser.isSet("no-mock-services"))
        refuse(QStringLiteral("--mock-services and --no-mock-services exclude each other"));
    if (parser.isSet("mock-services"))
        options.mockServices = MockServices::Always;
    else if (parser.isSet("no-mock-services"))
        options.mockServices = MockServices::Never;
    if (parser.isSet("report"))
        options.report = writableFile("report", parser.value("report"), options.root);
    for (const QString& route : parser.values("route")) {
        // The absolute path is kept and examined for a route; the message shows the name as it was
        // typed.
        options.routes << readableFile("route", route);
        if (const QString problem = routeFileProblem(options.routes.last()); !problem.isEmpty())
            refuse(QStringLiteral("--route: %1 holds no route to import: %2").arg(route, problem));
    }
    options.activateRoute = parser.value("activate-route");
    // value() is empty both for an absent option and for an empty name, so isSet() has to tell
    // them apart.
    if (parser.isSet("activate-route") && options.activateRoute.trimmed().isEmpty())
        refuse(QStringLiteral("--activate-route needs the name of a route"));
    // Uses the route files, the root and the data directory collected above, so it cannot move
    // ahead of them.
    if (parser.isSet("activate-route"))
        checkRouteToActivate(options);
    options.vdrFailing = parser.isSet("vdr-failing");
    if (parser.isSet("routes-db-read-only")) {
        bool number = false;
        options.routesDbReadOnlySeconds = parser.value("routes-db-read-only").toInt(&number);
        if (!number || options.routesDbReadOnlySeconds <= 0)
            refuse(QStringLiteral("--routes-db-read-only needs a number of seconds above 0"));
    }
    options.bridgePeers = parser.values("bridge-peer");
    for (const QString& peer : options.bridgePeers) {
        if (peer.trimmed().isEmpty())
            refuse(QStringLiteral("--bridge-peer needs a name"));
    }
    options.peer = !parser.isSet("no-peer");
    if (parser.isSet("charts-root"))
        options.chartsRoot = writableDirectory("charts-root", parser.value("charts-root"));
    options.installCharts = parser.value("install-charts");
    options.dataset = parser.value("dataset");
    // Differing emptiness means one was given without the other. Both empty is a run without an
    // installation.
    if (options.installCharts.isEmpty() != options.dataset.isEmpty())
        refuse(QStringLiteral("--install-charts and --dataset go together"));
    if (!options.installCharts.isEmpty() && !QFileInfo::exists(options.installCharts))
        refuse(QStringLiteral("--install-charts: there is no %1").arg(options.installCharts));
    if (parser.isSet("import-user-chart"))
        options.importUserChart = readableFile("import-user-chart", parser.value("import-user-chart"));
    options.openPage = parser.value("open-page");
    if (parser.isSet("open-page")) {
        // An empty answer from pageProblem means no objection; any other text becomes the message.
        if (const QString problem = pageProblem(options.openPage, pages); !problem.isEmpty())
            refuse(QStringLiteral("--open-page: ") + problem);
    }
    if (parser.isSet("navtex") && parser.isSet("no-navtex"))
        refuse(QStringLiteral("--navtex and --no-navtex exclude each other"));
    // A named file must be readable and becomes an absolute path; the built-in sample is taken
    // without a test.
    if (parser.isSet("navtex"))
        options.navtex = readableFile("navtex", parser.value("navtex"));
    else if (!parser.isSet("no-navtex"))
        options.navtex = parser.value("navtex");
    if (parser.isSet("press-keys")) {
        // Empty parts are skipped: "F2,,Ctrl+J" gives two steps. A comma always splits, so no item
        // name in a click step can hold one.
        options.pressKeys = parser.value("press-keys").split(',', Qt::SkipEmptyParts);
        for (const QString& keys : options.pressKeys) {
            // A step may be a key or a click: it is refused only when keyOf gives key 0 and
            // clickPath an empty list. Steps are kept with their blanks; the trimming is for the
            // message.
            if (ModuleDriver::keyOf(keys).first == 0 && ModuleDriver::clickPath(keys).isEmpty())
                refuse(QStringLiteral("--press-keys: no key %1 to press").arg(keys.trimmed()));
        }
    }
    if (parser.isSet("rendezvous")) {
        const QString mmsi = parser.value("rendezvous");
        options.rendezvous = mmsi.toULong(&ok);
        // The pattern fixes the length and shuts out signs, the second test shuts out 000000000.
        // Nine digits are at most 999999999 and fit, so `ok` needs no look. Leading zeros are lost
        // in the number: 002345678 becomes 2345678.
        if (!QRegularExpression(QStringLiteral("^[0-9]{9}$")).match(mmsi).hasMatch() || options.rendezvous == 0)
            refuse(QStringLiteral("--rendezvous needs an MMSI of 9 digits"));
    }
    return options;
}

}  // namespace host
