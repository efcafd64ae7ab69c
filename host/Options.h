#pragma once
// The demo host's command line: what each option says in --help, and the options read and
// checked before anything starts.
#include <optional>

#include <QString>
#include <QStringList>

#include "Pages.h"

namespace host {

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
    int routesDbReadOnlySeconds = 0;  // the routes database refuses writes for that long from the start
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

// The arguments without the GUI application's own options (-platform NAME, -style=NAME, ...),
// which it takes out of argv itself when it is made.
QStringList withoutGuiOptions(const QStringList& arguments);

// Reads the options before any GUI object exists, so that none needs a display: answers --help
// and --version and ends with status 0; ends with status 1 and the reason for an unknown option,
// an argument that is no option, a missing or bad value, a file that is not there, a directory
// that cannot be made or written in, a route to activate that no --route file holds and the
// data directory's routes database does not store, a page the host cannot open. `defaultModule`
// is loaded when --module is not given.
HostOptions readOptions(int argc, char** argv, const QString& defaultModule, const PageChoices& pages);

}  // namespace host
