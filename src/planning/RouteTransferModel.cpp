/*
 * Table model of the routes exchanged with other stations. It keeps two record lists, sent and
 * received, and shows one at a time: m_isReceivedPage decides which list rowCount(), columnCount()
 * and data() read. Call setLinks() before initialize(), which takes the record directory from the
 * links, loads both lists and starts the reply timer. Changes to the records go through reload(),
 * putFront() and the announce methods, so that attached views hear of those on the shown page.
 */
#include "planning/RouteTransferModel.h"

#include <QDateTime>
#include <QDir>
#include <QTimerEvent>

#include "core/Log.h"
#include "planning/RouteTransferFormat.h"
#include "planning/RoutesListModel.h"

namespace korvel::ecs::gui {

namespace {

const QString kTransferDirName = QStringLiteral("routes_plugin");
const QString kTransferTimeFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");

// Formats seconds since the epoch in the station's local time, though the records hold UTC.
QString transferTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(kTransferTimeFormat);
}

}  // namespace

// --- The model

RouteTransferModel::RouteTransferModel(QObject* parent)
    : QAbstractTableModel(parent), m_links(std::make_unique<RouteExchangeLinks>()), m_sentences(*m_links)
{
}

RouteTransferModel::~RouteTransferModel() = default;

// A null argument keeps the present links. Links set after initialize() are not followed for store
// changes, as m_followingStore is already set by then.
void RouteTransferModel::setLinks(std::unique_ptr<RouteExchangeLinks> links)
{
    if (!links)
        return;
    m_links = std::move(links);
    // The constructor built the sentences on the previous links object, which the line above has
    // replaced, so they are built anew on this one.
    m_sentences = RouteExchangeSentences(*m_links);
}

// Returns true even when the directory cannot be created or a list fails to load. A repeated call
// reloads both lists, but the guards keep it from starting a second reply timer or following the
// store twice.
bool RouteTransferModel::initialize()
{
    m_records.setDirectory(m_links->configurationRoot() + QLatin1Char('/') + kTransferDirName);
    if (!QDir().mkpath(m_records.directory()))
        LOG_E << "failed to create " << m_records.directory();
    // Both lists are loaded before the loop below, which looks for refused routes among the
    // received records.
    reload(true);
    reload(false);
    if (RoutesListModel* routeList = m_links->hasGui() ? m_links->routeList() : nullptr)
        connect(this, &RouteTransferModel::showInfo, routeList, &RoutesListModel::showInfo, Qt::UniqueConnection);
    if (m_timerId == 0)
        m_timerId = startTimer(m_replyInterval, Qt::CoarseTimer);
    // Routes the store refused before a restart are told and offered again.
    for (const RouteTranserStruct& record : received())
        if (record.TransferStatus == kNotStoredYet)
            tellNotStored(record);
    followNotStored();
    if (!m_followingStore) {
        m_followingStore = true;
        // A store change and the store timer in timerEvent() both lead to storeRefusedRoutes().
        m_links->followStore(this, [this] { storeRefusedRoutes(); });
    }
    checkForWaitingRoutes();
    return true;
}

// --- Table face

void RouteTransferModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        checkForRepliesTimeout();
    else if (event->timerId() == m_storeTimerId)
        storeRefusedRoutes();
    else
        QAbstractTableModel::timerEvent(event);
}

int RouteTransferModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children: a row under a row would make views and the model tester recurse.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_records.list(m_isReceivedPage).size());
}

int RouteTransferModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_isReceivedPage ? 7 : 8;
}

QVariant RouteTransferModel::data(const QModelIndex& index, int role) const
{
    const Records& records = m_records.list(m_isReceivedPage);
    // The sign is tested before the cast, since a negative row would become a huge size_t. An
    // index kept from a longer page gets an empty value: row 5 is refused once the shown list has
    // 2 records.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= records.size())
        return {};
    const RouteTranserStruct& r = records[static_cast<size_t>(index.row())];
    switch (role) {
    case RouteNameRole: return transfer::text(r.RouteName);
    case RouteVersionRole: return r.RouteVersion;
    // Zero is the field's default and stands for an unknown time; formatted, it would read as a
    // date around the start of 1970.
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
    // The two pages differ in columns (7 received, 8 sent) as well as rows, so the switch is a
    // full reset.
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
    // With no rows the last index would be built from row -1, hence the check.
    if (shown(received) && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Loads before the reset begins, so a failed load returns false with the old records and the views
// untouched.
bool RouteTransferModel::reload(bool received)
{
    std::optional<Records> loaded = m_records.load(received);
    if (!loaded)
        return false;
    beginResetModel();
    list(received) = std::move(*loaded);
    endResetModel();
    return true;
}

void RouteTransferModel::putFront(bool received, const RouteTranserStruct& record)
{
    // Row signals describe the shown page only: announcing an insert into the hidden list would
    // tell views of a row that rowCount() does not count. The answer is kept so that begin and end
    // stay paired.
    const bool announce = shown(received);
    if (announce)
        beginInsertRows(QModelIndex(), 0, 0);
    list(received).push_front(record);
    if (announce)
        endInsertRows();
}

}  // namespace korvel::ecs::gui
