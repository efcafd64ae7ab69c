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
