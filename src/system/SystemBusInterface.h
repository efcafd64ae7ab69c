#pragma once
// One interface of an object of a system service on the system bus, reached without blocking:
// every call is sent through the module's connection (SystemBus) and answered later on the main
// thread (never inside the call that sent it), so a service or a bus daemon that hangs or goes
// away never holds up the GUI thread. Each call waits at most the timeout for its answer. An
// answer that comes after the interface is gone reaches nobody. No introspection is made.
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

namespace korvel::ecs {

// The module's connection to the system bus. It is made, and made again after the bus daemon was
// lost, on the thread "System bus" (SystemBusLink.h), never on the caller's, and through the bus
// relay (relay/BusRelay.h), so that not even Qt's own D-Bus thread waits on the daemon: a daemon
// that is stopped, hung, slow or whose accept queue is full holds up nothing. While the bus is
// away calls fail at once, the loss is told once, the followed services count as gone, and a
// connection is tried again at most once per retry interval until the bus is back; then the
// services are followed and asked anew.
// Tells the main thread what changed on the bus (see SystemBus::notifier).
class SystemBusNotifier : public QObject
{
    Q_OBJECT
signals:
    // A new connection is in use: the services may have come or gone meanwhile.
    void connected();
    // The connection in use was lost: every service followed was told gone (ownerChanged with
    // no owner) before this.
    void disconnected();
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
    // A daemon that takes longer to answer a step of a new connection (the connect, a line of
    // the authentication, Hello), or to take what is sent to it, does not answer.
    static constexpr int kAnswerMs = 2000;
    using Answered = std::function<void(const QDBusMessage& reply)>;

    // The module's connection is up now. While it is not, one is asked for. Any thread; never
    // waits.
    static bool isConnected();
    // Counts the connections made: it changes whenever another connection is in use (the bus
    // back after a loss).
    static int generation();
    // Lives on the main thread.
    static SystemBusNotifier* notifier();
    // The unique name that owns `service` now, as the bus last told it; empty while the service
    // is not on the bus. `known` is false until the bus has told (the owner is asked for, and
    // followed from then on, at the first question). Main thread.
    static QString owner(const QString& service, bool* known = nullptr);
    // Sends `message` on the module's connection; `answered` runs on the main thread later with
    // the reply or the error (at once, but never inside this call, while the bus is away), after
    // everything the bus sent the module before it. `timeoutMs` bounds the wait for the reply.
    static void call(const QDBusMessage& message, int timeoutMs, Answered answered);
    // Ends the module's connection, its relay and their threads (the module's release); bounded.
    // A later use starts them again. Main thread.
    static void stop();
    // For tests: a bus of their own instead of the system bus (empty: the system bus) and the
    // pause between attempts (above 0). Both start afresh.
    static void setAddress(const QString& address);
    static void setRetryInterval(int ms);
};

// A system service coming onto the bus (or another process taking its name over) and leaving it,
// as the bus tells the owner of its name (SystemBus::owner). Found there when this is made, it is
// told as registered (later, never in the constructor); not there, it is not available until its
// name appears (nothing is read of a service that has not started yet). On a new connection (the
// bus back) its presence is asked again: told as registered when it is there, as unregistered
// when it was and is not. A bus lost takes it along: told as unregistered. Main thread.
class SystemBusService : public QObject
{
    Q_OBJECT
public:
    SystemBusService(const QString& service, QObject* parent);

    // `told` whether `service` is on the bus, as registered and unregistered are, for as long as
    // `owner` lives.
    static void follow(const QString& service, QObject* owner, std::function<void(bool present)> told);

    // The service is on the bus, as the bus last told.
    bool isPresent() const { return m_present; }

signals:
    void registered();
    void unregistered();

private:
    void told(const QString& owner);

    QString m_service;
    bool m_present = false;
};

// One signal of a system service, followed without ever waiting: the subscription is made on the
// thread "System bus", names no service (Qt would ask the bus for the service's owner with a call
// that waits) and is made again on each new connection; a signal is passed on only when it comes
// from the service's owner. Main thread.
class SystemBusSignal : public QObject
{
    Q_OBJECT
public:
    using Received = std::function<void(const QDBusMessage& message)>;

    SystemBusSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                    Received received, QObject* parent);
    ~SystemBusSignal() override;

    // From the thread "System bus": a signal that came on the connection of `generation`.
    static void deliver(const QDBusMessage& message, int generation);

private:
    void onMessage(const QDBusMessage& message);

    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    Received m_received;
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
    // The error of a call made while the module's connection was away.
    static bool isAway(const QString& errorName);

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
