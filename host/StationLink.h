#pragma once
// The demo's station bus: the console's sensor manager on it with an active "Routes" sensor,
// and, unless left out, a simulated peer station "EI0002" that answers every route sent to it
// and sends the module the westbound demo route 20 s after the start.
#include <QJsonObject>
#include <QString>

#include <memory>

namespace sim {
class FakeSensorManager;
class PeerStation;
class StationBus;
}  // namespace sim

namespace host {

class StationLink
{
public:
    // The console's route sensor.
    static constexpr char kRouteSensor[] = "ROUTES";

    // The bus's inbox and the peer's directory go under `systemRoot`.
    StationLink(sim::FakeSensorManager& console, const QString& systemRoot, bool withPeer);
    ~StationLink();
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // {"files", "sentences", "dropped"} from the bus's journal.
    QJsonObject section() const;

private:
    sim::FakeSensorManager& m_console;
    std::shared_ptr<sim::StationBus> m_bus;
    std::unique_ptr<sim::PeerStation> m_peer;
};

}  // namespace host
