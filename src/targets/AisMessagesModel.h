/*
 * Holds text messages as rows of a deque and offers them through Qt's table interface, with a
 * sorting and filtering proxy to stand between that table and a view. Incoming messages and
 * acknowledgements arrive through the receiver overrides, while the slots and properties serve the
 * user's side. The proxy keeps only its filter and sort settings and reads the rows from its
 * source. Clock and timer intervals can be replaced; the intervals must be set before initialize.
 */
#pragma once
// AIS text messages: received from other stations and sent by the operator, one row each,
// stored in the host logbook, with the unread marks on the senders' targets, the status line
// while anything is unread, and the acknowledgements of sent messages. Main thread only.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QSet>
#include <QSortFilterProxyModel>

#include <cstdint>
#include <deque>
#include <functional>

#include "sensors/SensorReceivers.h"

// Declared only by name, which is enough for the two conversion signatures; code that calls them
// needs the full definition.
struct LogRecordAisTextMessage;

namespace korvel::ecs::gui {

// A default-constructed message is an unread outgoing broadcast with no acknowledgement.
struct Message
{
    QString id;  // the logbook's key
    uint32_t sourceMmsi = 0;
    QString sourceName;
    uint32_t destMmsi = 0;  // 0 broadcast
    QString destName;
    QString text;
    // The same unit as Clock, so the two can be compared without conversion.
    int64_t timeUtc = 0;  // s since the epoch
    uint32_t type = 0;  // ITU message number: 6, 8, 12, 14
    bool isRead = false;
    bool pinned = false;
    bool ackRequired = false;
    uint8_t sequenceId = 0;
    // Since 255 stands for absence, it cannot also be stored as a received status.
    uint8_t status = 255;  // 255: no acknowledgement yet
    bool isIncoming = false;
};

// The QObject-derived base has to stay first in the list, because moc requires that under multiple
// inheritance.
class AisMessagesModel : public QAbstractTableModel, public sensorsProc::AisMessagesReceiver
{
    Q_OBJECT
    Q_PROPERTY(QString selectedRole READ selectedRole WRITE setSelectedRole NOTIFY selectedRoleChanged)
    Q_PROPERTY(uint addresedMmsi READ addresedMmsi WRITE setAddresedMmsi NOTIFY addresedMmsiChanged)
    Q_PROPERTY(bool isAddresedMessage READ isAddresedMessage WRITE setIsAddresedMessage NOTIFY isAddresedMessageChanged)
public:
    enum Roles {
        // Qt::UserRole is 256. The roles below count up from here, so inserting one in the middle
        // renumbers those after it.
        SourceMmsiRole = Qt::UserRole + 1,  // 257
        SourceNameRole,
        DestMmsiRole,
        DestNameRole,
        TypeRole,
        TimeUtcRole,  // 262, text
        TimeRole,  // 263, QDateTime (no name)
        IndexRole,
        PinnedRole,
        IsReadRole,
        IsIncomingRole,
        IdRole,  // 268
    };
    // Classes of rows, each with its limit.
    enum Class { IncomingBroadcast, IncomingAddressed, Pinned, Sent };
    static constexpr int kLimit = 90;
    static constexpr int kMaxTextLength = 150;
    // Five minutes in milliseconds; the default for m_namesMs.
    static constexpr int kNamesMs = 300000;
    // One minute in milliseconds; the default for m_remarkMs.
    static constexpr int kRemarkMs = 60000;
    static constexpr const char* kStatusKey = "HasUnreadMessage";

    using Clock = std::function<int64_t()>;  // s since the epoch

    explicit AisMessagesModel(QObject* parent = nullptr);

    bool initialize();
    bool addNewMessage(const korvel::sensors::AisTextMessage& message) override;
    bool setMessageReceiveStatus(const korvel::sensors::AisTextMessageAck& ack) override;
    bool atonsMessageRead(unsigned int mmsi);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    QString selectedRole() const { return m_selectedRole; }
    uint addresedMmsi() const { return m_addresedMmsi; }
    bool isAddresedMessage() const { return m_isAddresedMessage; }

    int count(Class c) const;
    // Gives the live container, not a copy: adding or removing rows can invalidate references and
    // iterators taken from it.
    const std::deque<Message>& messages() const { return m_rows; }
    // now() calls the function without testing it, so an empty one would throw. It must return
    // seconds, not milliseconds.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The two timers' intervals (names, unread marks); set before initialize.
    void setTimerIntervals(int namesMs, int remarkMs);
    // The timers' work, callable directly.
    void checkTargetsNames();
    void remarkUnread();

public slots:
    QString getTextById(const QString& id) const;
    QString getMessageStatusById(const QString& id) const;
    void setSelectedRole(const QString& id);
    bool centerOnTarget(uint row);
    void setAddresedMmsi(uint mmsi);
    QString getNameByMmsi(uint mmsi) const;
    void setIsAddresedMessage(bool value);
    bool sendMessage(const QVariantMap& data);
    bool selectMessageByMmsi(uint mmsi);
    void removeMessage(const QString& id);

signals:
    void selectedRoleChanged(QString selectedRole);
    void addresedMmsiChanged(uint addresedMmsi);
    void isAddresedMessageChanged(bool isAddresedMessage);
    void showInfo(QString info);
    void newMessageStatusReceived(QString role);

protected:
    // Qt delivers both timers to this one handler, and the stored timer ids are what tells them
    // apart.
    void timerEvent(QTimerEvent* event) override;

private:
    // Depends on the message alone, not on its row or on the model's state.
    static Class classOf(const Message& m);
    // Row numbers shift as rows come and go, so the id is the lasting handle to a message.
    int indexOfId(const QString& id) const;
    int64_t now() const { return m_clock(); }
    void updateStatusLine();
    void updateMark(uint32_t mmsi);
    void markRead(int row);
    void emitRowChanged(int row, const QVector<int>& roles);
    static Message fromRecord(const LogRecordAisTextMessage& record);
    static LogRecordAisTextMessage toRecord(const Message& m);
    void couldNotCenter();

    std::deque<Message> m_rows;
    QString m_selectedRole;
    uint m_addresedMmsi = 0;
    bool m_isAddresedMessage = false;
    // As a set it holds an MMSI once, however many times it is inserted.
    QSet<uint> m_unreadAtons;
    Clock m_clock;
    int m_namesMs = kNamesMs;
    int m_remarkMs = kRemarkMs;
    // Zero means no timer: startTimer returns a nonzero id on success.
    int m_namesTimer = 0;
    int m_remarkTimer = 0;
};

// The messages page's view: newest first, filtered by class, MMSI and name.
class AisMessagesProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString filterMmsi READ filterMmsi WRITE setFilterMmsi NOTIFY filterMmsiChanged)
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName NOTIFY filterNameChanged)
    Q_PROPERTY(int showFilter READ showFilter WRITE setShowFilter NOTIFY showFilterChanged)
    Q_PROPERTY(int sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
public:
    // Without a source model the proxy has no rows; initialize takes that source.
    explicit AisMessagesProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    void initialize(AisMessagesModel* source);

    QString filterMmsi() const { return m_filterMmsi; }
    QString filterName() const { return m_filterName; }
    int showFilter() const { return m_showFilter; }
    // Hides the base class's function of the same name, which is not virtual, so a call through a
    // QSortFilterProxyModel pointer does not return m_sortColumn.
    int sortColumn() const { return m_sortColumn; }

public slots:
    void setFilterMmsi(const QString& text);
    void setFilterName(const QString& text);
    void setShowFilter(int filter);
    void setSortColumn(int column);
    bool isSortAsc() const { return m_newestFirst; }

signals:
    void filterMmsiChanged(QString filterMmsi);
    void filterNameChanged(QString filterName);
    void showFilterChanged(int showFilter);
    void sortColumnChanged(int sortColumn);

protected:
    // Both indexes belong to the source model, so its roles can be read from them directly.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    // The base class remembers the outcome for each row, so a changed filter value shows only once
    // the filter is invalidated.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Text, whereas a Message holds its MMSIs as numbers, so matching needs a conversion.
    QString m_filterMmsi;
    QString m_filterName;
    int m_sortColumn = 0;
    bool m_newestFirst = false;
    int m_showFilter = 0;
};

}  // namespace korvel::ecs::gui
