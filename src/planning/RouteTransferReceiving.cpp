// Routes received from other stations: their files and sentences, and the officer's receiving,
// rejecting and removing them.
#include "planning/RouteTransferModel.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/Log.h"
#include "core/MessageSink.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RouteTransferFormat.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;
using ulvaric::nmea::data::NmeaRRT;

namespace {

// What a route name the officer gives may hold, as the route editor's name field: Latin and
// Cyrillic letters, digits, "_", "-" and blanks.
bool routeNameCharacter(QChar c)
{
    // Judged per UTF-16 unit: a character beyond the basic plane comes as two surrogates, and both
    // fail. A dot, a slash, a tab or an accented Latin letter fails as well.
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == ' ' || (u >= 0x0400 && u <= 0x04FF);
}

}  // namespace

void RouteTransferModel::removeFile(const std::string& path) const
{
    const QString file = QString::fromStdString(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too;
    // remove() then takes the link, not its target. An empty path or a file already gone passes
    // silently. A failure is just logged, and callers carry on.
    if (!file.isEmpty() && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !QFile::remove(file))
        LOG_W << "failed to remove " << file;
}

// First half of a reception: the file arrives here with its sender and block, and the RRT sentence
// with the same pair completes the record in readInformation. Until then the record has no name
// from the sentence and no version.
void RouteTransferModel::addNewReceivedRoute(const SensorBinaryDataEvent& event)
{
    const std::string mime = getMEIProperty<std::string>(event.properties, MEIProperty::MimeType, {});
    const uint32_t blockNumber = getMEIProperty<uint32_t>(event.properties, MEIProperty::BlockNumber, 0);
    const std::string sfi = getMEIProperty<std::string>(event.properties, MEIProperty::SenderSfi, {});
    if (mime.empty() || sfi.empty()) {
        LOG_E << "failed to read MEI properties";
        return;
    }
    // Only a route file is taken, looked at by the reader that copies it later: a huge or special
    // file would fill the disk or block this thread when it is copied, a link lead elsewhere. The
    // kind follows no link, at this look or at the copy: each opens the entry it judged.
    const QFileInfo file(QString::fromStdString(event.path));
    FileRead probe;
    const int fd = openFile(file.filePath(), filekinds::routeFile, probe);
    if (fd >= 0) {
        ::close(fd);
    } else {
        LOG_E << "received file " << file.filePath() << " from " << sfi << " refused: not a regular file of at most "
              << filekinds::routeFile.limit / (1024 * 1024) << " MiB"
              << (probe.refused() ? QStringLiteral(" (") + probe.reason + QLatin1Char(')') : QString());
        // A link is removed even when it dangles, which exists() alone would miss. A directory
        // stays where it is, and a missing file leaves nothing to do.
        if (file.isSymLink() || (file.exists() && !file.isDir()))
            removeFile(event.path);
        return;
    }
    RouteTranserStruct record;
    record.SenderSfi = sfi;
    record.PathToFile = event.path;
    // readInformation compares this text with the block id of the sentence, so both must be
    // written the same way.
    record.BlockId = RouteExchangeSentences::blockId(blockNumber);
    const size_t slash = mime.rfind('/');
    // The part after the last slash decides: "application/zip" gives "zip", a bare "zip" is taken
    // whole, and "application/x-zip" counts as not zipped. The comparison minds upper and lower
    // case.
    record.IsZipped = (slash == std::string::npos ? mime : mime.substr(slash + 1)) == "zip";
    record.TimeReceived = m_links->now();
    // Keeps the record open for its sentence: readInformation passes over processed ones.
    record.IsProcessed = false;
    putFront(true, record);
    // A route from another station is a normal event, not a failure.
    LOG_I << "GET ROUTE " << transfer::utf8(record.RouteName) << " FROM SFI " << sfi;
    // Saved at once: a restart before its sentence must not lose the record and its file.
    save(true);
}

// Works on the text alone and gives the first reason that applies, as words for the log and not
// for the officer. The name becomes part of a path in the spool, so readInformation asks here
// before it builds one.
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
    // Bytes are counted because file systems commonly limit a file name in bytes, often to 255;
    // the rest leaves room for "_N" and the extension. A Cyrillic letter takes two bytes, so 100
    // of them just fit and 101 (202 bytes) do not.
    if (name.toUtf8().size() > kMaxNameBytes)
        return QStringLiteral("longer than %1 bytes").arg(kMaxNameBytes);
    // The closing slash matters: without it a spool "/data/in" would also match "/data/in2/x".
    const QString base = QDir::cleanPath(directory) + QLatin1Char('/');
    if (!QDir::cleanPath(base + name).startsWith(base))
        return QStringLiteral("resolves outside the spool");
    return {};
}

// Whether a path is free is judged by the records, not by the disk. A settled record keeps its
// PathToFile, so its name stays taken while it is listed: with "A" held, the next "A" becomes
// "A_1", then "A_2". The record's own row is left out, so a file already in its place keeps its
// path and is not copied again. The search ends because each record holds just one path.
QString RouteTransferModel::receivedPathFor(const QString& name, bool zipped, size_t recordRow) const
{
    const QDir spool(m_links->receivedSpool());
    const QString extension = QLatin1String(transfer::format(zipped).extension);
    const auto heldByAnother = [&](const QString& path) {
        const std::string bytes = path.toStdString();
        for (size_t i = 0; i < received().size(); ++i)
            if (i != recordRow && received()[i].PathToFile == bytes)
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
    // Other sentences come through the same event; the cast drops them without a log line.
    const auto rrt = std::dynamic_pointer_cast<RouteSentenceRRT>(event.data);
    if (!rrt)
        return;
    const std::string block = getMEIProperty<std::string>(rrt->properties, MEIProperty::BlockId, {});
    const std::string sfi = getMEIProperty<std::string>(rrt->properties, MEIProperty::SenderSfi, {});
    if (sfi.empty()) {
        LOG_E << "No sfi with rrt sentence";
        return;
    }
    // The block id tells the two kinds apart: a sentence with one describes a file sent to us, a
    // sentence without one answers a route we sent.
    if (!block.empty())
        readInformation(*rrt, sfi, block);
    else
        readAnswer(*rrt, sfi);
}

// Second half of a reception: names the file, reads it and puts the route before the officer. Each
// early return leaves IsProcessed false, so the same sentence sent again can still complete the
// record. If the copy worked but the reading failed, the repeat finds the file in its place and
// goes straight to the reading.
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
    // Block and sender must both match, since block ids of different stations may be equal. A
    // processed record is passed over, so a repeated sentence does not reopen a route the officer
    // may have decided on.
    while (row < received().size() &&
           (received()[row].BlockId != block || received()[row].SenderSfi != sfi || received()[row].IsProcessed))
        ++row;
    if (row == received().size()) {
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
    RouteTranserStruct& record = received()[row];
    const QString oldPath = QString::fromStdString(record.PathToFile);
    const QString newPath = receivedPathFor(name, record.IsZipped, row);
    if (oldPath != newPath) {
        const AtomicWriter::Result copied = writer().copy(oldPath, newPath, filekinds::routeFile);
        if (!copied) {
            LOG_T << "failed to copy route file";
            LOG_E << "cannot copy " << oldPath << " to " << newPath << ": " << copied.error;
            return;
        }
        // Goes after the copy succeeded and before PathToFile changes: the old path is still
        // needed here, and a failed copy must leave the old file with its record.
        removeFile(record.PathToFile);
        // The record follows its file at once, whatever the reading below gives.
        record.PathToFile = newPath.toStdString();
        save(true);
    }
    int version = 0;
    int64_t changedTime = 0;
    // Version and change time come from the file, the name from the sentence. They go through
    // locals, so a failed reading leaves the record's own values alone.
    if (!database->readRouteFileInfo(newPath, record.IsZipped, version, changedTime)) {
        LOG_E << "Failed to read rtz file";
        return;
    }
    record.RouteVersion = version;
    record.RouteChangedTime = changedTime;
    record.RouteName = name.toStdWString();
    // Status 0 means waiting for the officer: acceptRoute and rejectRoute take a route in this
    // state alone, and checkForWaitingRoutes looks for it.
    record.TransferStatus = 0;
    record.IsMonitored = rrt.routeStatus == 'M';
    record.IsProcessed = true;
    // A copy, so that the answer does not depend on a reference into the list while it is being
    // sent.
    const RouteTranserStruct answered = record;
    m_sentences.sendAnswer(answered, NmeaRRT::WaitingForUser);
    announceRow(true, static_cast<int>(row));
    save(true);
    checkForWaitingRoutes();
}

void RouteTransferModel::readAnswer(const RouteSentenceRRT& rrt, const std::string& sfi)
{
    LOG_I << "RRT answer for route " << rrt.routeName << " from SFI " << sfi;
    size_t row = 0;
    // Name, version and receiver must all match, because one route may go to several stations and
    // in several versions. The version is compared as decimal text: 7 matches "7" but not "07".
    // The first match takes the answer.
    while (row < sent().size() &&
           (transfer::utf8(sent()[row].RouteName) != rrt.routeName ||
            std::to_string(sent()[row].RouteVersion) != rrt.routeVersion || sent()[row].ReceiverSfi != sfi))
        ++row;
    if (row == sent().size()) {
        LOG_E << "failed to find sent route with given sfi and route name";
        return;
    }
    // An answer that gives no status leaves the record's status as it was.
    if (const std::optional<int32_t> status = RouteExchangeSentences::answeredStatus(rrt))
        sent()[row].TransferStatus = *status;
    announceRow(false, static_cast<int>(row));
    save(false);
    checkForWaitingRoutes();
}

// --- The officer's actions on received routes

bool RouteTransferModel::validReceived(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < received().size();
}

// True means the officer's choice was taken up, not that the route is stored: it is also returned
// when the store refused the route or the file was no route. False means nothing changed and no
// answer went out.
bool RouteTransferModel::acceptRoute(int index, const QString& dublicateUid, int saveMode, const QString& newName)
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return false;
    }
    // Mode 0 stores the route as it is, so a route to replace contradicts it; mode 1 is the one
    // that replaces.
    if (saveMode == 0 && !dublicateUid.isEmpty()) {
        LOG_E << "bad function usage";
        return false;
    }
    if (!m_links->hasRouteStore()) {
        LOG_E << "routes is nullptr";
        return false;
    }
    const size_t row = static_cast<size_t>(index);
    // Stops a second decision on the same route. A settled route has lost its file, and one not
    // stored yet is already offered again by the timer.
    if (received()[row].TransferStatus != 0) {
        LOG_E << "route " << transfer::utf8(received()[row].RouteName) << " from " << received()[row].SenderSfi
              << " not received: it is not waiting (status " << received()[row].TransferStatus << ")";
        return false;
    }
    // Each mode fills just what it uses: a new name given in mode 1, or a route to replace in mode
    // 2, is ignored.
    QString replaces, name;
    switch (saveMode) {
    case 0: break;
    case 1: replaces = dublicateUid; break;
    case 2:
        // Refused before anything changes: the route stays waiting and its sender unanswered.
        if (const QString refusal = routeNameRefusal(newName); !refusal.isEmpty()) {
            LOG_W << "route " << transfer::utf8(received()[row].RouteName) << " not received as \"" << newName
                  << "\": " << refusal;
            return false;
        }
        // Trimmed as routeNameRefusal trims it, so the name stored is the name that was checked.
        name = newName.trimmed();
        break;
    default: return false;
    }
    const bool stored = storeReceived(received()[row], saveMode, replaces, name);
    // Three outcomes: stored settles as 1; not stored with a readable file waits for the store;
    // not stored with an unreadable file settles as 3, since offering it again could not help.
    if (!stored && storeRefused(received()[row]))
        keepNotStored(row, saveMode, replaces, name);
    else
        settleReceived(row, stored);
    return true;
}

// True as soon as the import succeeded, even when the replaced route could not be deleted.
// Returning false then would make the caller keep the route and import it a second time.
bool RouteTransferModel::storeReceived(const RouteTranserStruct& record, int saveMode, const QString& replaces,
                                       const QString& newName) const
{
    if (!m_links->importRoute(QString::fromStdString(record.PathToFile), record.IsZipped,
                              saveMode == 2 ? newName : QString()))
        return false;
    // The stored route goes only once its replacement is in.
    if (saveMode == 1 && !m_links->deleteRoute(replaces))
        LOG_E << "failed to delete the replaced route " << replaces;
    return true;
}

bool RouteTransferModel::storeRefused(const RouteTranserStruct& record) const
{
    // A file that still reads as a route was refused by the store (full, read-only, gone), not
    // for what it holds: it waits for the store.
    const std::shared_ptr<IRoutesDatabaseManager> database = m_links->routesDatabase();
    // Filled by the call but not used: whether the reading succeeds is the whole question. With no
    // database there is no verdict on the file, so it counts as refused by the store and is kept.
    int version = 0;
    int64_t changed = 0;
    return !database ||
           database->readRouteFileInfo(QString::fromStdString(record.PathToFile), record.IsZipped, version, changed);
}

// Final step for a route the officer received, reached from acceptRoute at once or from
// storeRefusedRoutes later. The file goes in both outcomes, so a settled route cannot be offered
// again.
void RouteTransferModel::settleReceived(size_t row, bool stored)
{
    RouteTranserStruct& record = received()[row];
    // Must be read before the status is overwritten; it decides whether a standing message has to
    // be taken down.
    const bool wasRefused = record.TransferStatus == kNotStoredYet;
    record.TransferStatus = stored ? 1 : 3;
    record.StoreMode = 0;
    record.StoreReplaces.clear();
    record.StoreName.clear();
    announceRow(true, static_cast<int>(row));
    removeFile(record.PathToFile);
    save(true);
    // The code below uses this copy: sending the answer and the waiting flag's signal may run code
    // that changes the list, and the reference would then no longer hold.
    const RouteTranserStruct answered = record;
    m_sentences.sendAnswer(answered, stored ? NmeaRRT::Accepted : NmeaRRT::NotImported);
    checkForWaitingRoutes();
    if (wasRefused) {
        LOG_I << "received route " << transfer::utf8(answered.RouteName) << " from " << answered.SenderSfi
              << (stored ? " stored" : " cannot be stored: the file is no route any more");
        if (IMessageSink* messages = m_links->messages()) {
            messages->removePermanentMessage(notStoredKey(answered));
            messages->addMessage(
                stored ? tr("Route %1 from %2 is stored now.")
                             .arg(transfer::text(answered.RouteName), QString::fromStdString(answered.SenderSfi))
                       : tr("Route %1 from %2 cannot be stored: its file is no route.")
                             .arg(transfer::text(answered.RouteName), QString::fromStdString(answered.SenderSfi)),
                IMessageSink::kDefaultLiveTimeSeconds);
        }
    }
    emit showInfo(stored ? tr("Import successful") : tr("Import failure"));
}

void RouteTransferModel::keepNotStored(size_t row, int saveMode, const QString& replaces, const QString& newName)
{
    RouteTranserStruct& record = received()[row];
    record.TransferStatus = kNotStoredYet;
    // The officer's choice is kept with the record, so storeRefusedRoutes can repeat it without
    // asking, also after a restart.
    record.StoreMode = saveMode;
    record.StoreReplaces = replaces.toStdString();
    record.StoreName = newName.toStdWString();
    announceRow(true, static_cast<int>(row));
    LOG_W << "received route " << transfer::utf8(record.RouteName) << " from " << record.SenderSfi
          << " not stored: the route store refused it; its file " << QString::fromStdString(record.PathToFile)
          << " is kept and offered again";
    // The record and its file in the spool take the route up again after a restart; its sender
    // keeps the answer that the route waits here.
    save(true);
    tellNotStored(record);
    checkForWaitingRoutes();
    followNotStored();
    emit showInfo(tr("Route %1 from %2 is not stored yet")
                      .arg(transfer::text(record.RouteName), QString::fromStdString(record.SenderSfi)));
}

QString RouteTransferModel::notStoredKey(const RouteTranserStruct& record)
{
    // Built from fields that settling does not change, so the message is found again when it has
    // to go: sender "A" with block "7" gives "RouteNotStored/A/7". Both values go into one arg()
    // call, so a "%2" inside the sender is not replaced.
    return QStringLiteral("RouteNotStored/%1/%2")
        .arg(QString::fromStdString(record.SenderSfi), QString::fromStdString(record.BlockId));
}

void RouteTransferModel::tellNotStored(const RouteTranserStruct& record) const
{
    if (IMessageSink* messages = m_links->messages())
        messages->addPermanentMessage(
            notStoredKey(record),
            tr("Route %1 from %2 is not stored yet: the route store refused it. It is stored as soon as the store "
               "takes it.")
                .arg(transfer::text(record.RouteName), QString::fromStdString(record.SenderSfi)));
}

// Derives the timer from the list, so it may be called after any change and as often as wanted: it
// starts one timer when a route begins to wait and stops it when none does. An id of 0 means no
// timer. A coarse timer may be about 5% off, so 30000 ms can mean 28.5 to 31.5 seconds.
void RouteTransferModel::followNotStored()
{
    const bool waiting = std::any_of(received().begin(), received().end(),
                                     [](const RouteTranserStruct& r) { return r.TransferStatus == kNotStoredYet; });
    if (waiting && m_storeTimerId == 0) {
        m_storeTimerId = startTimer(m_storeRetryMs, Qt::CoarseTimer);
    } else if (!waiting && m_storeTimerId != 0) {
        killTimer(m_storeTimerId);
        m_storeTimerId = 0;
    }
}

void RouteTransferModel::setStoreRetryInterval(int ms)
{
    // At least 1 ms: a Qt timer of 0 fires on each pass of the event loop and would offer the
    // routes without pause.
    m_storeRetryMs = std::max(ms, 1);
    // A running timer keeps the interval it started with, so it is stopped and started anew. With
    // none running, the value waits for the next start.
    if (m_storeTimerId != 0) {
        killTimer(m_storeTimerId);
        m_storeTimerId = 0;
        followNotStored();
    }
}

void RouteTransferModel::storeRefusedRoutes()
{
    // Found again by sender and block after each: a settled route answers its sender, and
    // anything that changes the list meanwhile moves the rows.
    std::vector<std::pair<std::string, std::string>> refused;
    for (auto it = received().rbegin(); it != received().rend(); ++it)  // oldest first
        if (it->TransferStatus == kNotStoredYet)
            refused.emplace_back(it->SenderSfi, it->BlockId);
    for (const auto& [sfi, block] : refused) {
        const auto it = std::find_if(received().begin(), received().end(), [&](const RouteTranserStruct& r) {
            return r.TransferStatus == kNotStoredYet && r.SenderSfi == sfi && r.BlockId == block;
        });
        // Removed or settled since the keys were collected.
        if (it == received().end())
            continue;
        const RouteTranserStruct record = *it;
        const bool stored = storeReceived(record, record.StoreMode, QString::fromStdString(record.StoreReplaces),
                                          transfer::text(record.StoreName));
        // Refused again: the record, its file and its message stay as they are for the next round.
        if (!stored && storeRefused(record))
            continue;
        settleReceived(static_cast<size_t>(it - received().begin()), stored);
    }
    // Stops the timer once the last waiting route is settled.
    followNotStored();
}

bool RouteTransferModel::rejectRoute(int index)
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return false;
    }
    // Checked before anything changes: a rejection drops the file for good, so it is not begun
    // without the sensor manager that carries the answer.
    if (!m_links->routesDatabase() || !m_links->sensorManager()) {
        LOG_E << "sensorManager or routeDbManager is nullptr";
        return false;
    }
    RouteTranserStruct& record = received()[static_cast<size_t>(index)];
    // A route waiting for the store cannot be rejected here, as the officer has already received
    // it; removing its row gives it up.
    if (record.TransferStatus != 0) {
        LOG_E << "route " << transfer::utf8(record.RouteName) << " from " << record.SenderSfi
              << " not rejected: it is not waiting (status " << record.TransferStatus << ")";
        return false;
    }
    record.TransferStatus = 2;
    announceRow(true, index);
    removeFile(record.PathToFile);
    save(true);
    const RouteTranserStruct answered = record;
    m_sentences.sendAnswer(answered, NmeaRRT::Rejected);
    checkForWaitingRoutes();
    return true;
}

// The index counts in the list of the page shown, unlike acceptRoute and rejectRoute, which work
// on the received list whichever page is open.
void RouteTransferModel::removeRoute(int index)
{
    Records& records = list(m_isReceivedPage);
    if (index < 0 || static_cast<size_t>(index) >= records.size()) {
        LOG_T << "bad index";
        return;
    }
    // Copied before the erase, because giveUpNotStored needs the sender and block for the answer
    // and the message.
    const RouteTranserStruct removed = records[static_cast<size_t>(index)];
    // Qt requires the change to lie between the begin and end calls, or views keep stale rows.
    beginRemoveRows(QModelIndex(), index, index);
    records.erase(records.begin() + index);
    endRemoveRows();
    save(m_isReceivedPage);
    if (m_isReceivedPage)
        giveUpNotStored({removed});
    checkForWaitingRoutes();
}

void RouteTransferModel::removeAllRoutes()
{
    // The whole list is copied before it is cleared, for the answers giveUpNotStored sends.
    const Records removed = list(m_isReceivedPage);
    beginResetModel();
    list(m_isReceivedPage).clear();
    endResetModel();
    save(m_isReceivedPage);
    if (m_isReceivedPage)
        giveUpNotStored(removed);
    checkForWaitingRoutes();
}

void RouteTransferModel::giveUpNotStored(const Records& removed)
{
    // The officer let them go: they will never be stored, and their senders hear so.
    for (const RouteTranserStruct& record : removed) {
        if (record.TransferStatus != kNotStoredYet)
            continue;
        if (IMessageSink* messages = m_links->messages())
            messages->removePermanentMessage(notStoredKey(record));
        m_sentences.sendAnswer(record, NmeaRRT::NotImported);
    }
    // Looks at the list itself, so the callers must have taken the records out first; otherwise
    // the timer would go on for them.
    followNotStored();
}

QString RouteTransferModel::isRouteExistInSystem(int index) const
{
    if (!validReceived(index)) {
        LOG_E << "bad index";
        return {};
    }
    // The empty result here, as for a bad index, does not show that the system has no such route,
    // just that it could not be asked.
    if (!m_links->hasGui() || !m_links->hasRouteList())
        return {};
    return m_links->checkIfRouteExist(received()[static_cast<size_t>(index)]);
}

// The text is shown to the officer, so it is translated. The store is asked last, with a name that
// already has a valid form.
QString RouteTransferModel::routeNameRefusal(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("Enter a name for the route");
    if (!std::all_of(trimmed.begin(), trimmed.end(), routeNameCharacter))
        return tr("A route name may hold only letters, digits, spaces, \"_\" and \"-\"");
    // Counts UTF-16 units, which equal characters here because the check above lets through just
    // single-unit ones: 40 fit, 41 do not.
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
    QString base = transfer::text(received()[static_cast<size_t>(index)].RouteName);
    // A name from another station may hold more than ours may: "Oslo/Bergen" becomes
    // "Oslo_Bergen".
    for (QChar& c : base) {
        if (!routeNameCharacter(c))
            c = QLatin1Char('_');
    }
    base = base.trimmed();
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QStringLiteral("_copy") : QStringLiteral("_copy_%1").arg(n);
        // The base is cut to leave room for the suffix: 35 characters before "_copy", 33 before
        // "_copy_2", 32 before "_copy_10", so the result stays within 40. The second trim drops a
        // blank the cut may leave before the suffix. An empty base still gives "_copy".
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
    return received()[static_cast<size_t>(row)].IsMonitored;
}

void RouteTransferModel::checkForWaitingRoutes()
{
    // Worked out anew from the whole list, so it is right after any change and needs no counter. A
    // route not stored yet does not count, because the officer has already decided on it.
    bool waiting = false;
    for (const RouteTranserStruct& record : received())
        waiting = waiting || record.TransferStatus == 0;
    setIsWaitingReceivedRoute(waiting);
}

}  // namespace korvel::ecs::gui
