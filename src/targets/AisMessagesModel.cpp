/*
 * Keeps the list of AIS text messages, received and sent, in step with the logbook, the unread
 * marks on AIS targets and the status line's notice. Rows are loaded by initialize(), then added
 * by addNewMessage() and sendMessage(), each stored in the logbook first so that it has an id. Two
 * timers fill in missing station names and renew unread marks. m_rows is in order of arrival,
 * which the limits per class rely on to find the oldest row. The proxy model at the end sorts and
 * filters this list for the view without changing it.
 */
#include "targets/AisMessagesModel.h"

#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "korvel/sensors/ISensorManager.h"
#include "sdk/IAisManager.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ITarget.h"
#include "sensors/DataServer.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

namespace {

using korvel::ecs::settings::VesselSettings;

IAisManager* aisManagerOf(const std::shared_ptr<ISdkManager>& sdk)
{
    return sdk ? sdk->aisManager() : nullptr;
}

// The own-ship setting as text; null when the settings are missing.
QVariant vesselSetting(VesselSettings::E_VesselSettings key)
{
    auto* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    return vessel ? vessel->getSetting(key) : QVariant();
}

// The first target of the AIS manager with that MMSI.
std::shared_ptr<ITarget> targetByMmsi(const std::vector<std::shared_ptr<ITarget>>& targets, uint32_t mmsi)
{
    // Null targets and those without an MMSI attribute are passed over.
    for (const auto& t : targets) {
        QVariant value;
        if (t && t->getAttributeValue(TA_Mmsi, value) && value.toULongLong() == mmsi)
            return t;
    }
    return {};
}

// What the send page offers and the AIS six-bit set holds: no lower case.
bool sendableText(const QString& text)
{
    static const QString kMarks = QStringLiteral(" -_#$%&@+*[]()<>\\/'\"!?^;:=,.");
    // The length is checked before the characters, so an overlong text is refused without a scan.
    if (text.isEmpty() || text.size() > AisMessagesModel::kMaxTextLength)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kMarks.contains(c); });
}

}  // namespace

// The default clock counts whole seconds since the epoch, the unit timeUtc is kept in; the
// logbook's times are milliseconds.
AisMessagesModel::AisMessagesModel(QObject* parent)
    : QAbstractTableModel(parent), m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

// Takes effect only before the first successful initialize(): timers already started keep the
// interval they were started with.
void AisMessagesModel::setTimerIntervals(int namesMs, int remarkMs)
{
    m_namesMs = namesMs;
    m_remarkMs = remarkMs;
}

// Sorts a row into the one class whose limit it counts against. The order of the tests matters: a
// pinned row leaves its incoming class, so it neither fills that class nor is found when the
// oldest row there gives way.
AisMessagesModel::Class AisMessagesModel::classOf(const Message& m)
{
    if (!m.isIncoming)
        return Sent;
    if (m.pinned)
        return Pinned;
    return m.destMmsi == 0 ? IncomingBroadcast : IncomingAddressed;
}

int AisMessagesModel::count(Class c) const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [c](const Message& m) { return classOf(m) == c; }));
}

int AisMessagesModel::indexOfId(const QString& id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

// Logbook times are milliseconds and rows hold seconds, so 1700000000999 becomes 1700000000. A
// record without a status leaves the row's default in place.
Message AisMessagesModel::fromRecord(const LogRecordAisTextMessage& r)
{
    Message m;
    m.id = QString::fromStdString(r.id);
    m.timeUtc = int64_t(r.time / 1000);
    m.type = r.type;
    m.sourceMmsi = uint32_t(r.sourceMmsi);
    m.sourceName = QString::fromStdString(r.sourceName);
    m.destMmsi = uint32_t(r.destinationMmsi);
    m.destName = QString::fromStdString(r.destinationName);
    m.text = QString::fromStdString(r.text);
    if (r.status)
        m.status = uint8_t(*r.status);
    m.isIncoming = !r.sent;
    m.pinned = r.pinned;
    m.isRead = r.read;
    return m;
}

// The id is left unset: addAisTextMessage hands it out, and the caller copies it to the row.
LogRecordAisTextMessage AisMessagesModel::toRecord(const Message& m)
{
    LogRecordAisTextMessage r;
    r.time = uint64_t(m.timeUtc) * 1000;
    r.type = m.type;
    r.sourceMmsi = m.sourceMmsi;
    r.sourceName = m.sourceName.toStdString();
    r.destinationMmsi = m.destMmsi;
    r.destinationName = m.destName.toStdString();
    r.text = m.text.toStdString();
    r.status = m.status;
    r.sent = !m.isIncoming;
    r.pinned = m.pinned;
    r.read = m.isRead;
    return r;
}

// Replaces all rows by the logbook's. The records are fetched before the reset begins, so a failed
// read leaves the old list as it was. It may be called again: the timers are started once only.
bool AisMessagesModel::initialize()
{
    auto logBook = lookup::logBook("Database is nullptr");
    if (!logBook)
        return false;
    std::vector<LogRecordAisTextMessage> records;
    uint64_t total = 0;
    if (!logBook->getAisTextMessages(0, std::numeric_limits<uint64_t>::max(), 1, records, total)) {
        LOG_E << "Failed to get messages from database";
        return false;
    }
    beginResetModel();
    m_rows.clear();
    for (const auto& r : records)
        m_rows.push_back(fromRecord(r));
    updateStatusLine();
    endResetModel();
    if (!m_namesTimer)
        m_namesTimer = startTimer(m_namesMs, Qt::CoarseTimer);
    if (!m_remarkTimer)
        m_remarkTimer = startTimer(m_remarkMs, Qt::CoarseTimer);
    return true;
}

void AisMessagesModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_namesTimer)
        checkTargetsNames();
    else if (event->timerId() == m_remarkTimer)
        remarkUnread();
}

// Takes in a message from the sensors: one for another station is refused, one from an aid to
// navigation goes to its target, a repeat renews its row, and the rest become new rows. True means
// that it was taken in one of these ways.
bool AisMessagesModel::addNewMessage(const korvel::sensors::AisTextMessage& message)
{
    auto logBook = lookup::logBook(lookup::quiet);
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (!logBook || !sdk) {
        LOG_E << "Database or sdk is nullptr";
        return false;
    }
    IAisManager* ais = lookup::present(aisManagerOf(sdk), "Ais is nullptr");
    if (!ais)
        return false;

    // Addressed to another station: not ours to list.
    if (message.destinationMmsi != 0) {
        const QVariant own = vesselSetting(VesselSettings::MMSI);
        // Without an own MMSI in the settings nothing can be compared, and an addressed message is
        // accepted.
        if (own.isValid() && QString::number(message.destinationMmsi) != own.toString())
            return false;
    }

    bool aton = false;
    // An aid to navigation's text is kept on its target and gets no row. m_unreadAtons remembers
    // that it is unread, for the status line and the mark, until atonsMessageRead() is called.
    if (ais->isAtoN(static_cast<unsigned long>(message.sourceMmsi), aton) && aton) {
        ais->setAtoNText(static_cast<unsigned long>(message.sourceMmsi),
                         QString::fromStdString(message.text).toStdWString());
        ais->setUnreadMark(static_cast<unsigned long>(message.sourceMmsi), true);
        m_unreadAtons.insert(uint(message.sourceMmsi));
        updateStatusLine();
        updateMark(uint32_t(message.sourceMmsi));
        return true;
    }

    Message row;
    row.text = QString::fromStdString(message.text);
    row.destMmsi = uint32_t(message.destinationMmsi);
    row.sourceMmsi = uint32_t(message.sourceMmsi);
    row.type = uint32_t(message.messageNumber);
    // The time is that of arrival by the model's clock; the message's own fields are not asked for
    // one.
    row.timeUtc = now();
    row.isIncoming = true;
    if (row.destMmsi != 0)
        row.destName = vesselSetting(VesselSettings::SHIP_NAME).toString();

    // A repeat renews the time of its row.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Message& m = m_rows[i];
        // The type is not compared, and the row keeps its place, id and read state. A text
        // repeated every few minutes therefore stays one row, and does not turn unread again once
        // it was read.
        if (m.isIncoming && m.destMmsi == row.destMmsi && m.sourceMmsi == row.sourceMmsi && m.text == row.text) {
            m.timeUtc = row.timeUtc;
            emitRowChanged(int(i), {TimeUtcRole, TimeRole});
            logBook->setAisTextMessageTime(m.id.toStdString(), uint64_t(m.timeUtc) * 1000);
            return true;
        }
    }

    std::string id;
    // Stored before it is listed: the row needs the logbook's id for every later change, and a
    // message that cannot be stored is not shown.
    if (!logBook->addAisTextMessage(toRecord(row), id))
        return false;
    row.id = QString::fromStdString(id);

    const Class cls = classOf(row);
    std::optional<Message> replaced;
    // Unpinning can bring a class above the limit, so this is not a test for equality. Each new
    // row then displaces one row, and the class stays at the size it had.
    if (count(cls) >= kLimit) {
        // The oldest unpinned row of the class gives way; the new row goes to the end.
        const auto oldest =
            std::find_if(m_rows.begin(), m_rows.end(), [cls](const Message& m) { return classOf(m) == cls; });
        if (oldest != m_rows.end()) {
            const int at = int(oldest - m_rows.begin());
            // The selection is cleared while the row still exists, so that it does not go on
            // naming a removed message.
            if (oldest->id == m_selectedRole)
                setSelectedRole(QString());
            // Copied because the erase ends the iterator, while the id and the sender are needed
            // further down.
            replaced = *oldest;
            beginRemoveRows({}, at, at);
            m_rows.erase(m_rows.begin() + at);
            endRemoveRows();
        }
    }
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.push_back(row);
    endInsertRows();
    if (replaced) {
        // Row numbers after the removed one moved.
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1), {IndexRole});
        logBook->deleteAisTextMessage(replaced->id.toStdString());
        // The mark is worked out after the removal: it goes out only if the sender has no other
        // unread row. The second call, for the new row's sender, sets it again where both are the
        // same station.
        updateMark(replaced->sourceMmsi);
    }
    updateMark(row.sourceMmsi);
    updateStatusLine();
    return true;
}

// One notice under one key stands for all unread messages, rows and aids to navigation alike. It
// is worked out afresh from both, so call this after they have changed, not before.
void AisMessagesModel::updateStatusLine()
{
    IMessageSink* sink = lookup::messages();
    if (!sink)
        return;
    const bool unread = !m_unreadAtons.isEmpty() || std::any_of(m_rows.begin(), m_rows.end(), [](const Message& m) {
        return m.isIncoming && !m.isRead;
    });
    if (unread)
        sink->addPermanentMessage(kStatusKey, tr("Unread AIS messages exist"));
    else
        sink->removePermanentMessage(kStatusKey);
}

// Works out the mark from what is unread now instead of switching it. With two unread rows from
// one sender, reading the first leaves the mark on and reading the second takes it off. For an aid
// to navigation the set decides, since its texts have no rows.
void AisMessagesModel::updateMark(uint32_t mmsi)
{
    IAisManager* ais = aisManagerOf(lookup::sdkManager(lookup::quiet));
    if (!ais)
        return;
    bool aton = false;
    bool unread = false;
    if (ais->isAtoN(mmsi, aton) && aton) {
        unread = m_unreadAtons.contains(mmsi);
    } else {
        unread = std::any_of(m_rows.begin(), m_rows.end(),
                             [mmsi](const Message& m) { return m.isIncoming && !m.isRead && m.sourceMmsi == mmsi; });
    }
    ais->setUnreadMark(mmsi, unread);
}

// Run by the timer to set again the marks of senders with unread rows, for instance on a target
// that appeared after its message was loaded. It only sets marks; clearing them is left to
// updateMark() and atonsMessageRead().
void AisMessagesModel::remarkUnread()
{
    IAisManager* ais = aisManagerOf(lookup::sdkManager(lookup::quiet));
    if (!ais || !lookup::logBook(lookup::quiet))
        return;
    for (const Message& m : m_rows)
        if (m.isIncoming && !m.isRead)
            ais->setUnreadMark(m.sourceMmsi, true);
}

bool AisMessagesModel::atonsMessageRead(unsigned int mmsi)
{
    if (!m_unreadAtons.contains(mmsi))
        return false;
    if (IAisManager* ais = aisManagerOf(lookup::sdkManager(lookup::quiet)))
        ais->setUnreadMark(mmsi, false);
    // Has to come before the two updates: both look in the set, and would otherwise still find the
    // message unread.
    m_unreadAtons.remove(mmsi);
    updateStatusLine();
    updateMark(mmsi);
    return true;
}

// Covers all columns of the row, since data() gives the same answer for each of them.
void AisMessagesModel::emitRowChanged(int row, const QVector<int>& roles)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
}

// `row` has to be a valid index into m_rows; it is not checked here. The flag is set first because
// the status line and the mark are worked out from it. Without a logbook the row is read in memory
// only.
void AisMessagesModel::markRead(int row)
{
    Message& m = m_rows[size_t(row)];
    m.isRead = true;
    updateStatusLine();
    updateMark(m.sourceMmsi);
    if (auto logBook = lookup::logBook(lookup::quiet))
        logBook->setAisTextMessageRead(m.id.toStdString(), true);
    emitRowChanged(row, {IsReadRole});
}

// A table has no children, so a valid parent has no rows; the same holds for the columns.
int AisMessagesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AisMessagesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

// The role alone selects the value; the column is not looked at.
QVariant AisMessagesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return {};
    const Message& m = m_rows[size_t(index.row())];
    switch (role) {
    case SourceMmsiRole: return uint(m.sourceMmsi);
    // The placeholder exists only in what the view is given. The stored name stays empty, which is
    // how checkTargetsNames() knows that it still has to look for one.
    case SourceNameRole: return m.sourceName.isEmpty() ? tr("N/D") : m.sourceName;
    case DestMmsiRole: return uint(m.destMmsi);
    case DestNameRole: return m.destName.isEmpty() ? tr("N/D") : m.destName;
    case TypeRole: return int(m.type);
    case TimeUtcRole:
        // Text for display, with the day first. Sorting uses TimeRole, which gives the same moment
        // as a QDateTime.
        return QDateTime::fromSecsSinceEpoch(m.timeUtc, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss UTC"));
    case TimeRole: return QDateTime::fromSecsSinceEpoch(m.timeUtc, Qt::UTC);
    case IndexRole: return index.row();
    case PinnedRole: return m.pinned;
    case IsReadRole: return m.isRead;
    case IsIncomingRole: return m.isIncoming;
    case IdRole: return m.id;
    default: return {};
    }
}

// Two roles can be written, read and pinned. A change of pinning needs the logbook, while marking
// as read goes on without it.
bool AisMessagesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return false;
    const int row = index.row();
    if (role == IsReadRole) {
        markRead(row);  // whatever the value: a row once seen stays read
        return true;
    }
    if (role != PinnedRole)
        return false;
    auto logBook = lookup::logBook("Database is nullptr");
    if (!logBook)
        return false;
    Message& m = m_rows[size_t(row)];
    const bool pin = value.toBool();
    if (!m.isIncoming)
        return false;  // only received rows are pinned
    // Counted before the flag changes, so the row itself is not among the pinned ones yet. Pinning
    // a row that is pinned already passes even at the limit.
    if (pin && !m.pinned && count(Pinned) >= kLimit) {
        emit showInfo(tr("The maximum number of pinned messages has been reached."));
        return false;
    }
    m.pinned = pin;
    // Whoever pins or unpins a message has seen it, so it counts as read in both cases; the status
    // line and the mark below depend on this flag.
    m.isRead = true;
    logBook->setAisTextMessagePinned(m.id.toStdString(), pin);
    logBook->setAisTextMessageRead(m.id.toStdString(), true);
    emitRowChanged(row, {PinnedRole, IsReadRole});
    updateStatusLine();
    updateMark(m.sourceMmsi);
    return true;
}

// TimeRole has no name here: QML is given the text of TimeUtcRole, and the proxy model reads
// TimeRole by its number.
QHash<int, QByteArray> AisMessagesModel::roleNames() const
{
    return {{SourceMmsiRole, "SourceMmsiRole"},
            {SourceNameRole, "SourceNameRole"},
            {DestMmsiRole, "DestMmsiRole"},
            {DestNameRole, "DestNameRole"},
            {TypeRole, "TypeRole"},
            {TimeUtcRole, "TimeUtcRole"},
            {IndexRole, "IndexRole"},
            {PinnedRole, "PinnedRole"},
            {IsReadRole, "IsReadRole"},
            {IsIncomingRole, "IsIncomingRole"},
            {IdRole, "IdRole"}};
}

// Holds the id of the selected message, empty for none. The comparison keeps a repeated call from
// signalling again.
void AisMessagesModel::setSelectedRole(const QString& id)
{
    if (m_selectedRole == id)
        return;
    m_selectedRole = id;
    emit selectedRoleChanged(id);
}

// The station that sendMessage() writes to unless the message is a broadcast.
void AisMessagesModel::setAddresedMmsi(uint mmsi)
{
    if (m_addresedMmsi == mmsi)
        return;
    m_addresedMmsi = mmsi;
    emit addresedMmsiChanged(mmsi);
}

void AisMessagesModel::setIsAddresedMessage(bool value)
{
    if (m_isAddresedMessage == value)
        return;
    m_isAddresedMessage = value;
    emit isAddresedMessageChanged(value);
}

// Selects the first unread row of that station, the one longest in the list, and marks it read.
// Calling it again moves on to the next unread row; when none is left the selection is cleared,
// and the result is still true.
bool AisMessagesModel::selectMessageByMmsi(uint mmsi)
{
    if (!lookup::logBook("Database is nullptr"))
        return false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].sourceMmsi == mmsi && !m_rows[i].isRead) {
            markRead(int(i));
            setSelectedRole(m_rows[i].id);
            return true;
        }
    }
    setSelectedRole(QString());
    return true;
}

// Sends a text through the active AIS sensor and lists it as a sent row. `data` brings the text,
// the channel and the broadcast, safety and acknowledgement flags; the addressee comes from
// m_addresedMmsi. Nothing is sent without a data server, sensor manager, logbook and named sensor,
// or when the text fails sendableText().
bool AisMessagesModel::sendMessage(const QVariantMap& data)
{
    auto* server = lookup::dataServer(lookup::quiet);
    auto sensors = lookup::sensorManager(lookup::quiet);
    auto logBook = lookup::logBook(lookup::quiet);
    if (!server || !sensors || !logBook)
        return false;
    const std::string sensor = sensors->getSensorName(
        sensors->getActiveSensorId(korvel::sensors::SensorType::Ais, korvel::sensors::SensorDatatype::AisTargetData));
    if (sensor.empty())
        return false;
    const QString text = data.value("text").toString();
    if (!sendableText(text)) {
        LOG_W << "AIS text message refused: empty, over " << kMaxTextLength << " characters or outside the AIS set";
        emit showInfo(tr("The text cannot be sent by AIS"));
        return false;
    }
    const bool broadcast = data.value("isBroadcast").toBool();
    const bool safety = data.value("isSrm").toBool();
    const bool ackRequired = data.value("isAckRequired").toBool();
    // A broadcast has no addressee to check. For an addressed message the check only informs the
    // user: the text is sent even if the target is unknown or its DTE is not available.
    if (!broadcast) {
        IAisManager* ais = aisManagerOf(lookup::sdkManager(lookup::quiet));
        std::vector<std::shared_ptr<ITarget>> targets;
        if (!ais || !ais->getAllTargets(targets, nullptr)) {
            LOG_W << "AIS targets not listed: the addressee's DTE is not checked";
        } else if (const auto target = targetByMmsi(targets, m_addresedMmsi)) {
            QVariant dte;
            // A missing attribute, one that is not a bool and a false one all lead to the notice.
            if (!target->getAttributeValue(TA_DteAvailable, dte) || dte.type() != QVariant::Bool || !dte.toBool())
                emit showInfo(tr("Cannot be transmitted to address (DTE)"));
        }
    }
    uint64_t number = 0;
    uint8_t sequence = 0;
    if (!server->sendAisTextMessage(sensor, static_cast<AISChannel>(data.value("aisChanel").toInt()), broadcast, safety,
                                    ackRequired, m_addresedMmsi, text.toStdString(), number, sequence))
        return false;

    Message row;
    row.sourceMmsi = vesselSetting(VesselSettings::MMSI).toUInt();
    row.sourceName = vesselSetting(VesselSettings::SHIP_NAME).toString();
    // Zero marks a broadcast, as in received rows; an addressee left over from an earlier message
    // must not be stored with it.
    row.destMmsi = broadcast ? 0 : m_addresedMmsi;
    row.text = text;
    row.timeUtc = now();
    // The AIS message numbers: 12 and 14 are safety related text, addressed and broadcast, 6 and 8
    // the binary messages, addressed and broadcast. The safety filter of the proxy model looks for
    // 12 and 14.
    row.type = broadcast ? (safety ? 14 : 8) : (safety ? 12 : 6);
    row.ackRequired = ackRequired;
    // Kept so that setMessageReceiveStatus() can find this row when the acknowledgement comes.
    row.sequenceId = sequence;
    row.isIncoming = false;
    std::string id;
    if (!logBook->addAisTextMessage(toRecord(row), id))
        return false;
    row.id = QString::fromStdString(id);
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.push_back(row);
    endInsertRows();
    // Only now that the new row is stored does the oldest sent row leave the list (its record stays).
    if (count(Sent) > kLimit) {
        const auto oldest = std::find_if(m_rows.begin(), m_rows.end(), [](const Message& m) { return !m.isIncoming; });
        const int at = int(oldest - m_rows.begin());
        if (oldest->id == m_selectedRole)
            setSelectedRole(QString());
        beginRemoveRows({}, at, at);
        m_rows.erase(oldest);
        endRemoveRows();
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1), {IndexRole});
    }
    return true;
}

// Gives an acknowledgement to the sent row it belongs to; false when no sent row has its sequence
// number.
bool AisMessagesModel::setMessageReceiveStatus(const korvel::sensors::AisTextMessageAck& ack)
{
    auto logBook = lookup::logBook("Database is nullptr");
    if (!logBook || m_rows.empty())
        return false;
    // Identifiers cycle 0-3: the newest sent row still waiting, else the newest sent row.
    auto match = m_rows.rend();
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        if (it->isIncoming || it->sequenceId != ack.sequentialId)
            continue;
        // 255 stands for no answer yet. If the newest row with number 2 has status 0 and an older
        // one with number 2 has 255, the older row gets the acknowledgement. The newest answered
        // row is kept as a fallback while the search goes on.
        if (it->status == 255) {
            match = it;
            break;
        }
        if (match == m_rows.rend())
            match = it;
    }
    if (match == m_rows.rend())
        return false;
    match->status = uint8_t(ack.ackType & 0xff);
    logBook->setAisTextMessageStatus(match->id.toStdString(), match->status);
    // No role carries the status, so there is no dataChanged: only a view showing the selected
    // message has to ask again.
    if (match->id == m_selectedRole)
        emit newMessageStatusReceived(match->id);
    return true;
}

// Empty for an unknown id and for received messages. Whether an acknowledgement was asked for is
// looked at first; the status counts only if one was.
QString AisMessagesModel::getMessageStatusById(const QString& id) const
{
    const int row = indexOfId(id);
    if (row < 0 || m_rows[size_t(row)].isIncoming)
        return {};
    const Message& m = m_rows[size_t(row)];
    if (!m.ackRequired)
        return tr("No acknowledgment required");
    switch (m.status) {
    case 0: return tr("Successfully received");
    case 1: return tr("Broadcast no ack");
    case 2: return tr("Broadcast restricted");
    case 3: return tr("Broadcast message successfully completed");
    case 4: return tr("Late ack. Valid transaction");
    case 255: return tr("Message sent. No ack.");
    default: return tr("Status unknown");
    }
}

QString AisMessagesModel::getTextById(const QString& id) const
{
    const int row = indexOfId(id);
    return row < 0 ? QString() : m_rows[size_t(row)].text;
}

// Empty when the targets cannot be listed, none has this MMSI or the target has no name yet.
QString AisMessagesModel::getNameByMmsi(uint mmsi) const
{
    auto sdk = lookup::sdkManager("sdk is nullptr");
    if (!sdk)
        return {};
    IAisManager* ais = lookup::present(aisManagerOf(sdk), "ais manager is nullptr");
    std::vector<std::shared_ptr<ITarget>> targets;
    if (!ais || !ais->getAllTargets(targets, nullptr))
        return {};
    QVariant name;
    const auto target = targetByMmsi(targets, mmsi);
    return target && target->getAttributeValue(TA_Name, name) ? name.toString() : QString();
}

// Looks up the other station's name for rows that lack one: the sender of a received message, the
// addressee of a sent one. Own ship's name comes from the settings instead. A name that is not
// found stays empty and is tried again at the next tick.
void AisMessagesModel::checkTargetsNames()
{
    auto logBook = lookup::logBook(lookup::quiet);
    auto sdk = lookup::sdkManager(lookup::quiet);
    if (!logBook || !aisManagerOf(sdk))
        return;
    bool filled = false;
    for (Message& m : m_rows) {
        if (m.isIncoming && m.sourceName.isEmpty()) {
            m.sourceName = getNameByMmsi(m.sourceMmsi);
            if (!m.sourceName.isEmpty()) {
                logBook->setAisTextMessageSourceName(m.id.toStdString(), m.sourceName.toStdString());
                // Noted so that the view is told once after the loop, not for each row.
                filled = true;
            }
        } else if (!m.isIncoming && m.destName.isEmpty() && m.destMmsi != 0) {
            m.destName = getNameByMmsi(m.destMmsi);
            if (!m.destName.isEmpty()) {
                logBook->setAisTextMessageDestinationName(m.id.toStdString(), m.destName.toStdString());
                filled = true;
            }
        }
    }
    if (filled && !m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1), {SourceNameRole, DestNameRole});
}

void AisMessagesModel::couldNotCenter()
{
    emit showInfo(tr("Could not center to target"));
}

// `row` is an index into m_rows, as IndexRole gives it, not the place in the sorted and filtered
// view. The map is centred on the other station: the sender of a received message, the addressee
// of a sent one.
bool AisMessagesModel::centerOnTarget(uint row)
{
    if (row >= m_rows.size())
        return false;
    if (!lookup::guiRoot("gui is nullptr"))
        return false;
    IScene* scene = lookup::scene("main", "main scene is nullptr");
    ISDKScene* sdkScene = scene ? lookup::present(scene->sdkScene(), "sdk scene is nullptr") : nullptr;
    IAisManager* ais = aisManagerOf(lookup::sdkManager(lookup::quiet));
    if (!sdkScene || !ais) {
        couldNotCenter();
        return false;
    }
    const Message& m = m_rows[row];
    std::vector<std::shared_ptr<ITarget>> targets;
    if (!ais->getAllTargets(targets, nullptr))
        return false;
    const auto target = targetByMmsi(targets, m.isIncoming ? m.sourceMmsi : m.destMmsi);
    QGeoCoordinate position;
    // A broadcast of ours has 0 as its addressee, so usually no target is found and the user is
    // told so.
    if (!target || !target->getPosition(position)) {
        couldNotCenter();
        return false;
    }
    sdkScene->setCenter(position);
    return true;
}

void AisMessagesModel::removeMessage(const QString& id)
{
    auto logBook = lookup::logBook("Database is nullptr");
    if (!logBook)
        return;
    const int row = indexOfId(id);
    if (row < 0)
        return;
    if (id == m_selectedRole)
        setSelectedRole(QString());
    // Taken before the erase, as the mark can be worked out only after the row has gone.
    const uint32_t sender = m_rows[size_t(row)].sourceMmsi;
    logBook->deleteAisTextMessage(id.toStdString());
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // Only rows behind the removed one get a new number: with row 2 of five removed, the rows now
    // at 2 and 3 are announced. Removing the last row moves none.
    if (size_t(row) < m_rows.size())
        emit dataChanged(index(row, 0), index(int(m_rows.size()) - 1, columnCount() - 1), {IndexRole});
    updateMark(sender);
    updateStatusLine();
}

// ---- the view

void AisMessagesProxyModel::initialize(AisMessagesModel* source)
{
    setSourceModel(source);
    setDynamicSortFilter(true);
    setSortColumn(6);
    // The proxy's own order stays ascending; newest or oldest first is decided in lessThan() by
    // m_newestFirst.
    sort(0, Qt::AscendingOrder);
}

void AisMessagesProxyModel::setFilterMmsi(const QString& text)
{
    if (m_filterMmsi == text)
        return;
    m_filterMmsi = text;
    invalidateFilter();
    emit filterMmsiChanged(text);
}

void AisMessagesProxyModel::setFilterName(const QString& text)
{
    if (m_filterName == text)
        return;
    m_filterName = text;
    invalidateFilter();
    emit filterNameChanged(text);
}

void AisMessagesProxyModel::setShowFilter(int filter)
{
    if (m_showFilter == filter)
        return;
    m_showFilter = filter;
    invalidateFilter();
    emit showFilterChanged(filter);
}

// Naming the current column again turns the direction round, without a signal; another column
// starts with the newest first. The sort role is the column plus Qt::UserRole, so column 6 sorts
// by role UserRole + 6.
void AisMessagesProxyModel::setSortColumn(int column)
{
    if (column == m_sortColumn) {
        m_newestFirst = !m_newestFirst;
        invalidate();
        return;
    }
    m_sortColumn = column;
    m_newestFirst = true;
    setSortRole(column + Qt::UserRole);
    invalidate();
    emit sortColumnChanged(column);
}

bool AisMessagesProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Only the time orders rows; any other role keeps the source order.
    if (sortRole() != AisMessagesModel::TimeUtcRole)
        return left.row() < right.row();
    // Compared as times, not as the displayed text: there "01.02.2025" would come before
    // "02.01.2025", though it is a month later.
    const QDateTime l = left.data(AisMessagesModel::TimeRole).toDateTime();
    const QDateTime r = right.data(AisMessagesModel::TimeRole).toDateTime();
    return m_newestFirst ? l > r : l < r;
}

// A row is shown if it passes the chosen kind, the MMSI filter and the name filter together; an
// empty filter lets everything through.
bool AisMessagesProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    const uint sourceMmsi = index.data(AisMessagesModel::SourceMmsiRole).toUInt();
    const uint destMmsi = index.data(AisMessagesModel::DestMmsiRole).toUInt();
    switch (m_showFilter) {
    case 1:
        // Leaves rows in which either station is 0, which is how a broadcast's addressee is
        // stored. Case 2 leaves the addressed ones.
        if (sourceMmsi != 0 && destMmsi != 0)
            return false;
        break;
    case 2:
        if (destMmsi == 0)
            return false;
        break;
    case 3: {
        const int type = index.data(AisMessagesModel::TypeRole).toInt();
        if (type != 12 && type != 14)
            return false;
        break;
    }
    case 4:
        if (!index.data(AisMessagesModel::PinnedRole).toBool())
            return false;
        break;
    default: break;
    }
    // Any part of either number will do: "211" finds 244211000. A broadcast's addressee reads "0",
    // so the filter "0" finds each broadcast.
    if (!m_filterMmsi.isEmpty() && !QString::number(sourceMmsi).contains(m_filterMmsi) &&
        !QString::number(destMmsi).contains(m_filterMmsi))
        return false;
    if (!m_filterName.isEmpty()) {
        // Both sides are put in lower case, so case does not matter. The roles give the
        // placeholder for a missing name, so typing it finds rows without one.
        const QString name = m_filterName.toLower();
        if (!index.data(AisMessagesModel::SourceNameRole).toString().toLower().contains(name) &&
            !index.data(AisMessagesModel::DestNameRole).toString().toLower().contains(name))
            return false;
    }
    return true;
}

}  // namespace korvel::ecs::gui
