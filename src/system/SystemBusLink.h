#pragma once
// The thread "System bus", which holds the module's connection to the system bus: it connects,
// connects again after a loss, subscribes to signals, follows the owners of services and sends
// the calls. Everything on the bus that can wait goes through it, so that no bus daemon (one that
// is stopped, hung or slow, or whose accept queue is full) ever holds up the GUI thread.
//
// Qt makes a bus connection on its one D-Bus thread with libdbus's blocking connect,
// authentication and Hello, holding its registry of connections all the while; every D-Bus use
// of the process, the GUI thread's included, waits behind it. So Qt never meets the daemon: the
// bus relay (relay/BusRelay.h, a thread of its own) connects to it, bounded at every step, and
// only once the daemon has answered does Qt connect, to the relay's local endpoint, which answers
// at once.
//
// The link knows nothing above it: it shares SystemBusLinkState with its owner (SystemBus.h) and
// tells the owner what happened through SystemBusLinkListener, on the owner's thread.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "system/relay/BusRelay.h"

class QDBusServiceWatcher;

namespace korvel::ecs {

// A signal followed: by object path, interface and name (its sender is checked on the main
// thread, against the owner of the service that is meant).
struct SystemBusSubscription
{
    QString path;
    QString interface;
    QString name;

    bool operator==(const SystemBusSubscription& other) const
    {
        return path == other.path && interface == other.interface && name == other.name;
    }
};

inline uint qHash(const SystemBusSubscription& key, uint seed = 0)
{
    return ::qHash(key.path, seed) ^ ::qHash(key.interface, seed + 1) ^ ::qHash(key.name, seed + 2);
}

// What a link and its owner share, under its lock: the connection in use and its generation (it
// counts the connections made), where to connect, and what is followed. Only the link its owner
// runs now writes here: one it stopped and gave up waiting for writes nothing more.
struct SystemBusLinkState
{
    std::mutex mutex;
    QDBusConnection bus{QString()};
    int generation = 0;
    // The link that writes here, and the last one started; 0: none.
    uint64_t writer = 0;
    uint64_t lastLink = 0;
    // Empty: the system bus.
    QString address;
    int retryMs = 5000;
    // Followed, from the owner's thread: the signals (with the number of their followers) and the
    // services whose owners are asked and watched.
    QHash<SystemBusSubscription, int> subscriptions;
    QSet<QString> services;
    // Set by the owner's end: nothing is posted to it any more. A link posts to its owner only
    // under this lock, so that an owner that ends meanwhile is never reached.
    bool ownerGone = false;
};

// What a link tells its owner; called on the thread of the receiver the link was given.
class SystemBusLinkListener
{
public:
    // A new connection is in use.
    virtual void linkConnected() = 0;
    // The connection of `generation` was lost, or ended by a restart.
    virtual void linkLost(int generation) = 0;
    // The owner of `service` as the bus told it on the connection of `generation` (`changed`: a
    // change it announced; otherwise the answer to the question who owns it).
    virtual void ownerTold(const QString& service, const QString& owner, int generation, bool changed) = 0;
    // A signal that came on the connection of `generation`.
    virtual void signalCame(const QDBusMessage& message, int generation) = 0;

protected:
    ~SystemBusLinkListener() = default;
};

class SystemBusLink : public QObject
{
    Q_OBJECT
public:
    using Answered = std::function<void(const QDBusMessage& reply)>;

    // Made for its owner's state; `listener` is told through `receiver` (its thread, and its life:
    // nothing is told once the receiver is gone). Moved to its thread by the owner.
    SystemBusLink(std::shared_ptr<SystemBusLinkState> state, QObject* receiver, SystemBusLinkListener* listener);
    ~SystemBusLink() override;

    // The call as Qt's D-Bus thread takes it: every value of a D-Bus type of ours in it, however
    // deep, in its wire form. That thread may let go of a sent message last, after a hand-over
    // inside Qt that the thread checker cannot follow, and a value's destructor would run there;
    // Qt's own types end in Qt's code. The same message when it holds none.
    static QDBusMessage wireCall(const QDBusMessage& message);

    // On the link's thread:
    // Connects when not connected, at most once per retry interval.
    void wake();
    // Takes up what is followed now: subscribes to the signals and watches the services that
    // are new, lets go of the signals nobody follows any more.
    void sync();
    // `answered` is posted to the owner's thread with the reply, or with an error at once while
    // the bus is away.
    void send(const QDBusMessage& message, int timeoutMs, const Answered& answered);
    // Drops the connection and connects anew to the state's address and pause.
    void restart();
    // Ends the connection and the relay; nothing is written or told after it.
    void close();

private slots:
    void onSignal(const QDBusMessage& message);
    // libdbus's own signal on a connection it lost.
    void onLost();

private:
    void attempt();
    // The relay's answer to the session asked for by `attempt`.
    void relayed(const BusRelay::Opened& opened);
    void connectBus(const BusRelay::Opened& opened);
    void failed(const QString& why);
    void lost();
    void subscribe(const SystemBusSubscription& subscription);
    void unsubscribe(const SystemBusSubscription& subscription);
    void watchServices();
    void askOwner(const QString& service);
    void drop();
    // Replaced: a new connection in use; Lost: none since a loss; Restarted: none since a restart;
    // Ended: none, the link ends.
    enum class Change { Replaced, Lost, Restarted, Ended };
    void publish(Change change);
    // The generation of the connection in use, as the state holds it.
    int generation() const;
    // Runs `call` on the owner's thread, unless this link writes no more.
    template<typename Call> void tell(Call call);
    // Posts `call` to the owner while it is there (and, with `writerOnly`, while this link writes
    // the state), under the state's lock.
    template<typename Call> void postToOwner(bool writerOnly, Call call);
    QString address() const;

    const std::shared_ptr<SystemBusLinkState> m_state;
    const uint64_t m_id;
    const QPointer<QObject> m_receiver;
    SystemBusLinkListener* const m_listener;
    BusRelay m_relay;
    // The relay's session being opened, and the one Qt's connection goes through.
    uint64_t m_opening = 0;
    uint64_t m_session = 0;
    QString m_address;
    int m_retryMs;
    QDBusConnection m_bus;
    QString m_name;
    // Connected at some time, and lost since; told once each.
    bool m_reached = false;
    bool m_away = false;
    bool m_toldUnreachable = false;
    QElapsedTimer m_lastAttempt;
    QString m_lastAddress;
    QTimer m_retry;
    // What the connection in use is subscribed to and watches.
    QSet<SystemBusSubscription> m_subscribed;
    QSet<QString> m_watched;
    QDBusServiceWatcher* m_watcher = nullptr;
};

}  // namespace korvel::ecs
