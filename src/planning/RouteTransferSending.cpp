// Sending routes to other stations and the RRT sentences of both directions.
#include "planning/RouteTransferModel.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RouteTransferFormat.h"
#include "sdk/IVoyageParameters.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;
using ulvaric::nmea::data::NmeaRRT;

namespace {

bool routeNameSendable(const QString& name)
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]+")));
    return rule.match(name).hasMatch();
}

}  // namespace

std::string RouteTransferModel::blockId(uint32_t blockNumber)
{
    char text[16];
    std::snprintf(text, sizeof text, "N%x", blockNumber);
    return text;
}

std::string RouteTransferModel::getCurrentRouteSensorId() const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return {};
    }
    std::vector<SensorConfig> configs;
    manager->getSensorConfigs(configs);
    for (const SensorConfig& config : configs)
        if (config.type == static_cast<int>(SensorType::Routes) && config.active)
            return config.id;
    return {};
}

bool RouteTransferModel::isActiveRouteSensor() const
{
    return !getCurrentRouteSensorId().empty();
}

bool RouteTransferModel::createRrtSentence(const RouteTranserStruct& record, QString& sentence) const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return false;
    }
    IVoyageState* voyage = m_links->voyage();
    if (!voyage) {
        LOG_E << "voyageprocessor is nullptr";
        return false;
    }
    const std::shared_ptr<Route> active = voyage->getVoyage();
    const bool monitored = active && active->name == record.RouteName;
    NmeaRRT rrt;
    rrt.setAddress("$" + manager->getSfi().substr(0, 2));
    rrt.setRouteName(transfer::utf8(record.RouteName));
    rrt.setRouteVersion(std::to_string(record.RouteVersion));
    if (monitored) {
        unsigned waypoint = 0;
        QVariant value;
        bool isInteger = false;
        const std::shared_ptr<IVoyageParameters> parameters = voyage->lastVoyageParameters();
        if (parameters && parameters->getAttributeValue(VP_NextWaypoint, value)) {
            const int next = value.toInt(&isInteger);
            if (isInteger)
                waypoint = static_cast<unsigned>(next);
        }
        rrt.setWaypoint(std::to_string(waypoint));
        rrt.setRouteStatus('M');
    } else {
        rrt.setRouteStatus('A');
    }
    const std::string text = rrt.serialize();
    if (text.empty())
        return false;  // the sentence would exceed its length
    sentence = QString::fromStdString(text);
    return true;
}

uint64_t RouteTransferModel::writeSentence(ISensorManager& manager, const std::string& sensorId,
                                           const QString& sentence, const std::string& sfi,
                                           const std::string& block) const
{
    std::map<WriteOption, std::any> options{{WriteOption::IsFile, false},
                                            {WriteOption::Destinations, std::vector<std::string>{sfi}}};
    if (!block.empty())
        options.emplace(WriteOption::BlockId, block);
    return manager.writeWithOptions(sensorId, sentence.toStdString(), options);
}

void RouteTransferModel::sendAnswerRrt(const RouteTranserStruct& record, NmeaRRT::IntendedAppStatus status)
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return;
    }
    NmeaRRT rrt;
    rrt.setAddress("$" + manager->getSfi().substr(0, 2));
    rrt.setRouteName(transfer::utf8(record.RouteName));
    rrt.setRouteVersion(std::to_string(record.RouteVersion));
    rrt.setRouteStatus(record.IsMonitored ? 'M' : 'A');
    rrt.setReport('A');
    rrt.setIntendedAppStatus(status);
    const std::string text = rrt.serialize();
    if (text.empty()) {
        LOG_E << "Failed to create RRT";
        return;
    }
    const std::string sensorId = getCurrentRouteSensorId();
    if (sensorId.empty()) {
        LOG_E << "No working route sensor";
        return;
    }
    if (writeSentence(*manager, sensorId, QString::fromStdString(text), record.SenderSfi, {}) == 0)
        LOG_E << "sending error";
}

// --- Sending

void RouteTransferModel::sendRouteToReceivers(int routeIndex, const QStringList& receiversList, bool isZip)
{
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
    const std::string path = QDir(spool).filePath(name + QLatin1String(format.extension)).toStdString();
    const std::string sensorId = getCurrentRouteSensorId();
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
        if (messageId == 0)
            continue;
        LOG_T << "route " << name << " sent to " << sfi << " as message " << messageId;
        RouteTranserStruct record;
        record.RouteName = route->name;
        record.RouteVersion = route->version;
        record.RouteChangedTime = route->changedTime;
        record.ReceiverSfi = sfi;
        record.TransferStatus = 0;
        record.TimeSent = m_links->now();
        record.PathToFile = path;
        record.MessageId = messageId;
        record.IsProcessed = false;
        putFront(false, record);
    }
    saveJson(false);
}

void RouteTransferModel::updateSendRouteStatus(const SensorWriteStatus& status)
{
    if (!status.success || status.messageNumber == 0)
        return;
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return;
    }
    // The first sent record still waiting for this write's outcome.
    const auto pendingRow = [this, &status] {
        size_t row = 0;
        while (row < m_sent.size() && (m_sent[row].MessageId != status.messageNumber || m_sent[row].IsProcessed))
            ++row;
        return row;
    };
    size_t row = pendingRow();
    if (row == m_sent.size())
        return;  // the outcome of another write, an answer sentence among them
    const RouteTranserStruct record = m_sent[row];
    QString sentence;
    if (!createRrtSentence(record, sentence)) {
        LOG_E << "Failed to create RRT";
        return;
    }
    const uint32_t blockNumber = getMEIProperty<uint32_t>(status.properties, MEIProperty::BlockNumber, 0);
    const std::string block = blockId(blockNumber);
    LOG_T << "block number " << blockNumber;
    const std::string sensorId = getCurrentRouteSensorId();
    if (sensorId.empty()) {
        LOG_E << "No working route sensor";
        return;
    }
    if (writeSentence(*manager, sensorId, sentence, record.ReceiverSfi, block) == 0) {
        LOG_E << "Failed to send RRT";
        return;
    }
    LOG_T << "RRT of route " << transfer::utf8(record.RouteName) << " sent to " << record.ReceiverSfi;
    // The write may have delivered events on this thread: find the record again.
    row = pendingRow();
    if (row == m_sent.size())
        return;
    RouteTranserStruct& sent = m_sent[row];
    sent.TransferStatus = 0;
    sent.IsProcessed = true;
    sent.MessageId = kNoPending;
    announceRow(false, static_cast<int>(row));
    checkRouteToDelete(sent);
    saveJson(false);
}

bool RouteTransferModel::checkRouteToDelete(const RouteTranserStruct& record)
{
    if (!m_links->routesDatabase()) {
        LOG_E << "routeDbManager is nullptr";
        return false;
    }
    // All records of one send share its file; another send of the same name writes the same
    // file again. It stays while any write that carries it is pending.
    for (const RouteTranserStruct& other : m_sent)
        if (other.MessageId != kNoPending && other.PathToFile == record.PathToFile)
            return true;
    removeFile(record.PathToFile);
    return true;
}

void RouteTransferModel::checkForRepliesTimeout()
{
    const int64_t now = m_links->now();
    bool changed = false;
    for (RouteTranserStruct& record : m_sent) {
        if (record.TransferStatus == 0 && now - record.TimeSent > kReplyTimeout) {
            record.TransferStatus = 5;
            changed = true;
        }
    }
    if (!changed)
        return;
    saveJson(false);
    announceAll(false);
}

}  // namespace korvel::ecs::gui
