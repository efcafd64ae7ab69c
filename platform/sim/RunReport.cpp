#include "RunReport.h"

#include <climits>

#include <map>

#include <QJsonArray>

#include "FakeAlertsManager.h"
#include "FakeLogBook.h"
#include "FakeSensorManager.h"
#include "nmea/NmeaFeeder.h"
#include "routes/FakeRoutesDatabase.h"

namespace sim {

namespace {

QString stateName(const FakeAlert& alert)
{
    using namespace korvel::bam;
    // Removal is asked first because it is kept apart from the state: a removed alert still has
    // one, which would otherwise be reported.
    if (alert.isRemoved())
        return QStringLiteral("removed");
    switch (alert.state()) {
    case Normal: return QStringLiteral("normal");
    case ResponsibilityTransferred: return QStringLiteral("responsibilitytransferred");
    case Acknowledged: return QStringLiteral("acknowledged");
    case RectifiedUnacknowledged: return QStringLiteral("rectifiedunacknowledged");
    case Silenced: return QStringLiteral("silenced");
    case Unacknowledged: return QStringLiteral("unacknowledged");
    // A state without a name here appears as its number in text, so the report does not hide it.
    default: return QString::number(alert.state());
    }
}

}  // namespace

void RunReport::add(const QString& key, Section section)
{
    m_sections.emplace_back(key, std::move(section));
}

QJsonObject RunReport::collect() const
{
    QJsonObject report;
    // Sections are called in the order they were added, anew at each collect(). With a key added
    // twice both are called, and the later value replaces the earlier.
    for (const auto& [key, section] : m_sections)
        report.insert(key, section());
    return report;
}

QJsonValue nmeaSection(const NmeaFeeder* feeder)
{
    return QJsonObject{
        {"played", feeder ? qint64(feeder->played()) : 0},
        {"skipped", feeder ? qint64(feeder->stats().malformed) : 0},
    };
}

QJsonValue logbookSection(const FakeLogBook* logbook)
{
    QJsonArray enc;
    if (logbook)
        for (const auto& record : logbook->encRecords())
            enc.append(QString::fromStdString(record.cellName));
    const auto count = [logbook](LogRecordType kind) {
        // A negative count is reported as 0, the same as no logbook.
        return logbook ? std::max<qint64>(logbook->count(static_cast<int>(kind)), 0) : 0;
    };
    return QJsonObject{{"enc", enc},
                       {"track", count(LogRecordType::Track)},
                       {"sentences", count(LogRecordType::RawSensorData)},
                       {"alarms", count(LogRecordType::Alarms)},
                       {"marks", count(LogRecordType::EventMarks)},
                       {"observations", count(LogRecordType::ManualObservations)},
                       {"aisTextMessages", logbook ? int(logbook->aisTextMessages().size()) : 0}};
}

QJsonValue deadReckoningSection(FakeSensorManager* manager)
{
    if (!manager)
        return QJsonObject{};
    // INT_MIN means that no timer is set and becomes JSON null; any other value, 0 included, is
    // reported as a number.
    const int timer = manager->getDriftTimer();
    return QJsonObject{{"active", manager->isDeadReckoning()},
                       {"manualPosition", manager->getManualPosition().enabled},
                       {"drift", manager->getDrift().enabled},
                       {"driftTimer", timer == INT_MIN ? QJsonValue() : QJsonValue(timer)}};
}

QJsonValue networkInterfacesSection(FakeSensorManager* manager)
{
    QJsonArray interfaces;
    if (manager)
        for (const auto& [mac, ip] : manager->getNetworkInterfaces())
            interfaces.append(QJsonObject{{"mac", QString::fromStdString(mac)}, {"ip", QString::fromStdString(ip)}});
    return interfaces;
}

QJsonValue sensorTroublesSection(const FakeSensorManager* manager)
{
    QJsonArray troubles;
    if (manager)
        for (const auto& t : manager->sensorTroubles())
            troubles.append(QJsonObject{{"sensor", QString::fromStdString(t.sensorName)},
                                        {"kind", t.kind},
                                        {"dataType", static_cast<int>(t.dataType)},
                                        {"sentence", QString::fromStdString(t.sentence)}});
    return troubles;
}

// Merges two lists by title and id: what was raised during the run and what is still held. If
// ("Depth", 7) was raised 3 times and is gone, while ("Link", 9) is held but was never raised, the
// result is 7 with raised 3 and state "removed", then 9 with raised 0 and its current state.
QJsonValue alertsSection(const FakeAlertsManager& manager)
{
    struct Entry
    {
        unsigned id = 0;
        std::wstring text;
        int raised = 0;
        std::shared_ptr<FakeAlert> held;
    };
    using Key = std::pair<std::string, unsigned>;
    // The map sorts its keys, so this list keeps the order in which they first appeared, which is
    // the order of the output.
    std::vector<Key> order;
    std::map<Key, Entry> entries;
    // Finds the entry of a key or makes an empty one, noting the key in `order` just once. The
    // reference stays valid while more are added, as std::map does not move its elements.
    const auto entry = [&](const Key& key) -> Entry& {
        auto found = entries.find(key);
        if (found == entries.end()) {
            order.push_back(key);
            found = entries.emplace(key, Entry{key.second, {}, 0, nullptr}).first;
        }
        return found->second;
    };
    for (const auto& raised : manager.raised()) {
        Entry& e = entry({raised.title, raised.alertId});
        e.raised = raised.count;
        e.text = raised.description;
    }
    // Alerts standing at the end that no raise of this run put there (escalations, stale ones).
    for (const auto& alert : manager.alerts()) {
        Entry& e = entry({alert->title(), alert->key()->id()});
        e.held = alert;
        // The text of the last raise wins; the alert's own message is used only when no raise was
        // counted.
        if (e.raised == 0)
            e.text = alert->message();
    }
    QJsonArray alerts;
    for (const Key& key : order) {
        const Entry& e = entries.at(key);
        // An entry without a held alert was raised but no longer stands, hence "removed". A held
        // one may itself be marked removed, which stateName() checks.
        alerts.append(QJsonObject{
            {"id", qint64(e.id)},
            {"text", QString::fromStdWString(e.text)},
            {"raised", e.raised},
            {"state", e.held ? stateName(*e.held) : QStringLiteral("removed")},
        });
    }
    return alerts;
}

QJsonValue routesSection(FakeRoutesDatabase* database)
{
    QJsonArray routes;
    std::vector<std::wstring> uids;
    // A failed listing gives the same empty array as no database.
    if (!database || !database->listRouteUids(uids))
        return routes;
    for (const std::wstring& uid : uids) {
        // Made anew for each uid so that nothing of the previous route carries over. A route that
        // cannot be read is left out, so the array may be shorter than the list of uids.
        Route route;
        if (database->readRoute(uid, route))
            routes.append(QJsonObject{{"name", QString::fromStdWString(route.name)},
                                      {"waypoints", qint64(route.waypoints.size())}});
    }
    return routes;
}

}  // namespace sim
