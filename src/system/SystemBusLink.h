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
// at once. Used by the SystemBus*.cpp files only (and its wire form by a test); see SystemBus for
// what the rest of the module uses.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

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

class SystemBusLink : public QObject
{
    Q_OBJECT
public:
    using Answered = std::function<void(const QDBusMessage& reply)>;

    // Runs `call` on the link's thread. A link is started when none runs and `start` asks for
    // it; otherwise, with none running, nothing is done. Any thread.
    static void post(std::function<void(SystemBusLink*)> call, bool start);
    // Whether a link runs. Any thread.
    static bool running();
    // Ends the link: its connection and its relay closed, its thread ended, the connection in
    // use a disconnected one. Bounded: neither thread ever waits on the daemon. A second stop
    // does nothing; a later use starts a new link. Not from the link's thread.
    static void stop();

    // The connection in use (a disconnected one while the bus is away) and its generation: it
    // counts the connections made. Any thread.
    static QDBusConnection current(int* generation = nullptr);

    // The call as Qt's D-Bus thread takes it: every value of a D-Bus type of ours in it, however
    // deep, in its wire form. That thread may let go of a sent message last, after a hand-over
    // inside Qt that the thread checker cannot follow, and a value's destructor would run there;
    // Qt's own types end in Qt's code. The same message when it holds none.
    static QDBusMessage wireCall(const QDBusMessage& message);

    // On the link's thread (posted there by SystemBus):
    // Connects when not connected, at most once per retry interval.
    void wake();
    // Takes up what is followed now: subscribes to the signals and watches the services that
    // are new, lets go of the signals nobody follows any more.
    void sync();
    // `answered` is posted to the main thread with the reply, or with an error at once while
    // the bus is away.
    void send(const QDBusMessage& message, int timeoutMs, const Answered& answered);
    // Drops the connection and connects anew to `address` (empty: the system bus).
    void restart(const QString& address, int retryMs);

private slots:
    void onSignal(const QDBusMessage& message);
    // libdbus's own signal on a connection it lost.
    void onLost();

private:
    SystemBusLink();
    ~SystemBusLink() override;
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
    void close();
    QString address() const;

    BusRelay m_relay;
    // The relay's session being opened, and the one Qt's connection goes through.
    uint64_t m_opening = 0;
    uint64_t m_session = 0;
    QString m_address;
    int m_retryMs;
    QDBusConnection m_bus;
    QString m_name;
    int m_made = 0;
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
