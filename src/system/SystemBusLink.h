#pragma once
// The thread "System bus", which holds the module's connection to the system bus: it connects,
// connects again after a loss, subscribes to signals, follows the owners of services and sends
// the calls. Everything on the bus that can wait goes through it, so that no bus daemon (one that
// is stopped, one that accepts and never answers) ever holds up the GUI thread.
//
// Qt makes a bus connection with calls that wait for the daemon (up to 25 s), holding its
// registry of connections and its D-Bus thread all that time; a subscription made from any
// thread waits for that thread. So the daemon is first asked, on a connection of its own that
// waits for nothing, whether it answers within a bound; only then is the bus connection made.
// Used by SystemBusInterface.cpp only; see SystemBus there for what the rest of the module uses.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QDBusPendingCallWatcher;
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

    // On its thread, made at the first use; null once the application has ended it.
    static SystemBusLink* instance();

    // The connection in use (a disconnected one while the bus is away) and its generation: it
    // counts the connections made. Any thread.
    static QDBusConnection current(int* generation = nullptr);

    // On the link's thread (posted there by SystemBus):
    // Connects when not connected, at most once per retry interval.
    void wake();
    void follow(const SystemBusSubscription& subscription);
    void unfollow(const SystemBusSubscription& subscription);
    // Follows the owner of `service` from now on, on every connection.
    void watch(const QString& service);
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
    void attempt();
    void connectBus(const QString& address);
    void endProbe();
    void failed(const QString& why);
    void lost();
    void subscribe(const SystemBusSubscription& subscription);
    void watchServices();
    void askOwner(const QString& service);
    void drop();
    void publish(const QDBusConnection& bus, bool replaced);
    void close();
    QString address() const;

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
    // The question whether the daemon answers, on a connection of its own.
    QPointer<QDBusPendingCallWatcher> m_probe;
    QString m_probeName;
    QHash<SystemBusSubscription, int> m_subscriptions;
    QSet<QString> m_services;
    QDBusServiceWatcher* m_watcher = nullptr;

    friend void stopSystemBusLink();
};

}  // namespace korvel::ecs
