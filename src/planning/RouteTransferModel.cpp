#include "planning/RouteTransferModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/SystemPaths.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RoutesListModel.h"
#include "routes/Routes.h"
#include "sdk/IVoyageParameters.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;
using ulvaric::nmea::data::NmeaRRT;

namespace {

const QString kTransferDirName = QStringLiteral("routes_plugin");
const QString kReceivedFileName = QStringLiteral("receivedRoutes.json");
const QString kSentFileName = QStringLiteral("sentRoutes.json");
const QString kTransferTimeFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");

struct TransferFormat
{
    const char* extension;
    const char* mime;
    const char* header;
};
constexpr TransferFormat kPlainRoute{".rtz", "application/xml", "RTZ/1.0\r\n"};
constexpr TransferFormat kZippedRoute{".rtzp", "application/zip", "RTZP/1.0\r\n"};

const TransferFormat& transferFormat(bool zipped)
{
    return zipped ? kZippedRoute : kPlainRoute;
}

QString transferText(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

std::string transferUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// What a route name the officer gives may hold, as the route editor's name field: Latin and
// Cyrillic letters, digits, "_", "-" and blanks.
bool routeNameCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == ' ' || (u >= 0x0400 && u <= 0x04FF);
}

QString transferTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(kTransferTimeFormat);
}

// A stored number as the integer it was written as; 0 when it is no number, not integral or
// out of range.
template<class T> T storedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return 0;
    if (d < static_cast<double>(std::numeric_limits<T>::min()) || d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return 0;
    return static_cast<T>(d);
}

std::string storedBytes(const QJsonValue& value)
{
    return value.isString() ? value.toString().toStdString() : std::string();
}

bool routeNameSendable(const QString& name)
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]+")));
    return rule.match(name).hasMatch();
}

}  // namespace

// --- Default links: the core and the GUI root

bool RouteExchangeLinks::hasGui() const
{
    return lookup::guiRoot(lookup::quiet) != nullptr;
}

std::shared_ptr<ISensorManager> RouteExchangeLinks::sensorManager() const
{
    return lookup::sensorManager(lookup::quiet);
}

std::shared_ptr<IRoutesDatabaseManager> RouteExchangeLinks::routesDatabase() const
{
    return lookup::routesDatabaseManager(lookup::quiet);
}

bool RouteExchangeLinks::hasRouteStore() const
{
    return lookup::routes(lookup::quiet) != nullptr;
}

bool RouteExchangeLinks::importRoute(const QString& path, bool zipped, const QString& newName) const
{
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->importRoute(path, zipped, newName);
}

bool RouteExchangeLinks::deleteRoute(const QString& uid) const
{
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->deleteRoute(uid);
}

bool RouteExchangeLinks::isRouteNameTaken(const QString& name) const
{
    Routes* routes = lookup::routes(lookup::quiet);
    return routes && routes->hasRouteNamed(name);
}

RoutesListModel* RouteExchangeLinks::routeList() const
{
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    return gui ? gui->routesListModel() : nullptr;
}

bool RouteExchangeLinks::hasRouteList() const
{
    return routeList() != nullptr;
}

bool RouteExchangeLinks::getRouteByIndex(int row, std::shared_ptr<Route>& route) const
{
    RoutesListModel* list = routeList();
    return list && list->getRouteByIndex(row, route);
}

QString RouteExchangeLinks::checkIfRouteExist(const RouteTranserStruct& record) const
{
    RoutesListModel* list = routeList();
    return list ? list->checkIfRouteExist(record) : QString();
}

IVoyageState* RouteExchangeLinks::voyage() const
{
    return lookup::voyageState(lookup::quiet);
}

QString RouteExchangeLinks::configurationRoot() const
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    return settings ? QString::fromStdString(settings->getAppPaths().configRoot) : QString();
}

QString RouteExchangeLinks::sentSpool() const
{
    return SystemPaths::current().sentRoutesSpool;
}

QString RouteExchangeLinks::receivedSpool() const
{
    return SystemPaths::current().receivedRoutesSpool;
}

int64_t RouteExchangeLinks::now() const
{
    return QDateTime::currentSecsSinceEpoch();
}

// --- The model

RouteTransferModel::RouteTransferModel(QObject* parent)
    : QAbstractTableModel(parent), m_links(std::make_unique<RouteExchangeLinks>())
{
}

RouteTransferModel::~RouteTransferModel() = default;

void RouteTransferModel::setLinks(std::unique_ptr<RouteExchangeLinks> links)
{
    if (links)
        m_links = std::move(links);
}

bool RouteTransferModel::initialize()
{
    m_storageDir = m_links->configurationRoot() + QLatin1Char('/') + kTransferDirName;
    if (!QDir().mkpath(m_storageDir))
        LOG_E << "failed to create " << m_storageDir;
    readJson(true);
    readJson(false);
    if (RoutesListModel* routeList = m_links->hasGui() ? m_links->routeList() : nullptr)
        connect(this, &RouteTransferModel::showInfo, routeList, &RoutesListModel::showInfo, Qt::UniqueConnection);
    if (m_timerId == 0)
        m_timerId = startTimer(m_replyInterval, Qt::CoarseTimer);
    checkForWaitingRoutes();
    return true;
}

// --- Table face

void RouteTransferModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        checkForRepliesTimeout();
    else
        QAbstractTableModel::timerEvent(event);
}

int RouteTransferModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children: a row under a row would make views and the model tester recurse.
    if (parent.isValid())
        return 0;
    return static_cast<int>((m_isReceivedPage ? m_received : m_sent).size());
}

int RouteTransferModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_isReceivedPage ? 7 : 8;
}

QVariant RouteTransferModel::data(const QModelIndex& index, int role) const
{
    const Records& records = m_isReceivedPage ? m_received : m_sent;
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= records.size())
        return {};
    const RouteTranserStruct& r = records[static_cast<size_t>(index.row())];
    switch (role) {
    case RouteNameRole: return transferText(r.RouteName);
    case RouteVersionRole: return r.RouteVersion;
    case RouteTimeChangedRole: return r.RouteChangedTime == 0 ? tr("N/D") : transferTime(r.RouteChangedTime);
    case SenderNameRole: return QString::fromStdString(r.SenderSfi);
    case ReceiverNameRole: return QString::fromStdString(r.ReceiverSfi);
    case StatusRole: return r.TransferStatus;
    case TimeSentRole: return transferTime(r.TimeSent);
    case TimeReceivedRole: return transferTime(r.TimeReceived);
    case IsMonitoredRole: return r.IsMonitored;
    default: return {};
    }
}

QHash<int, QByteArray> RouteTransferModel::roleNames() const
{
    return {{RouteNameRole, "RouteNameRole"},
            {RouteVersionRole, "RouteVersionRole"},
            {RouteTimeChangedRole, "RouteTimeChangedRole"},
            {SenderNameRole, "SenderNameRole"},
            {ReceiverNameRole, "ReceiverNameRole"},
            {StatusRole, "StatusRole"},
            {TimeSentRole, "TimeSentRole"},
            {TimeReceivedRole, "TimeReceivedRole"},
            {IsMonitoredRole, "IsMonitoredRole"}};
}

void RouteTransferModel::setIsReceivedPage(bool received)
{
    if (received == m_isReceivedPage)
        return;
    beginResetModel();
    m_isReceivedPage = received;
    endResetModel();
    emit isReceivedPageChanged(received);
}

void RouteTransferModel::setIsWaitingReceivedRoute(bool waiting)
{
    if (waiting == m_isWaitingReceivedRoute)
        return;
    m_isWaitingReceivedRoute = waiting;
    emit isWaitingReceivedRouteChanged(waiting);
}

void RouteTransferModel::setReceiversNames(const QStringList& names)
{
    if (names == m_receiversNames)
        return;
    m_receiversNames = names;
    emit receiversNamesChanged(names);
}

void RouteTransferModel::announceRow(bool received, int row)
{
    if (shown(received) && row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RouteTransferModel::announceAll(bool received)
{
    if (shown(received) && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void RouteTransferModel::putFront(bool received, const RouteTranserStruct& record)
{
    const bool announce = shown(received);
    if (announce)
        beginInsertRows(QModelIndex(), 0, 0);
    list(received).push_front(record);
    if (announce)
        endInsertRows();
}

// --- Records and their files

QString RouteTransferModel::listFile(bool received) const
{
    return m_storageDir.isEmpty() ? QString()
                                  : QDir(m_storageDir).filePath(received ? kReceivedFileName : kSentFileName);
}

bool RouteTransferModel::rtstructToJson(const RouteTranserStruct& r, QJsonObject& o) const
{
    o = QJsonObject();
    o.insert("TransferStatus", r.TransferStatus);
    o.insert("RouteName", transferText(r.RouteName));
    o.insert("RouteVersion", r.RouteVersion);
    o.insert("RouteChangedTime", static_cast<double>(r.RouteChangedTime));
    o.insert("SenderSfi", QString::fromStdString(r.SenderSfi));
    o.insert("PathToFile", QString::fromStdString(r.PathToFile));
    o.insert("BlockId", QString::fromStdString(r.BlockId));
    o.insert("ReceiverSfi", QString::fromStdString(r.ReceiverSfi));
    o.insert("TimeSent", static_cast<double>(r.TimeSent));
    o.insert("TimeReceived", static_cast<double>(r.TimeReceived));
    o.insert("IsMonitored", r.IsMonitored);
    o.insert("IsZipped", r.IsZipped);
    o.insert("IsProcessed", r.IsProcessed);
    // The no-pending value is written as 2^64, the double nearest to it.
    o.insert("MessageId", static_cast<double>(r.MessageId));
    return true;
}

bool RouteTransferModel::jsonToRTStruct(const QJsonObject& o, RouteTranserStruct& r) const
{
    static const char* const keys[] = {
        "TransferStatus", "RouteName", "RouteVersion", "RouteChangedTime", "SenderSfi", "PathToFile",  "BlockId",
        "ReceiverSfi",    "TimeSent",  "TimeReceived", "IsMonitored",      "IsZipped",  "IsProcessed", "MessageId"};
    for (const char* key : keys)
        if (!o.contains(QLatin1String(key)))
            return false;
    const QJsonValue status = o.value("TransferStatus");
    const int32_t transferStatus = storedInteger<int32_t>(status);
    if (transferStatus < -1 || transferStatus > 5)
        return false;
    RouteTranserStruct read;
    read.TransferStatus = transferStatus;
    read.RouteName = o.value("RouteName").isString() ? o.value("RouteName").toString().toStdWString() : std::wstring();
    read.RouteVersion = storedInteger<int32_t>(o.value("RouteVersion"));
    read.RouteChangedTime = storedInteger<int64_t>(o.value("RouteChangedTime"));
    read.SenderSfi = storedBytes(o.value("SenderSfi"));
    read.PathToFile = storedBytes(o.value("PathToFile"));
    read.BlockId = storedBytes(o.value("BlockId"));
    read.ReceiverSfi = storedBytes(o.value("ReceiverSfi"));
    read.TimeSent = storedInteger<int64_t>(o.value("TimeSent"));
    read.TimeReceived = storedInteger<int64_t>(o.value("TimeReceived"));
    read.IsMonitored = o.value("IsMonitored").toBool(false);
    read.IsZipped = o.value("IsZipped").toBool(false);
    read.IsProcessed = o.value("IsProcessed").toBool(false);
    const QJsonValue message = o.value("MessageId");
    read.MessageId =
        message.isDouble() && message.toDouble() >= std::ldexp(1.0, 64) ? kNoPending : storedInteger<uint64_t>(message);
    r = read;
    return true;
}

bool RouteTransferModel::readJson(bool received)
{
    const QString path = listFile(received);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    beginResetModel();
    Records& records = list(received);
    records.clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Kept for a service engineer; the next save starts a new file.
        const QString aside = keepAside(path, false, QStringLiteral("bad"));
        LOG_E << "route exchange list unreadable ("
              << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array"))
              << "), kept as " << aside;
    } else {
        for (const QJsonValue& element : document.array()) {
            RouteTranserStruct record;
            if (jsonToRTStruct(element.toObject(), record))
                records.push_back(record);
        }
    }
    endResetModel();
    return true;
}

bool RouteTransferModel::saveJson(bool received)
{
    const QString path = listFile(received);
    if (path.isEmpty())
        return false;
    QJsonArray array;
    for (const RouteTranserStruct& record : list(received)) {
        QJsonObject object;
        rtstructToJson(record, object);
        array.append(object);
    }
    const AtomicWriter::Result result = m_writer.write(path, QJsonDocument(array).toJson(QJsonDocument::Indented));
    if (!result) {
        LOG_E << "failed to write " << path << ": " << result.error;
        return false;
    }
    return true;
}

// --- Sentences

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
    rrt.setRouteName(transferUtf8(record.RouteName));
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
    rrt.setRouteName(transferUtf8(record.RouteName));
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
    const QString name = transferText(route->name);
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
    const TransferFormat& format = transferFormat(isZip);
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
    LOG_T << "RRT of route " << transferUtf8(record.RouteName) << " sent to " << record.ReceiverSfi;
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

// --- Receiving

void RouteTransferModel::removeFile(const std::string& path) const
{
    const QString file = QString::fromStdString(path);
    if (!file.isEmpty() && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !QFile::remove(file))
        LOG_W << "failed to remove " << file;
}

void RouteTransferModel::addNewReceivedRoute(const SensorBinaryDataEvent& event)
{
    const std::string mime = getMEIProperty<std::string>(event.properties, MEIProperty::MimeType, {});
    const uint32_t blockNumber = getMEIProperty<uint32_t>(event.properties, MEIProperty::BlockNumber, 0);
    const std::string sfi = getMEIProperty<std::string>(event.properties, MEIProperty::SenderSfi, {});
    if (mime.empty() || sfi.empty()) {
        LOG_E << "failed to read MEI properties";
        return;
    }
    // Only a route file is taken: a huge or special file would fill the disk or block this
    // thread when it is copied.
    const QFileInfo file(QString::fromStdString(event.path));
    if (file.isSymLink() || !file.isFile() || file.size() > kMaxReceivedFile) {
        LOG_E << "received file " << file.filePath() << " from " << sfi
              << " refused: not a regular file of at most 32 MiB";
        if (file.isSymLink() || (file.exists() && !file.isDir()))
            removeFile(event.path);
        return;
    }
    RouteTranserStruct record;
    record.SenderSfi = sfi;
    record.PathToFile = event.path;
    record.BlockId = blockId(blockNumber);
    const size_t slash = mime.rfind('/');
    record.IsZipped = (slash == std::string::npos ? mime : mime.substr(slash + 1)) == "zip";
    record.TimeReceived = m_links->now();
    record.IsProcessed = false;
    putFront(true, record);
    // A route from another station is a normal event, not a failure.
    LOG_I << "GET ROUTE " << transferUtf8(record.RouteName) << " FROM SFI " << sfi;
    // Saved at once: a restart before its sentence must not lose the record and its file.
    saveJson(true);
}

QString RouteTransferModel::unsafeNameReason(const QString& name, const QString& directory)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("empty or a directory name");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("holds a path separator");
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return QStringLiteral("holds a control character");
    }
    if (name.toUtf8().size() > kMaxNameBytes)
        return QStringLiteral("longer than %1 bytes").arg(kMaxNameBytes);
    const QString base = QDir::cleanPath(directory) + QLatin1Char('/');
    if (!QDir::cleanPath(base + name).startsWith(base))
        return QStringLiteral("resolves outside the spool");
    return {};
}

QString RouteTransferModel::receivedPathFor(const QString& name, bool zipped, size_t recordRow) const
{
    const QDir spool(m_links->receivedSpool());
    const QString extension = QLatin1String(transferFormat(zipped).extension);
    const auto heldByAnother = [&](const QString& path) {
        const std::string bytes = path.toStdString();
        for (size_t i = 0; i < m_received.size(); ++i)
            if (i != recordRow && m_received[i].PathToFile == bytes)
                return true;
        return false;
    };
    QString path = spool.filePath(name + extension);
    for (int n = 1; heldByAnother(path); ++n)
        path = spool.filePath(name + QLatin1Char('_') + QString::number(n) + extension);
    return path;
}

void RouteTransferModel::readRrtSentention(const SensorDataEvent& event)
{
    const auto rrt = std::dynamic_pointer_cast<RouteSentenceRRT>(event.data);
    if (!rrt)
        return;
    const std::string block = getMEIProperty<std::string>(rrt->properties, MEIProperty::BlockId, {});
    const std::string sfi = getMEIProperty<std::string>(rrt->properties, MEIProperty::SenderSfi, {});
    if (sfi.empty()) {
        LOG_E << "No sfi with rrt sentence";
        return;
    }
    if (!block.empty())
        readInformation(*rrt, sfi, block);
    else
        readAnswer(*rrt, sfi);
}

void RouteTransferModel::readInformation(const RouteSentenceRRT& rrt, const std::string& sfi, const std::string& block)
{
    LOG_I << "RRT information of route " << rrt.routeName << " from SFI " << sfi;
    const std::shared_ptr<IRoutesDatabaseManager> database = m_links->routesDatabase();
    if (!database) {
        LOG_E << "routeDbManager is nullptr";
        return;
    }
    const QString spool = m_links->receivedSpool();
    QDir().mkpath(spool);
    size_t row = 0;
    while (row < m_received.size() &&
           (m_received[row].BlockId != block || m_received[row].SenderSfi != sfi || m_received[row].IsProcessed))
        ++row;
    if (row == m_received.size()) {
        LOG_T << "Failed to find received route with given block id and sfi";
        return;
    }
    // The name comes from another station: it must name a file inside the spool.
    const QString name = QString::fromStdString(rrt.routeName);
    if (const QString reason = unsafeNameReason(name, spool); !reason.isEmpty()) {
        LOG_E << "received route of block " << block << " from " << sfi << " refused: name \"" << name << "\" "
              << reason;
        return;
    }
    RouteTranserStruct& record = m_received[row];
    const QString oldPath = QString::fromStdString(record.PathToFile);
    const QString newPath = receivedPathFor(name, record.IsZipped, row);
    if (oldPath != newPath) {
        const AtomicWriter::Result copied = m_writer.copy(oldPath, newPath);
        if (!copied) {
            LOG_T << "failed to copy route file";
            LOG_E << "cannot copy " << oldPath << " to " << newPath << ": " << copied.error;
            return;
        }
        removeFile(record.PathToFile);
        // The record follows its file at once, whatever the reading below gives.
        record.PathToFile = newPath.toStdString();
        saveJson(true);
    }
    int version = 0;
    int64_t changedTime = 0;
    if (!database->readRouteFileInfo(newPath, record.IsZipped, version, changedTime)) {
        LOG_E << "Failed to read rtz file";
        return;
    }
    record.RouteVersion = version;
    record.RouteChangedTime = changedTime;
    record.RouteName = name.toStdWString();
    record.TransferStatus = 0;
    record.IsMonitored = rrt.routeStatus == 'M';
    record.IsProcessed = true;
    const RouteTranserStruct answered = record;
    sendAnswerRrt(answered, NmeaRRT::WaitingForUser);
    announceRow(true, static_cast<int>(row));
    saveJson(true);
    checkForWaitingRoutes();
}

void RouteTransferModel::readAnswer(const RouteSentenceRRT& rrt, const std::string& sfi)
{
    LOG_I << "RRT answer for route " << rrt.routeName << " from SFI " << sfi;
    size_t row = 0;
    while (row < m_sent.size() &&
           (transferUtf8(m_sent[row].RouteName) != rrt.routeName ||
            std::to_string(m_sent[row].RouteVersion) != rrt.routeVersion || m_sent[row].ReceiverSfi != sfi))
        ++row;
    if (row == m_sent.size()) {
        LOG_E << "failed to find sent route with given sfi and route name";
        return;
    }
    RouteTranserStruct& record = m_sent[row];
    if (rrt.report == 'E') {
        record.TransferStatus = 4;
    } else {
        switch (rrt.intendedApplicationStatus) {
        case NmeaRRT::Accepted: record.TransferStatus = 1; break;
        case NmeaRRT::NotImported: record.TransferStatus = 3; break;
        case NmeaRRT::WaitingForUser: record.TransferStatus = 0; break;
        case NmeaRRT::Rejected: record.TransferStatus = 2; break;
        default: break;
        }
    }
    announceRow(false, static_cast<int>(row));
    saveJson(false);
    checkForWaitingRoutes();
}

// --- The officer's actions on received routes

bool RouteTransferModel::validReceived(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_received.size();
}

bool RouteTransferModel::acceptRoute(int index, const QString& dublicateUid, int saveMode, const QString& newName)
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return false;
    }
    if (saveMode == 0 && !dublicateUid.isEmpty()) {
        LOG_E << "bad function usage";
        return false;
    }
    if (!m_links->hasRouteStore()) {
        LOG_E << "routes is nullptr";
        return false;
    }
    const size_t row = static_cast<size_t>(index);
    if (m_received[row].TransferStatus != 0) {
        LOG_E << "route " << transferUtf8(m_received[row].RouteName) << " from " << m_received[row].SenderSfi
              << " not received: it is not waiting (status " << m_received[row].TransferStatus << ")";
        return false;
    }
    const QString path = QString::fromStdString(m_received[row].PathToFile);
    const bool zipped = m_received[row].IsZipped;
    bool imported = false;
    switch (saveMode) {
    case 0: imported = m_links->importRoute(path, zipped, QString()); break;
    case 1:
        // The stored route goes only once its replacement is in.
        imported = m_links->importRoute(path, zipped, QString());
        if (imported && !m_links->deleteRoute(dublicateUid))
            LOG_E << "failed to delete the replaced route " << dublicateUid;
        break;
    case 2: {
        // Refused before anything changes: the route stays waiting and its sender unanswered.
        if (const QString refusal = routeNameRefusal(newName); !refusal.isEmpty()) {
            LOG_W << "route " << transferUtf8(m_received[row].RouteName) << " not received as \"" << newName
                  << "\": " << refusal;
            return false;
        }
        imported = m_links->importRoute(path, zipped, newName.trimmed());
        break;
    }
    default: return false;
    }
    RouteTranserStruct& record = m_received[row];
    record.TransferStatus = imported ? 1 : 3;
    announceRow(true, index);
    removeFile(record.PathToFile);
    saveJson(true);
    const RouteTranserStruct answered = record;
    sendAnswerRrt(answered, imported ? NmeaRRT::Accepted : NmeaRRT::NotImported);
    checkForWaitingRoutes();
    emit showInfo(imported ? tr("Import successful") : tr("Import failure"));
    return true;
}

bool RouteTransferModel::rejectRoute(int index)
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return false;
    }
    if (!m_links->routesDatabase() || !m_links->sensorManager()) {
        LOG_E << "sensorManager or routeDbManager is nullptr";
        return false;
    }
    RouteTranserStruct& record = m_received[static_cast<size_t>(index)];
    if (record.TransferStatus != 0) {
        LOG_E << "route " << transferUtf8(record.RouteName) << " from " << record.SenderSfi
              << " not rejected: it is not waiting (status " << record.TransferStatus << ")";
        return false;
    }
    record.TransferStatus = 2;
    announceRow(true, index);
    removeFile(record.PathToFile);
    saveJson(true);
    const RouteTranserStruct answered = record;
    sendAnswerRrt(answered, NmeaRRT::Rejected);
    checkForWaitingRoutes();
    return true;
}

void RouteTransferModel::removeRoute(int index)
{
    Records& records = list(m_isReceivedPage);
    if (index < 0 || static_cast<size_t>(index) >= records.size()) {
        LOG_T << "bad index";
        return;
    }
    beginRemoveRows(QModelIndex(), index, index);
    records.erase(records.begin() + index);
    endRemoveRows();
    saveJson(m_isReceivedPage);
    checkForWaitingRoutes();
}

void RouteTransferModel::removeAllRoutes()
{
    beginResetModel();
    list(m_isReceivedPage).clear();
    endResetModel();
    saveJson(m_isReceivedPage);
    checkForWaitingRoutes();
}

QString RouteTransferModel::isRouteExistInSystem(int index) const
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return {};
    }
    if (!m_links->hasGui() || !m_links->hasRouteList())
        return {};
    return m_links->checkIfRouteExist(m_received[static_cast<size_t>(index)]);
}

QString RouteTransferModel::routeNameRefusal(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("Enter a name for the route");
    if (!std::all_of(trimmed.begin(), trimmed.end(), routeNameCharacter))
        return tr("A route name may hold only letters, digits, spaces, \"_\" and \"-\"");
    if (trimmed.size() > kMaxRouteNameLength)
        return tr("A route name may be at most %1 characters long").arg(kMaxRouteNameLength);
    if (m_links->isRouteNameTaken(trimmed))
        return tr("A route named %1 is stored already").arg(trimmed);
    return {};
}

QString RouteTransferModel::suggestedRouteName(int index) const
{
    if (!validReceived(index))
        return {};
    QString base = transferText(m_received[static_cast<size_t>(index)].RouteName);
    for (QChar& c : base) {
        if (!routeNameCharacter(c))
            c = QLatin1Char('_');
    }
    base = base.trimmed();
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QStringLiteral("_copy") : QStringLiteral("_copy_%1").arg(n);
        const QString name = base.left(kMaxRouteNameLength - suffix.size()).trimmed() + suffix;
        if (!m_links->isRouteNameTaken(name))
            return name;
    }
}

bool RouteTransferModel::isRouteMonitored(int row) const
{
    if (!validReceived(row)) {
        LOG_E << "bad index";
        return false;
    }
    return m_received[static_cast<size_t>(row)].IsMonitored;
}

void RouteTransferModel::checkForWaitingRoutes()
{
    bool waiting = false;
    for (const RouteTranserStruct& record : m_received)
        waiting = waiting || record.TransferStatus == 0;
    setIsWaitingReceivedRoute(waiting);
}

}  // namespace korvel::ecs::gui
