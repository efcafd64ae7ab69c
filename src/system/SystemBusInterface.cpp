#include "system/SystemBusInterface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "core/Log.h"

namespace korvel::ecs {

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}

SystemBusInterface::SystemBusInterface(const QString& service, const QString& path, const QString& interface,
                                       int timeoutMs, QObject* parent)
    : QDBusAbstractInterface(service, path, interface.toUtf8().constData(), QDBusConnection::systemBus(), parent)
{
    setTimeout(timeoutMs);
}

bool SystemBusInterface::isNoAnswer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

QVariant SystemBusInterface::read(const QString& name, QString* error)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service(), path(), kProperties, "Get");
    get << interface() << name;
    const QDBusMessage reply = connection().call(get, QDBus::Block, timeout());
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        m_failing.remove(name);
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    if (error)
        *error = reply.errorName();
    // Once, not at every poll.
    if (!m_failing.contains(name))
        LOG_W << "cannot read " << interface() << "." << name << " of " << path() << ": " << reply.errorName() << " "
              << reply.errorMessage();
    m_failing.insert(name);
    return {};
}

bool SystemBusInterface::write(const QString& name, const QVariant& value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(service(), path(), kProperties, "Set");
    set << interface() << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = connection().call(set, QDBus::Block, timeout());
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    LOG_W << "cannot write " << interface() << "." << name << " of " << path() << ": " << reply.errorName() << " "
          << reply.errorMessage();
    return false;
}

bool SystemBusInterface::invoke(const QString& method, const QVariantList& arguments)
{
    const QDBusMessage reply = callWithArgumentList(QDBus::Block, method, arguments);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    LOG_W << "call of " << interface() << "." << method << " failed: " << reply.errorName() << " "
          << reply.errorMessage();
    return false;
}

}  // namespace korvel::ecs
