#pragma once
#include <QString>
#include <QStringList>

class IRoutesDatabase;

namespace host {

// What marking a route active did: the route's uid and name, or the reason it did nothing.
struct MarkedRoute
{
    QString uid;  // empty when nothing was written
    QString name;
    QString error;
};

// Marks the first stored route (in the database's order) named `name` as the module's active
// route: its uid as "ACTIVATED_ROUTE_ID" in "common_data.json" of the module's current
// configuration under `configRoot`, as a console restarted in mid-voyage finds it, with the
// route page as the side page shown. The file's other keys are kept. A name with "_" for its
// blanks (as in the route's file name) matches too. Nothing is written when no route matches or
// the file is there but no JSON object (the module keeps such a file aside itself).
MarkedRoute markRouteActive(const QString& name, IRoutesDatabase& database, const QString& configRoot);

// Whether `name` names the route called `routeName`, as it is or with "_" for its blanks.
bool namesRoute(const QString& name, const QString& routeName);

// The names of the routes in these RTZ files (RTZP when a name ends in ".rtzp"), each read and
// checked as the import reads it; a file the import would refuse names none.
QStringList routeNamesInFiles(const QStringList& files);

// Why the import would refuse this route file (read as routeNamesInFiles reads it); empty when
// it holds a route.
QString routeFileProblem(const QString& file);

// The routes database of the data directory.
QString routesDatabasePath(const QString& dataDir);

}  // namespace host
