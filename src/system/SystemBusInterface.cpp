/*
 * Turns property reads, property writes and method calls on one D-Bus interface into messages that
 * all leave through send(), which counts them as pending and passes the reply, or an error made in
 * its place, to a callback. Reads and writes address the standard Properties interface of the
 * object, call() the interface itself. readLatest() sits on readAll() and keeps one read under way
 * and at most one waiting. Read failures share a set of names already logged, which a later good
 * answer clears.
 */
#include "system/SystemBusInterface.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QPointer>

#include <utility>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "system/SystemBus.h"

namespace korvel::ecs {

namespace {

const QString kInterfaceAway = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
const QString kInterfaceProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A failure worth a warning of the interface: a bus that is away is told once by SystemBus.
bool worthTelling(const QString& error)
{
    return !error.isEmpty() && error != kInterfaceAway;
}

}  // namespace

SystemBusInterface::SystemBusInterface(const QString& service, const QString& path, const QString& interface,
                                       int timeoutMs, QObject* parent)
    : QObject(parent), m_service(service), m_path(path), m_interface(interface), m_timeoutMs(timeoutMs),
      m_bus(lookup::systemBus())
{
}

bool SystemBusInterface::isNoAnswer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

bool SystemBusInterface::isAbsent(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

bool SystemBusInterface::isAway(const QString& errorName)
{
    return errorName == kInterfaceAway;
}

void SystemBusInterface::send(const QDBusMessage& message, Answered done)
{
    ++m_pending;
    const QPointer<SystemBusInterface> self(this);
    const auto answered = [self, done](const QDBusMessage& reply) {
        // The callbacks given to send() capture a bare `this`, so this check is what keeps them
        // from running on a destroyed object.
        if (!self)
            return;
        // Counted down before `done`, which then sees pending() without this call and may delete
        // the interface, as no member is touched after it.
        --self->m_pending;
        if (done)
            done(reply);
    };
    if (!m_bus) {
        // No bus in this application: away, as told later.
        const QDBusMessage reply = message.createErrorReply(kInterfaceAway, QStringLiteral("no system bus"));
        postTo(this, [answered, reply] { answered(reply); });
        return;
    }
    m_bus->call(message, m_timeoutMs, answered);
}

// The key is a property's name, or empty for the whole read. A property missing from three polls
// logs at the first only; works() takes the key out, so a later miss logs again.
void SystemBusInterface::fail(const QString& what, const QString& text)
{
    // Once, not at every poll.
    if (!m_failing.contains(what))
        LOG_W << text;
    m_failing.insert(what);
}

void SystemBusInterface::readAll(const QStringList& expected, Read done)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(m_service, m_path, kInterfaceProperties, QStringLiteral("GetAll"));
    get << m_interface;
    send(get, [this, expected, done](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // A reply without arguments carries no error name, so one is supplied: `done` would
            // take an empty error for success.
            const QString error = reply.type() == QDBusMessage::ErrorMessage
                                      ? reply.errorName()
                                      : QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
            if (worthTelling(error))
                fail(QString(), QStringLiteral("cannot read %1 of %2: %3 %4")
                                    .arg(m_interface, m_path, error, reply.errorMessage()));
            if (done)
                done({}, error);
            return;
        }
        // Clears the failure of the whole read only; each expected property has its own key,
        // settled in the loop.
        works(QString());
        const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().first());
        for (const QString& name : expected) {
            if (values.contains(name))
                works(name);
            else
                fail(name, QStringLiteral("cannot read %1.%2 of %3: no such property").arg(m_interface, name, m_path));
        }
        if (done)
            done(values, QString());
    });
}

void SystemBusInterface::readLatest(const QStringList& expected, Read done)
{
    if (m_reading) {
        // Replaces a request already waiting, whose `done` is then never called: with A under way,
        // B and then C asked, A and C are answered.
        m_readAgain.emplace(expected, std::move(done));
        return;
    }
    m_reading = true;
    readAll(expected, [this, done](const QVariantMap& values, const QString& error) {
        const QPointer<SystemBusInterface> alive(this);
        // Cleared before `done`, so that a readLatest() made inside it starts at once. A request
        // already waiting then finds m_reading set again below and goes back to waiting.
        m_reading = false;
        if (done)
            done(values, error);
        if (!alive || !m_readAgain)
            return;
        // Taken out and reset first, because readLatest() may fill m_readAgain again.
        auto again = std::move(*m_readAgain);
        m_readAgain.reset();
        readLatest(again.first, std::move(again.second));
    });
}

void SystemBusInterface::write(const QString& name, const QVariant& value, Written done)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_service, m_path, kInterfaceProperties, QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; without the QDBusVariant wrapper the value would go
    // out under its own type and the signature would not match.
    set << m_interface << name << QVariant::fromValue(QDBusVariant(value));
    send(set, [this, name, done](const QDBusMessage& reply) {
        const QString error = reply.type() != QDBusMessage::ReplyMessage ? reply.errorName() : QString();
        if (worthTelling(error)) {
            LOG_W << "cannot write " << m_interface << "." << name << " of " << m_path << ": " << error << " "
                  << reply.errorMessage();
        }
        if (done)
            done(error);
    });
}

void SystemBusInterface::call(const QString& method, const QVariantList& arguments, Answered done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, method);
    message.setArguments(arguments);
    // With `done` the caller gets every outcome, errors included, and nothing is logged here.
    send(message, [this, method, done](const QDBusMessage& reply) {
        if (done) {
            done(reply);
            return;
        }
        if (reply.type() != QDBusMessage::ReplyMessage && worthTelling(reply.errorName()))
            LOG_W << "call of " << m_interface << "." << method << " failed: " << reply.errorName() << " "
                  << reply.errorMessage();
        // An action nobody waits for is not dropped without a word.
        else if (isAway(reply.errorName()))
            LOG_W << "call of " << m_interface << "." << method << " refused: the system bus is not available";
    });
}

}  // namespace korvel::ecs
