#pragma once
// The module's connection to the system bus, one object the application owns (App, made by the
// composition root before anything follows the bus; reached through lookup::systemBus()). It is
// made, and made again after the bus daemon was lost, on the thread "System bus"
// (SystemBusLink.h), never on the caller's, and through the bus relay (relay/BusRelay.h), so that
// not even Qt's own D-Bus thread waits on the daemon: a daemon that is stopped, hung, slow or
// whose accept queue is full holds up nothing. While the bus is away calls fail at once, the loss
// is told once, the followed services count as gone, and a connection is tried again at most
// once per retry interval until the bus is back; then the services are followed and asked anew.
// Lives on the main thread, where it tells what changed on the bus.
#include <QDBusMessage>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

#include "system/SystemBusLink.h"

class QThread;

namespace korvel::ecs {

class SystemBusSignal;

class SystemBus : public QObject, private SystemBusLinkListener
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 5000;
    // A daemon that takes longer to answer a step of a new connection (the connect, a line of
    // the authentication, Hello), to take what is sent to it, or to answer a call, does not
    // answer.
    static constexpr int kAnswerMs = 2000;
    using Answered = std::function<void(const QDBusMessage& reply)>;

    explicit SystemBus(QObject* parent = nullptr);
    ~SystemBus() override;
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    // The module's connection is up now. While it is not, one is asked for. Any thread; never
    // waits.
    bool isConnected();
    // Counts the connections made: it changes whenever another connection is in use (the bus
    // back after a loss). Any thread.
    int generation() const;
    // The unique name that owns `service` now, as the bus last told it; empty while the service
    // is not on the bus. `known` is false until the bus has told (the owner is asked for, and
    // followed from then on, at the first question). Main thread.
    QString owner(const QString& service, bool* known = nullptr);
    // Sends `message` on the module's connection; `answered` runs on the main thread later with
    // the reply or the error (at once, but never inside this call, while the bus is away), after
    // everything the bus sent the module before it. `timeoutMs` bounds the wait for the reply, up
    // to kAnswerMs: the bus relay answers a call the daemon has left unanswered that long itself
    // (org.freedesktop.DBus.Error.NoReply), whatever the caller asked, so that no daemon holds the
    // link's thread, and a longer bound waits no longer.
    void call(const QDBusMessage& message, int timeoutMs, Answered answered);
    // Ends the connection, its relay and their threads (the module's release); bounded. A later
    // use starts them again. Main thread.
    void stop();
    // For tests: a bus of their own instead of the system bus (empty: the system bus) and the
    // pause between attempts (above 0). Both start afresh.
    void setAddress(const QString& address);
    void setRetryInterval(int ms);

    // The followers (SystemBusSignal): a signal subscribed and let go of. Main thread.
    void followSignal(const SystemBusSubscription& subscription, SystemBusSignal* follower);
    void unfollowSignal(const SystemBusSubscription& subscription, SystemBusSignal* follower);

    // Runs `call` on the link's thread, starting a link when none runs and `start` asks for it
    // (otherwise, with none running, nothing is done). Any thread.
    void onLink(std::function<void(SystemBusLink*)> call, bool start = true);
    // Whether a link runs. Any thread.
    bool linkRunning() const;

signals:
    // A new connection is in use: the services may have come or gone meanwhile.
    void connected();
    // The connection in use was lost: every service followed was told gone (ownerChanged with
    // no owner) before this.
    void disconnected();
    // The owner of a service followed through owner() changed (empty: the service left the
    // bus), or the bus answered who owns it now (at the start of following it, and on each new
    // connection).
    void ownerChanged(const QString& service, const QString& owner);
    void ownerKnown(const QString& service, const QString& owner);

private:
    void linkConnected() override;
    void linkLost(int generation) override;
    void ownerTold(const QString& service, const QString& owner, int generation, bool changed) override;
    void signalCame(const QDBusMessage& message, int generation) override;

    // Who owns each service followed, as the bus tells it.
    struct ServiceOwner
    {
        QString name;
        bool known = false;
        // The connection the answer came on.
        int generation = -1;
        bool followed = false;
    };

    // Shared with the running link, and with one whose stop was given up.
    const std::shared_ptr<SystemBusLinkState> m_state = std::make_shared<SystemBusLinkState>();
    mutable std::mutex m_linkMutex;
    SystemBusLink* m_link = nullptr;
    QThread* m_thread = nullptr;
    // Main thread only.
    QHash<QString, ServiceOwner> m_owners;
    QMultiHash<SystemBusSubscription, SystemBusSignal*> m_signals;
};

}  // namespace korvel::ecs
