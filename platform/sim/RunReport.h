#pragma once
// A JSON account of a demo run, collected when the host stops (the host writes it with the
// project's atomic writer), so that a tester or a script sees what the run did without reading
// logs. Each stand-in that holds state contributes one section under its own key.
#include <functional>
#include <utility>
#include <vector>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace sim {

class FakeAlertsManager;
class FakeLogBook;
class FakeRoutesDatabase;
class FakeSensorManager;
class NmeaFeeder;

class RunReport
{
public:
    using Section = std::function<QJsonValue()>;

    // `section` is asked when the report is collected, so it sees the end of the run.
    void add(const QString& key, Section section);
    QJsonObject collect() const;

private:
    std::vector<std::pair<QString, Section>> m_sections;
};

// {"played": sentences that reached the bus, "skipped": malformed lines}; zeros without a feeder.
QJsonValue nmeaSection(const NmeaFeeder* feeder);

// One entry per alert key the module raised or acted on, and per alert the stand-in still
// holds: {"id", "text" (the last raised description), "raised" (raise calls), "state" (the
// state name in lower case, or "removed")}.
QJsonValue alertsSection(const FakeAlertsManager& manager);

// What the logbook holds: {"enc": the cell names of the ENC records, in order, and how many
// records of "track", "sentences", "alarms", "marks", "observations"}; empty and zeros without a
// logbook.
QJsonValue logbookSection(const FakeLogBook* logbook);

// The stored routes in their order: {"name", "waypoints" (how many)}; empty without a database.
QJsonValue routesSection(FakeRoutesDatabase* database);

// The sensor troubles standing when the run ends: {"sensor", "kind", "dataType", "sentence"};
// empty without a sensor manager.
QJsonValue sensorTroublesSection(const FakeSensorManager* manager);

// The sensor manager's dead reckoning at the end: {"active", "manualPosition" (enabled),
// "drift" (enabled), "driftTimer" (seconds, null without a timer)}; empty without a manager.
QJsonValue deadReckoningSection(FakeSensorManager* manager);

// The last active-interface list the sensor manager received: [{"mac", "ip"}]; empty without a
// manager.
QJsonValue networkInterfacesSection(FakeSensorManager* manager);

}  // namespace sim
