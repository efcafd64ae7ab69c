#pragma once
// One interface of an object of a system service on the system bus, reached without blocking:
// every call is sent at once and answered later on the thread of this object (never inside the
// call that sent it), so a service that hangs or goes away never holds up the GUI thread. Each
// call waits at most the timeout for its answer. An answer that comes after the interface is
// gone reaches nobody. No introspection is made.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

namespace korvel::ecs {

// The module's connection to the system bus for its calls. Qt's own connection stays dead once
// the bus daemon has gone; this one says so once and, while the bus is away, connects anew when a
// call needs it, at most once per retry interval, so that the services are reached again when the
// bus is back. No call is made on a connection that is known to be gone.
// Tells the main thread what changed on the bus (see SystemBus::notifier).
class SystemBusNotifier : public QObject
{
    Q_OBJECT
signals:
    // The connection in use was replaced: subscriptions made on the earlier one are dead.
    void connected();
    // The owner of a service followed through SystemBus::owner changed (empty: the service left
    // the bus), or the bus answered who owns it now (at the start of following it, and on each
    // new connection).
    void ownerChanged(const QString& service, const QString& owner);
    void ownerKnown(const QString& service, const QString& owner);
};

class SystemBus
{
public:
    static constexpr int kRetryMs = 5000;
    // The connection to call on now; a disconnected one while the bus is away.
    static QDBusConnection connection();
    // Counts the connections made: it changes whenever the connection to call on is another one
    // (the bus back after a loss), and subscriptions made on the earlier one are dead.
    static int generation();
    // Lives on the main thread.
    static SystemBusNotifier* notifier();
    // The unique name that owns `service` now, as the bus last told it; empty while the service
    // is not on the bus. `known` is false until the bus has told (the owner is asked for, and
    // followed from then on, at the first question).
    static QString owner(const QString& service, bool* known = nullptr);
    // For tests: a bus of their own instead of the system bus (empty: the system bus) and the
    // pause between attempts. Both start afresh.
    static void setAddress(const QString& address);
    static void setRetryInterval(int ms);
};

// A system service coming onto the bus (or another process taking its name over) and leaving it,
// followed without ever waiting on the module's connection. Its presence is asked when this is
// made: a service found there is told as registered, one that is not is not available until its
// name appears (nothing is read of a service that has not started yet). On a new connection (the
// bus back) its presence is asked again and told as a change. Main thread.
class SystemBusService : public QObject
{
    Q_OBJECT
public:
    SystemBusService(const QString& service, QObject* parent);

    // The service is on the bus, as the bus last told.
    bool isPresent() const { return m_present; }

signals:
    void registered();
    void unregistered();

private:
    void watch();
    // Asks the bus for the present owner; `always`: an absent one is told too.
    void ask(bool always);
    void told(const QString& owner);

    QString m_service;
    int m_generation = -1;
    // Counts the owner's changes: an answer to `ask` older than a change is dropped.
    int m_changes = 0;
    bool m_present = false;
    QDBusServiceWatcher* m_watcher = nullptr;
};

// One signal of a system service, followed without ever waiting: the subscription names no
// service, so that the bus is never asked for the service's owner while it is made (Qt would ask
// with a call that blocks, and that aborts in libdbus when the bus has just gone); a signal is
// passed on only when it comes from the service's owner. Made again on the new connection when
// the bus comes back. Main thread.
class SystemBusSignal : public QObject
{
    Q_OBJECT
public:
    using Received = std::function<void(const QDBusMessage& message)>;

    SystemBusSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                    Received received, QObject* parent);
    ~SystemBusSignal() override;

    // Subscribed on the connection in use.
    bool isSubscribed() const { return m_generation >= 0; }

private slots:
    void onMessage(const QDBusMessage& message);

private:
    void subscribe();
    void unsubscribe();

    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    Received m_received;
    // The connection subscribed on, by its generation; -1 for none.
    int m_generation = -1;
    QString m_connectionName;
};

class SystemBusInterface : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 2000;

    // The answer of a call: the reply, or an error (its name in `error`).
    using Answered = std::function<void(const QDBusMessage& reply)>;
    // The values of the interface's properties, or the call's error (values then empty).
    using Read = std::function<void(const QVariantMap& values, const QString& error)>;
    // "" when the property was written.
    using Written = std::function<void(const QString& error)>;

    SystemBusInterface(const QString& service, const QString& path, const QString& interface, int timeoutMs,
                       QObject* parent);

    QString service() const { return m_service; }
    QString path() const { return m_path; }
    QString interface() const { return m_interface; }
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Every property of the interface in one call. A name of `expected` missing from the answer,
    // or the call's failure, is logged as a warning once (and again after it was answered).
    void readAll(const QStringList& expected, Read done);
    // readAll, one at a time: asked while a read is under way, it reads once more after that
    // answer (with the last request's `expected` and `done`), so a change the service told
    // meanwhile is never missed and a service that hangs is not asked again and again.
    void readLatest(const QStringList& expected, Read done);
    void write(const QString& name, const QVariant& value, Written done = {});
    // A method. Without `done` nobody looks at the answer, and a failure is logged.
    void call(const QString& method, const QVariantList& arguments = {}, Answered done = {});
    // Calls sent and not answered yet.
    int pending() const { return m_pending; }

    // The error of a call that got no answer in time (the service hangs), not a refusal.
    static bool isNoAnswer(const QString& errorName);
    // The error of a call to a service that is not on the bus.
    static bool isAbsent(const QString& errorName);

private:
    void send(const QDBusMessage& message, Answered done);
    // Logs `what` failing once, until it works again.
    void fail(const QString& what, const QString& text);
    void works(const QString& what) { m_failing.remove(what); }

    QString m_service;
    QString m_path;
    QString m_interface;
    int m_timeoutMs;
    int m_pending = 0;
    QSet<QString> m_failing;
    bool m_reading = false;
    // The read asked for while one was under way.
    std::optional<std::pair<QStringList, Read>> m_readAgain;
};

}  // namespace korvel::ecs
