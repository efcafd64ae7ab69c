#pragma once
// Route exchange with the other stations of the bridge network: the received and the sent
// routes as two lists of records kept in "routes_plugin" under the configuration root, the
// table the transfer page shows (one list at a time), the sending, receiving and answering
// workflows, and the RRT sentences they exchange through the sensor manager.
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/utils/AtomicWriter.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "planning/RouteTranserStruct.h"
#include "ulvaric/nmea/NmeaRRT.h"

class IRoutesDatabaseManager;
struct Route;
namespace korvel::sensors {
class ISensorManager;
}
namespace korvel::ecs {
class IMessageSink;
class IVoyageState;
}  // namespace korvel::ecs

namespace korvel::ecs::gui {

class RoutesListModel;

// What route exchange reaches outside itself. This default asks the core and the GUI root at
// each use (any of them may be missing); a second station in a test gives its own.
class RouteExchangeLinks
{
public:
    virtual ~RouteExchangeLinks() = default;
    virtual bool hasGui() const;
    virtual std::shared_ptr<korvel::sensors::ISensorManager> sensorManager() const;
    virtual std::shared_ptr<IRoutesDatabaseManager> routesDatabase() const;
    // The route store's import and delete; hasRouteStore false when there is no store.
    virtual bool hasRouteStore() const;
    virtual bool importRoute(const QString& path, bool zipped, const QString& newName) const;
    virtual bool deleteRoute(const QString& uid) const;
    // A stored route bears that name, in any case of its letters.
    virtual bool isRouteNameTaken(const QString& name) const;
    // The GUI root's route list: the routes to send, the stored twin of a received route, and
    // the information bar (routeList, null for none).
    virtual bool hasRouteList() const;
    virtual bool getRouteByIndex(int row, std::shared_ptr<Route>& route) const;
    virtual QString checkIfRouteExist(const RouteTranserStruct& record) const;
    virtual RoutesListModel* routeList() const;
    virtual IVoyageState* voyage() const;
    // The module's configuration root; the lists live in "routes_plugin" below it.
    virtual QString configurationRoot() const;
    virtual QString sentSpool() const;
    virtual QString receivedSpool() const;
    // Seconds since the epoch.
    virtual int64_t now() const;
    // Where the officer is told what stands (null: nowhere).
    virtual IMessageSink* messages() const;
    // Calls `stored` on the receiver's thread, later, after each route the store takes.
    virtual void followStore(QObject* receiver, std::function<void()> stored) const;
};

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

    using Records = std::deque<RouteTranserStruct>;
    static constexpr uint64_t kNoPending = std::numeric_limits<uint64_t>::max();
    // Seconds after TimeSent without an answer before a sent record turns to 5.
    static constexpr int64_t kReplyTimeout = 15;
    // A received route the officer received that the route store refused: kept with its file
    // and stored as soon as the store takes it.
    static constexpr int32_t kNotStoredYet = 6;
    // How often a refused route is offered to the store again.
    static constexpr int kStoreRetryMs = 30000;
    // The largest received file taken (the route reader's limit).
    static constexpr qint64 kMaxReceivedFile = 32 * 1024 * 1024;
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
    // Tests inject write failures here.
    AtomicWriter& writer() { return m_writer; }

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

    const Records& receivedRoutes() const { return m_received; }
    const Records& sentRoutes() const { return m_sent; }
    QString storageDir() const { return m_storageDir; }
    QString listFile(bool received) const;

    // --- Records and their files
    bool jsonToRTStruct(const QJsonObject& object, RouteTranserStruct& record) const;
    bool rtstructToJson(const RouteTranserStruct& record, QJsonObject& object) const;
    bool readJson(bool received);
    bool saveJson(bool received);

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

    // --- Sentences
    std::string getCurrentRouteSensorId() const;
    bool createRrtSentence(const RouteTranserStruct& record, QString& sentence) const;
    void sendAnswerRrt(const RouteTranserStruct& record, ulvaric::nmea::data::NmeaRRT::IntendedAppStatus status);

    // "N" and the block number in lower-case hex.
    static std::string blockId(uint32_t blockNumber);
    // Why a route name from another station cannot name a file in `directory`; empty when it can.
    static QString unsafeNameReason(const QString& name, const QString& directory);

signals:
    void isReceivedPageChanged(bool isReceivedPage);
    void isWaitingReceivedRouteChanged(bool isWaitingReceivedRoute);
    void receiversNamesChanged(QStringList receiversNames);
    void showInfo(QString info);

private:
    Records& list(bool received) { return received ? m_received : m_sent; }
    bool shown(bool received) const { return received == m_isReceivedPage; }
    void announceRow(bool received, int row);
    void announceAll(bool received);
    void putFront(bool received, const RouteTranserStruct& record);
    bool validReceived(int index) const;
    // The received file's place in the spool: its name, or the first "<name>_N" no other
    // received record holds.
    QString receivedPathFor(const QString& name, bool zipped, size_t recordRow) const;
    void removeFile(const std::string& path) const;
    uint64_t writeSentence(korvel::sensors::ISensorManager& manager, const std::string& sensorId,
                           const QString& sentence, const std::string& sfi, const std::string& block) const;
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
    Records m_received;
    Records m_sent;
    bool m_isReceivedPage = true;
    bool m_isWaitingReceivedRoute = false;
    QStringList m_receiversNames;
    QString m_storageDir;
    int m_replyInterval = 5000;
    int m_timerId = 0;
    int m_storeRetryMs = kStoreRetryMs;
    int m_storeTimerId = 0;
    bool m_followingStore = false;
    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::gui
