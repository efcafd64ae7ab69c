/*
 * Connects the console's sensor manager to a shared station bus and, on request, starts a
 * simulated station beside it. Construction has an order: the route sensor enters the console's
 * list, the console joins the bus, and only then does the peer start. The destructor takes the two
 * off in reverse.
 */
#include "StationLink.h"

#include <QDir>

#include "FakeSensorManager.h"
#include "PeerStation.h"
#include "StationBus.h"

namespace host {

StationLink::StationLink(sim::FakeSensorManager& console, const QString& systemRoot, bool withPeer)
    : m_console(console), m_bus(std::make_shared<sim::StationBus>())
{
    // The module sends and answers routes through the first active sensor of this type.
    auto configs = console.configs();
    korvel::sensors::SensorConfig routes;
    routes.type = static_cast<int>(korvel::sensors::SensorType::Routes);
    routes.id = routes.connectionId = kRouteSensor;
    routes.name = "Routes";
    routes.portType = korvel::sensors::PortNone;
    routes.active = true;
    // Appended to a copy of the current list, so the sensors configured before are handed back
    // with it. An active Routes sensor already there would come first.
    configs.push_back(routes);
    console.setConfigs(configs);
    const QString stations = QDir(systemRoot).filePath(QStringLiteral("stations"));
    console.joinBus(m_bus, QDir(stations).filePath(QStringLiteral("console/inbox")));
    if (!withPeer)
        return;
    sim::PeerStation::Options options;
    options.sfi = "EI0002";
    options.moduleSfi = console.getSfi();
    options.directory = QDir(stations).filePath(QStringLiteral("EI0002"));
    options.routeFile = QStringLiteral(ECS_DEMO_ROUTES "/Skarvel_Sound_West.rtz");
    m_peer = std::make_unique<sim::PeerStation>(m_bus, options);
    m_peer->start();
}

StationLink::~StationLink()
{
    // The console is held by reference, so it must outlive this object.
    m_peer.reset();
    m_console.leaveBus();
}

QJsonObject StationLink::section() const
{
    const sim::StationBus::Counts counts = m_bus->counts();
    return {{"files", static_cast<int>(counts.files)},
            {"sentences", static_cast<int>(counts.sentences)},
            {"dropped", static_cast<int>(counts.dropped)}};
}

}  // namespace host
