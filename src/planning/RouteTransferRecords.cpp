/*
 * Reads and writes the two lists of exchanged routes as JSON arrays, one file for each list,
 * chosen by the received flag. A save turns the whole in-memory list into objects through toJson
 * and hands the text to the atomic writer. A load parses the file and gives back the records
 * fromJson accepts, without touching the in-memory list. toJson and fromJson must stay in step: a
 * value written under a new key is lost unless the reader asks for it. Both directions need the
 * folder to be set first.
 */
#include "planning/RouteTransferRecords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "core/FileLoss.h"
#include "core/Log.h"
#include "planning/RouteTransferFormat.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

const QString kReceivedFileName = QStringLiteral("receivedRoutes.json");
const QString kSentFileName = QStringLiteral("sentRoutes.json");

// A stored number as the integer it was written as; 0 when it is no number, not integral or
// out of range.
template<class T> T storedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return 0;
    // The upper bound is the power of two just past the type's maximum, tested with >=. The
    // maximum of int64_t has no exact double: it would round up to 2^63, let 2^63 itself through,
    // and the cast below would overflow. For int32_t digits is 31, so 2147483647 passes and
    // 2147483648 reads as 0.
    if (d < static_cast<double>(std::numeric_limits<T>::min()) || d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return 0;
    return static_cast<T>(d);
}

// Text as UTF-8 bytes; anything but a JSON string, a missing key among them, reads as empty.
std::string storedBytes(const QJsonValue& value)
{
    return value.isString() ? value.toString().toStdString() : std::string();
}

}  // namespace

QString RouteTransferRecords::listFile(bool received) const
{
    // An empty path stands for a folder not set yet; load and save test for it and touch no file.
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(received ? kReceivedFileName : kSentFileName);
}

QJsonObject RouteTransferRecords::toJson(const RouteTranserStruct& r)
{
    QJsonObject o;
    o.insert("TransferStatus", r.TransferStatus);
    o.insert("RouteName", transfer::text(r.RouteName));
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
    // Written for this one status, so fromJson must not ask for these three keys in other records.
    if (r.TransferStatus == kNotStoredYet) {
        o.insert("StoreMode", r.StoreMode);
        o.insert("StoreReplaces", QString::fromStdString(r.StoreReplaces));
        o.insert("StoreName", transfer::text(r.StoreName));
    }
    return o;
}

std::optional<RouteTranserStruct> RouteTransferRecords::fromJson(const QJsonObject& o)
{
    static const char* const keys[] = {
        "TransferStatus", "RouteName", "RouteVersion", "RouteChangedTime", "SenderSfi", "PathToFile",  "BlockId",
        "ReceiverSfi",    "TimeSent",  "TimeReceived", "IsMonitored",      "IsZipped",  "IsProcessed", "MessageId"};
    // Tests presence alone. A field read below with the wrong type does not drop the record: it
    // falls back to 0, an empty text or false.
    for (const char* key : keys)
        if (!o.contains(QLatin1String(key)))
            return std::nullopt;
    const QJsonValue status = o.value("TransferStatus");
    const int32_t transferStatus = storedInteger<int32_t>(status);
    // -1 to 6 are accepted; a stored 7 drops the record.
    if (transferStatus < -1 || transferStatus > kNotStoredYet)
        return std::nullopt;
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
    // Undoes the 2^64 of toJson: storedInteger would refuse it as out of range and give 0, and the
    // finished record would no longer compare equal to kNoPending.
    read.MessageId =
        message.isDouble() && message.toDouble() >= std::ldexp(1.0, 64) ? kNoPending : storedInteger<uint64_t>(message);
    if (read.TransferStatus == kNotStoredYet) {
        read.StoreMode = storedInteger<int32_t>(o.value("StoreMode"));
        if (read.StoreMode < 0 || read.StoreMode > 2)
            return std::nullopt;
        read.StoreReplaces = storedBytes(o.value("StoreReplaces"));
        read.StoreName = o.value("StoreName").toString().toStdWString();
    }
    return read;
}

// Three results to tell apart: none when there is no folder or the file gives nothing to read, an
// empty list when the file was refused or damaged and has been reported, otherwise the records in
// file order.
std::optional<RouteTransferRecords::Records> RouteTransferRecords::load(bool received)
{
    const QString path = listFile(received);
    if (path.isEmpty())
        return std::nullopt;
    const FileRead read = readFile(path, filekinds::routeExchangeList);
    if (read.refused()) {
        // Kept aside unread: the next save starts a new file.
        LOG_E << read.told();
        tellFileLost(filekinds::routeExchangeList, path, read.reason, read.keptAs);
        return Records();
    }
    if (!read.ok())
        return std::nullopt;
    const QByteArray& bytes = read.data;
    Records records;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Kept for a service engineer; the next save starts a new file.
        const QString aside = keepAside(path, false, QStringLiteral("bad"));
        const QString why =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array");
        LOG_E << "route exchange list unreadable (" << why << "), kept as " << aside;
        tellFileLost(filekinds::routeExchangeList, path, why, aside);
        return records;
    }
    // An element that is no object becomes an empty one, fails the key test and is skipped; the
    // other records still load.
    for (const QJsonValue& element : document.array())
        if (std::optional<RouteTranserStruct> record = fromJson(element.toObject()))
            records.push_back(std::move(*record));
    return records;
}

// Writes the complete list front to back, so the file keeps its order. On failure the in-memory
// list stays as it is.
bool RouteTransferRecords::save(bool received)
{
    const QString path = listFile(received);
    if (path.isEmpty())
        return false;
    QJsonArray array;
    for (const RouteTranserStruct& record : list(received))
        array.append(toJson(record));
    const AtomicWriter::Result result = m_writer.write(path, QJsonDocument(array).toJson(QJsonDocument::Indented));
    if (!result) {
        LOG_E << "failed to write " << path << ": " << result.error;
        return false;
    }
    return true;
}

}  // namespace korvel::ecs::gui
