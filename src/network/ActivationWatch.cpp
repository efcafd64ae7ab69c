/*
 * Reads the state of an active connection once and then follows its change signals; both paths end
 * in `judge`, which lets the first final state through and drops the rest. Subscription, first
 * read and time limit are all set up in the constructor, so creating the object starts the watch.
 * On a time-out the object goes away without emitting `finished`.
 */
#include "network/ActivationWatch.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include "core/Log.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusSignal.h"

namespace korvel::ecs::gui {

namespace {
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
}  // namespace

ActivationWatch::ActivationWatch(const QString& activePath, QObject* parent) : QObject(parent), m_path(activePath)
{
    m_active = new SystemBusInterface(kNetworkManager, activePath, kActiveInterface,
                                      SystemBusInterface::kDefaultTimeoutMs, this);
    // Subscribed before the first read, so that no change falls between the two.
    new SystemBusSignal(
        kNetworkManager, activePath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"),
        [this](const QDBusMessage& m) {
            const QVariantList arguments = m.arguments();
            if (arguments.size() >= 2)
                onPropertiesChanged(arguments.at(0).toString(), qdbus_cast<QVariantMap>(arguments.at(1)));
        },
        this);
    m_active->readAll({QStringLiteral("State")}, [this](const QVariantMap& values, const QString& error) {
        // A missing answer says nothing about the activation, so the watch then goes on with the
        // signals and the time limit.
        if (!error.isEmpty() && !SystemBusInterface::isNoAnswer(error)) {
            // The activation is over already: it failed and NetworkManager dropped it.
            judge(4);
            return;
        }
        if (values.contains(QStringLiteral("State")))
            judge(values.value(QStringLiteral("State")).toUInt());
    });
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        LOG_W << "activation " << m_path << " did not end in time";
        deleteLater();
    });
    m_limit.start(kLimitMs);
}

void ActivationWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed)
{
    if (interface == kActiveInterface && changed.contains(QStringLiteral("State")))
        judge(changed.value(QStringLiteral("State")).toUInt());
}

void ActivationWatch::judge(uint state)
{
    // States 0 and 1, unknown and activating, are no end and are passed over. `deleteLater` keeps
    // the object alive until the event loop runs, so `m_told` stops a state 4 that follows a 2.
    if (m_told || (state != 2 && state != 3 && state != 4))
        return;
    m_told = true;
    m_limit.stop();
    emit finished(state == 2);
    deleteLater();
}

}  // namespace korvel::ecs::gui
