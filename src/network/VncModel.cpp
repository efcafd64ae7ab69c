/*
 * Keeps a copy of the state of a remote assistance service on the bus and sends it commands and
 * settings. The service's registration, its "changed" signal and the retry timer all lead to
 * refresh(), whose answer onRead() stores in m_state before it emits changed(). Commands and
 * writes leave m_state alone, so their effect shows after a later read. A read, command or write
 * left without an answer ends in onNoAnswer(), which starts the timer. The service's messages and
 * the model's own share one bounded list.
 */
#include "network/VncModel.h"

#include <QDBusMessage>
#include <QTimer>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "system/ExternalDevices.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusService.h"
#include "system/SystemBusSignal.h"

namespace korvel::ecs::gui {

namespace {

// A host name or login handed on to the service: one word of printable characters.
bool isPlainWord(const QString& text)
{
    // none_of() is true for an empty text, hence the separate check. Blanks inside count too, so
    // "my host" is refused, as are invisible format characters such as a zero-width space.
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

}  // namespace

VncModel::VncModel(QObject* parent) : QObject(parent)
{
    // The interface and the timer are made before the watcher and the signal handlers, which use
    // them through refresh() and onUnregistered().
    m_interface = new SystemBusInterface(kService, kPath, kInterface, SystemBusInterface::kDefaultTimeoutMs, this);
    m_retry = new QTimer(this);
    // One retry for each silence: the next is started by onNoAnswer(), so retries do not pile up
    // behind a slow answer.
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &VncModel::refresh);
    onMessage(tr("Connecting to the service..."));
    m_watcher = new SystemBusService(kService, this);
    connect(m_watcher, &SystemBusService::registered, this, &VncModel::onRegistered);
    connect(m_watcher, &SystemBusService::unregistered, this, &VncModel::onUnregistered);
    // They hold whether or not the service is there when the model starts.
    new SystemBusSignal(
        kService, kPath, kInterface, QStringLiteral("changed"), [this](const QDBusMessage&) { refresh(); }, this);
    // A message that comes without arguments is added as an empty line, since value(0) then gives
    // an invalid variant.
    new SystemBusSignal(
        kService, kPath, kInterface, QStringLiteral("message"),
        [this](const QDBusMessage& m) { onMessage(m.arguments().value(0).toString()); }, this);
    // Read once the service is found on the bus: at once when it is there already.
}

void VncModel::setCallTimeout(int ms)
{
    m_interface->setTimeout(ms);
}

void VncModel::onRegistered()
{
    // Whether the service is there shows in the answer to the first read.
    refresh();
}

void VncModel::onUnregistered()
{
    // Everything is reset before onMessage() emits changed(), so that listeners find the cleared
    // state. With m_connected false, the next successful read announces the connection again.
    m_retry->stop();
    m_connected = false;
    m_answering = true;
    m_state = State();
    onMessage(tr("Disconnected from service"));
}

void VncModel::refresh()
{
    // Not on the bus (yet): asked once it comes.
    if (!m_watcher->isPresent())
        return;
    // onRead() looks the values up by these same names; a property added here needs its line
    // there.
    m_interface->readLatest(
        {"vnc_tunnel_status", "ssh_tunnel_status", "fw_status", "host", "port", "ssh_tunnel_port", "login"},
        [this](const QVariantMap& values, const QString& error) { onRead(values, error); });
}

void VncModel::onRead(const QVariantMap& values, const QString& error)
{
    if (!error.isEmpty()) {
        // Absent: nothing to show until it registers.
        if (SystemBusInterface::isNoAnswer(error))
            onNoAnswer();
        // After any other error the last values stay and no retry is started.
        return;
    }
    m_retry->stop();
    // Once per connection: a registration may still be on its way when the model starts.
    if (!m_connected)
        onMessage(tr("Connected to the service"));
    m_connected = true;
    m_answering = true;
    // A property missing from the answer keeps its earlier value. Read as 0 instead, a missing
    // fw_status would turn a firewall at 2 (disabled) into one at 0 (enabled).
    const auto readInt = [&values](const char* name, int& into) {
        const auto found = values.constFind(QString::fromLatin1(name));
        if (found != values.constEnd())
            into = found.value().toInt();
    };
    const auto readText = [&values](const char* name, QString& into) {
        const auto found = values.constFind(QString::fromLatin1(name));
        if (found != values.constEnd())
            into = found.value().toString();
    };
    readInt("vnc_tunnel_status", m_state.vnc);
    readInt("ssh_tunnel_status", m_state.ssh);
    readInt("fw_status", m_state.fw);
    readText("host", m_state.host);
    readInt("port", m_state.port);
    readInt("ssh_tunnel_port", m_state.sshPort);
    readText("login", m_state.login);

    // Done once all fields are stored, as the close states come from them. It is repeated at every
    // read, changed or not.
    if (auto* devices = lookup::externalDevices(lookup::quiet)) {
        auto report = [devices](const QString& name, bool closed) {
            if (closed)
                devices->externalConnectionClosed(name);
            else
                devices->externalConnectionOpened(name);
        };
        report(QStringLiteral("VNC"), getVncCloseState());
        report(QStringLiteral("SSH"), getSshCloseState());
        // The firewall is reported the other way round from what its name suggests: enabled (0)
        // counts as closed, disabled (2) as opened.
        report(QStringLiteral("FW"), getFwEnableState());
    }
    emit changed();
}

void VncModel::onNoAnswer()
{
    // Shown as not available, and asked again, whether it hangs or is still starting.
    const bool wasAvailable = isServiceAvailable();
    m_answering = false;
    // Starting a running timer restarts it, so several misses in a row still lead to a single
    // retry.
    m_retry->start();
    // Told only if the service counted as available until now, which is why that was read before
    // m_answering was cleared.
    if (wasAvailable)
        onMessage(tr("The service does not answer"));
}

void VncModel::onMessage(const QString& m)
{
    // The oldest lines go first once the limit is passed. The signal is the one that also tells of
    // new state, so listeners cannot tell the two apart.
    m_messages.append(m);
    while (m_messages.size() > kMaxMessages)
        m_messages.removeFirst();
    emit changed();
}

bool VncModel::getFwEnableState() const
{
    // Besides 0, the numbers that getFwStatus() shows as unknown (3) and not installed (4) give
    // true; 1, 2 and all others give false.
    return m_state.fw == 0 || m_state.fw == 3 || m_state.fw == 4;
}

QString VncModel::tunStatus(int status)
{
    switch (status) {
    case pelvane::Closed: return tr("Closed");
    case pelvane::Broken: return tr("Broken");
    case pelvane::Open: return tr("Open");
    case pelvane::NotInstalled: return tr("Not installed");
    default: return {};
    }
}

QString VncModel::getFwStatus() const
{
    switch (m_state.fw) {
    case 0: return tr("Enable");
    case 1: return tr("Broken");
    case 2: return tr("Disable");
    case 3: return tr("Unknown");
    case 4: return tr("Not installed");
    default: return {};
    }
}

void VncModel::call(const char* method)
{
    // A command left unanswered tells of a hang as a read does: the officer who pressed it sees
    // the service not available.
    const QString name = QString::fromLatin1(method);
    // The name is captured by value because the reply comes after this method has returned. A
    // successful reply changes nothing here.
    m_interface->call(name, {}, [this, name](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
        LOG_W << "remote assistance " << name << " failed: " << reply.errorName() << " " << reply.errorMessage();
        if (SystemBusInterface::isNoAnswer(reply.errorName()))
            onNoAnswer();
    });
}

void VncModel::toggleVnc()
{
    // The choice rests on the state last read, not on the command last sent.
    call(getVncCloseState() ? "openVncTunnel" : "closeVncTunnel");
}

void VncModel::toggleSsh()
{
    call(getSshCloseState() ? "openSshTunnel" : "closeSshTunnel");
}

void VncModel::toggleFw()
{
    // At 2 this sends "enableUfw"; pressed again before a new read, it sends the same once more
    // instead of the opposite.
    call(getFwEnableState() ? "disableUfw" : "enableUfw");
}

void VncModel::appendExcludeFw()
{
    call("appendUfwExclude");
}

void VncModel::restartFw()
{
    call("restartUfw");
}

bool VncModel::writeText(const char* property, const QString& value)
{
    if (!isPlainWord(value)) {
        LOG_W << "remote assistance " << property << " not written: empty, blanks or control characters";
        return false;
    }
    // True tells that the value was sent, not that the service took it.
    m_interface->write(QString::fromLatin1(property), value, [this](const QString& error) {
        if (SystemBusInterface::isNoAnswer(error))
            onNoAnswer();
    });
    return true;
}

bool VncModel::writePort(const char* property, int port)
{
    // Both ends are valid: 1 and 65535 are written, 0 and 65536 refused.
    if (port < 1 || port > 65535) {
        LOG_W << "remote assistance " << property << " not written: " << port << " is no port";
        return false;
    }
    m_interface->write(QString::fromLatin1(property), port, [this](const QString& error) {
        if (SystemBusInterface::isNoAnswer(error))
            onNoAnswer();
    });
    return true;
}

void VncModel::setHost(const QString& host)
{
    // A refused host is logged and dropped, and the one last read stays in m_state; the other
    // setters work alike.
    writeText("host", host);
}

void VncModel::setPort(int port)
{
    writePort("port", port);
}

void VncModel::setSshPort(int port)
{
    writePort("ssh_tunnel_port", port);
}

void VncModel::setLogin(const QString& login)
{
    // A login with a blank at its end is refused whole, not trimmed.
    writeText("login", login);
}

}  // namespace korvel::ecs::gui
