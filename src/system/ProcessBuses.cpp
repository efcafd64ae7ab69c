#include "system/ProcessBuses.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusError>
#include <QGuiApplication>

#include "core/Log.h"
#include "system/DisplayAccessibilityBus.h"

namespace korvel::ecs {

ProcessBuses::ProcessBuses()
    : m_buses(
          [](const char* name, const std::optional<std::string>& value) {
              if (value)
                  qputenv(name, QByteArray::fromStdString(*value));
              else
                  qunsetenv(name);
          },
          EnvironmentBuses::windowLimits(), {}, "Module relay")
{
    if (m_buses.install()) {
        for (const EnvironmentBuses::Relayed& bus : m_buses.installed())
            LOG_I << bus.variable << " relayed: " << (bus.bus.empty() ? std::string("no bus") : bus.bus);
    }
    connectAccessibilityBus();
}

ProcessBuses::~ProcessBuses() = default;

void ProcessBuses::connectAccessibilityBus()
{
    // Only the xcb platform makes the bridge.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return;
    const QString address = QString::fromStdString(displayAccessibilityBus()).trimmed();
    if (address.isEmpty())
        return;
    // The bridge meets the display's bus only beside a session bus; without one the connection
    // would cost every start the relay's hold for nothing. Asked through the relay, as the bridge
    // asks it, once: Qt keeps the answer for the bridge.
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    const std::string endpoint = m_buses.relayed(address.toStdString());
    if (endpoint.empty())
        return;
    // Meets the relay, which answers or closes within its hold: a bridge made later finds this
    // connection under its name and does not connect again.
    const QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(endpoint), QLatin1String(kAccessibilityConnection));
    if (!bus.isConnected())
        LOG_W << "the accessibility bus " << address << " does not answer: " << bus.lastError().message();
}

}  // namespace korvel::ecs
