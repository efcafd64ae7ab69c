// Sending routes to other stations: their files, the information sentence after each file's
// write, and the replies awaited.
#include "planning/RouteTransferModel.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "core/Log.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RouteTransferFormat.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;

namespace {

// An empty name fails too, and so do dots and slashes: "../x" would otherwise lead out of the
// spool folder.
bool routeNameSendable(const QString& name)
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]+")));
    return rule.match(name).hasMatch();
}

}  // namespace

// An empty sensor id means that there is no route sensor to write to.
bool RouteTransferModel::isActiveRouteSensor() const
{
    return !m_sentences.routeSensorId().empty();
}

// --- Sending

void RouteTransferModel::sendRouteToReceivers(int routeIndex, const QStringList& receiversList, bool isZip)
{
    // Writes the route once into the spool folder, then starts one write for each receiver and
    // puts a pending record in the sent list for each write taken. updateSendRouteStatus finishes
    // those records when the outcomes arrive.
    const std::shared_ptr<IRoutesDatabaseManager> database = m_links->routesDatabase();
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!m_links->hasGui() || !database || !manager) {
        LOG_E << "Gui or routesDbManager or sensorManager is nullptr";
        return;
    }
    if (!m_links->hasRouteList()) {
        LOG_E << "RouteListModel is nullptr";
        return;
    }
    std::shared_ptr<Route> route;
    if (!m_links->getRouteByIndex(routeIndex, route) || !route) {
        LOG_E << "Failed to get route";
        return;
    }
    // The spool file is named after the route: only the list's name rule keeps it inside.
    const QString name = transfer::text(route->name);
    if (!routeNameSendable(name)) {
        LOG_E << "route \"" << name << "\" not sent: its name may hold only Latin letters, digits and underscores";
        return;
    }
    const QString spool = m_links->sentSpool();
    QDir().mkpath(spool);
    if (!database->writeTransferFile(*route, spool, isZip)) {
        LOG_E << "Failed to create temp route rtz";
        return;
    }
    const transfer::Format& format = transfer::format(isZip);
    // Built from the same name and format as the file just written. It must be the path
    // writeTransferFile used, as the writes and checkRouteToDelete go by it.
    const std::string path = QDir(spool).filePath(name + QLatin1String(format.extension)).toStdString();
    const std::string sensorId = m_sentences.routeSensorId();
    if (sensorId.empty()) {
        LOG_E << "No working route sensor";
        return;
    }
    for (const QString& receiver : receiversList) {
        const std::string sfi = receiver.toStdString();
        const std::map<WriteOption, std::any> options{{WriteOption::IsFile, true},
                                                      {WriteOption::Destinations, std::vector<std::string>{sfi}},
                                                      {WriteOption::MimeType, std::string(format.mime)},
                                                      {WriteOption::Headers, std::vector<std::string>{format.header}}};
        const uint64_t messageId = manager->writeWithOptions(sensorId, path, options);
        // Message id 0 means the write was not taken: this receiver gets no record and the loop
        // goes on with the others. That is also why updateSendRouteStatus can ignore outcomes
        // numbered 0.
        if (messageId == 0)
            continue;
        LOG_T << "route " << name << " sent to " << sfi << " as message " << messageId;
        RouteTranserStruct record;
        record.RouteName = route->name;
        record.RouteVersion = route->version;
        record.RouteChangedTime = route->changedTime;
        record.ReceiverSfi = sfi;
        // With status 0 the record waits for a reply until checkForRepliesTimeout gives up on it.
        record.TransferStatus = 0;
        record.TimeSent = m_links->now();
        record.PathToFile = path;
        record.MessageId = messageId;
        record.IsProcessed = false;
        putFront(false, record);
    }
    // One save for all receivers, after the loop.
    save(false);
}

// Takes the outcome of a file write, finds its record by message number, sends the information
// sentence and only then marks the record as done. If the sentence cannot be sent the record stays
// pending.
void RouteTransferModel::updateSendRouteStatus(const SensorWriteStatus& status)
{
    if (!status.success || status.messageNumber == 0)
        return;
    if (!m_links->sensorManager()) {
        LOG_E << "sensorManager is nullptr";
        return;
    }
    // The first sent record still waiting for this write's outcome.
    const auto pendingRow = [this, &status] {
        size_t row = 0;
        while (row < sent().size() && (sent()[row].MessageId != status.messageNumber || sent()[row].IsProcessed))
            ++row;
        return row;
    };
    size_t row = pendingRow();
    if (row == sent().size())
        return;  // the outcome of another write, an answer sentence among them
    // A copy, as the list may change while the sentence is being sent and a reference into it
    // could then point to another record or to none.
    const RouteTranserStruct record = sent()[row];
    const uint32_t blockNumber = getMEIProperty<uint32_t>(status.properties, MEIProperty::BlockNumber, 0);
    LOG_T << "block number " << blockNumber;
    if (!m_sentences.sendInformation(record, RouteExchangeSentences::blockId(blockNumber)))
        return;
    // The write may have delivered events on this thread: find the record again.
    row = pendingRow();
    if (row == sent().size())
        return;
    RouteTranserStruct& done = sent()[row];
    done.TransferStatus = 0;
    done.IsProcessed = true;
    // Has to come before checkRouteToDelete: with its old message id this record would itself keep
    // the file in place.
    done.MessageId = kNoPending;
    announceRow(false, static_cast<int>(row));
    checkRouteToDelete(done);
    save(false);
}

// With three receivers the file survives the first two outcomes and is removed at the third. The
// result is false just when there is no routes database; it does not tell whether the file was
// removed.
bool RouteTransferModel::checkRouteToDelete(const RouteTranserStruct& record)
{
    if (!m_links->routesDatabase()) {
        LOG_E << "routeDbManager is nullptr";
        return false;
    }
    // All records of one send share its file; another send of the same name writes the same
    // file again. It stays while any write that carries it is pending.
    for (const RouteTranserStruct& other : sent())
        if (other.MessageId != kNoPending && other.PathToFile == record.PathToFile)
            return true;
    removeFile(record.PathToFile);
    return true;
}

void RouteTransferModel::checkForRepliesTimeout()
{
    const int64_t now = m_links->now();
    bool changed = false;
    for (RouteTranserStruct& record : sent()) {
        // Strictly longer than the limit, and for status 0 alone; records of another status are
        // left as they are.
        if (record.TransferStatus == 0 && now - record.TimeSent > kReplyTimeout) {
            record.TransferStatus = 5;
            changed = true;
        }
    }
    // Without a change neither the file nor the views are touched.
    if (!changed)
        return;
    save(false);
    announceAll(false);
}

}  // namespace korvel::ecs::gui
