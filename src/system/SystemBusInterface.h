#pragma once
// One interface of an object of a system service on the system bus, reached without blocking:
// every call is sent through the module's connection (SystemBus.h, the application's) and
// answered later on the main thread (never inside the call that sent it), so a service or a bus
// daemon that hangs or goes away never holds up the GUI thread. Each call waits at most the
// timeout for its answer, and never longer than SystemBus::kAnswerMs (SystemBus::call). An answer that comes after the interface is gone reaches nobody. No
// introspection is made.
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

namespace korvel::ecs {

class SystemBus;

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
    QPointer<SystemBus> m_bus;
    int m_pending = 0;
    QSet<QString> m_failing;
    bool m_reading = false;
    // The read asked for while one was under way.
    std::optional<std::pair<QStringList, Read>> m_readAgain;
};

}  // namespace korvel::ecs
