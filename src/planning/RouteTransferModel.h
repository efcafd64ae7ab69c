#pragma once
// Route exchange with the other stations of the bridge network: the table the transfer page
// shows (the received or the sent routes, one list at a time) over the lists' record store, and
// the sending, receiving and answering workflows with the RRT sentences they exchange through the
// sensor manager.
#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "planning/RouteExchangeLinks.h"
#include "planning/RouteExchangeSentences.h"
#include "planning/RouteTranserStruct.h"
#include "planning/RouteTransferRecords.h"

namespace korvel::ecs::gui {

class RouteTransferModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool isReceivedPage READ isReceivedPage WRITE setIsReceivedPage NOTIFY isReceivedPageChanged)
    Q_PROPERTY(bool isWaitingReceivedRoute READ isWaitingReceivedRoute WRITE setIsWaitingReceivedRoute NOTIFY
                   isWaitingReceivedRouteChanged)
    Q_PROPERTY(QStringList receiversNames READ receiversNames WRITE setReceiversNames NOTIFY receiversNamesChanged)
public:
    enum Roles {
        RouteNameRole = Qt::UserRole + 1,  // 257
        RouteVersionRole,
        RouteTimeChangedRole,
        SenderNameRole,
        ReceiverNameRole,
        StatusRole,
        TimeSentRole,
        TimeReceivedRole,
        IsMonitoredRole,  // 265
    };
    Q_ENUM(Roles)

    using Records = RouteTransferRecords::Records;
    static constexpr uint64_t kNoPending = RouteTransferRecords::kNoPending;
    // Seconds after TimeSent without an answer before a sent record turns to 5.
    static constexpr int64_t kReplyTimeout = 15;
    // A received route the officer received that the route store refused: kept with its file
    // and stored as soon as the store takes it.
    static constexpr int32_t kNotStoredYet = RouteTransferRecords::kNotStoredYet;
    // How often a refused route is offered to the store again.
    static constexpr int kStoreRetryMs = 30000;
    // The longest route name, in UTF-8 bytes, that names a received file.
    static constexpr int kMaxNameBytes = 200;
    // The longest name the officer may give a route, as in the route editor.
    static constexpr int kMaxRouteNameLength = 40;

    explicit RouteTransferModel(QObject* parent = nullptr);
    ~RouteTransferModel() override;

    void setLinks(std::unique_ptr<RouteExchangeLinks> links);
    const RouteExchangeLinks& links() const { return *m_links; }
    // The reply timer's interval in ms, before initialize.
    void setReplyInterval(int ms) { m_replyInterval = ms; }
    int replyTimerId() const { return m_timerId; }
    // How often a route the store refused is offered again, in ms.
    void setStoreRetryInterval(int ms);
    // The key of the standing message of a received route that is not stored yet.
    static QString notStoredKey(const RouteTranserStruct& record);
    // The lists and their files.
    RouteTransferRecords& records() { return m_records; }
    // Writes the lists and copies received files into the spool; tests inject failures here.
    AtomicWriter& writer() { return m_records.writer(); }

    bool initialize();

    // --- Table face
    void timerEvent(QTimerEvent* event) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isReceivedPage() const { return m_isReceivedPage; }
    void setIsReceivedPage(bool received);
    bool isWaitingReceivedRoute() const { return m_isWaitingReceivedRoute; }
    Q_INVOKABLE void setIsWaitingReceivedRoute(bool waiting);
    QStringList receiversNames() const { return m_receiversNames; }
    Q_INVOKABLE void setReceiversNames(const QStringList& names);

    const Records& receivedRoutes() const { return m_records.list(true); }
    const Records& sentRoutes() const { return m_records.list(false); }

    // --- The officer's actions
    Q_INVOKABLE void sendRouteToReceivers(int routeIndex, const QStringList& receiversList, bool isZip = false);
    // Save mode 2 stores the route under `newName`, which routeNameRefusal must not refuse.
    Q_INVOKABLE bool acceptRoute(int index, const QString& dublicateUid = QString(), int saveMode = 0,
                                 const QString& newName = QString());
    Q_INVOKABLE bool rejectRoute(int index);
    Q_INVOKABLE void removeRoute(int index);
    Q_INVOKABLE void removeAllRoutes();
    Q_INVOKABLE QString isRouteExistInSystem(int index) const;
    // Why a received route may not be stored under `name` (blanks around it dropped): empty,
    // holding what a route name may not hold, too long, or a stored route's. Empty when it may.
    Q_INVOKABLE QString routeNameRefusal(const QString& name) const;
    // A name the received route at `index` may be stored under as it is: its own with "_copy"
    // (numbered when taken), fitted to what a route name may be; empty for no such row.
    Q_INVOKABLE QString suggestedRouteName(int index) const;
    Q_INVOKABLE bool isRouteMonitored(int row) const;
    Q_INVOKABLE bool isActiveRouteSensor() const;

    // --- What the stations and the sensor manager deliver
    void addNewReceivedRoute(const korvel::sensors::SensorBinaryDataEvent& event);
    void updateSendRouteStatus(const korvel::sensors::SensorWriteStatus& status);
    void readRrtSentention(const korvel::sensors::SensorDataEvent& event);
    bool checkRouteToDelete(const RouteTranserStruct& record);
    void checkForRepliesTimeout();
    void checkForWaitingRoutes();
    // Offers every received route not stored yet to the store again.
    void storeRefusedRoutes();

    // Why a route name from another station cannot name a file in `directory`; empty when it can.
    static QString unsafeNameReason(const QString& name, const QString& directory);

signals:
    void isReceivedPageChanged(bool isReceivedPage);
    void isWaitingReceivedRouteChanged(bool isWaitingReceivedRoute);
    void receiversNamesChanged(QStringList receiversNames);
    void showInfo(QString info);

private:
    Records& list(bool received) { return m_records.list(received); }
    Records& received() { return m_records.list(true); }
    const Records& received() const { return m_records.list(true); }
    Records& sent() { return m_records.list(false); }
    // The list as its file holds it, announced as a reset; false when there is no file.
    bool reload(bool received);
    bool save(bool received) { return m_records.save(received); }
    bool shown(bool received) const { return received == m_isReceivedPage; }
    void announceRow(bool received, int row);
    void announceAll(bool received);
    void putFront(bool received, const RouteTranserStruct& record);
    bool validReceived(int index) const;
    // The received file's place in the spool: its name, or the first "<name>_N" no other
    // received record holds.
    QString receivedPathFor(const QString& name, bool zipped, size_t recordRow) const;
    void removeFile(const std::string& path) const;
    void readInformation(const korvel::sensors::RouteSentenceRRT& rrt, const std::string& sfi,
                         const std::string& block);
    void readAnswer(const korvel::sensors::RouteSentenceRRT& rrt, const std::string& sfi);
    // Stores the received route as the officer chose; false when the store refused it.
    bool storeReceived(const RouteTranserStruct& record, int saveMode, const QString& replaces,
                       const QString& newName) const;
    // The officer's received route is stored or not: its status, its file, the list, the
    // answer to its sender and the waiting flag.
    void settleReceived(size_t row, bool stored);
    // The store refused the route: it waits with its file, the officer told, a retry armed.
    void keepNotStored(size_t row, int saveMode, const QString& replaces, const QString& newName);
    // The file reads as a route still: the store refused it, not the file.
    bool storeRefused(const RouteTranserStruct& record) const;
    // The standing message of a route not stored yet; and the retry timer, while one waits.
    void tellNotStored(const RouteTranserStruct& record) const;
    void followNotStored();
    // Removed records not stored yet: their messages go, their senders hear 'N'.
    void giveUpNotStored(const Records& removed);

    std::unique_ptr<RouteExchangeLinks> m_links;
    RouteExchangeSentences m_sentences;
    RouteTransferRecords m_records;
    bool m_isReceivedPage = true;
    bool m_isWaitingReceivedRoute = false;
    QStringList m_receiversNames;
    int m_replyInterval = 5000;
    int m_timerId = 0;
    int m_storeRetryMs = kStoreRetryMs;
    int m_storeTimerId = 0;
    bool m_followingStore = false;
};

}  // namespace korvel::ecs::gui
