/*
 * Composes and sends the RRT sentences that accompany exchanged routes, and reads the answers to
 * them. Both the information and the answer are filled into an NmeaRRT, serialized, and passed
 * with a sensor id to one common writer, which addresses them to a single station. An empty
 * serialized text, a missing manager or the lack of an active route sensor stops the sending with
 * a log entry. No state is kept between calls: the manager and voyage are fetched through the
 * links each time, so the links must outlive this object.
 */
#include "planning/RouteExchangeSentences.h"

#include <any>
#include <cstdio>
#include <map>
#include <vector>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "korvel/routes/Route.h"
#include "korvel/sensors/ISensorManager.h"
#include "planning/RouteExchangeLinks.h"
#include "planning/RouteTransferFormat.h"
#include "sdk/IVoyageParameters.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;
using ulvaric::nmea::data::NmeaRRT;

std::string RouteExchangeSentences::blockId(uint32_t blockNumber)
{
    // The longest text is "N", eight hex digits and the terminator, 10 of the 16 bytes. Block 255
    // gives "Nff".
    char text[16];
    std::snprintf(text, sizeof text, "N%x", blockNumber);
    return text;
}

std::string RouteExchangeSentences::routeSensorId() const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return {};
    }
    std::vector<SensorConfig> configs;
    manager->getSensorConfigs(configs);
    // The order of the configurations decides: with two active route sensors the first is used for
    // every sentence.
    for (const SensorConfig& config : configs)
        if (config.type == static_cast<int>(SensorType::Routes) && config.active)
            return config.id;
    return {};
}

bool RouteExchangeSentences::information(const RouteTranserStruct& record, QString& sentence) const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return false;
    }
    IVoyageState* voyage = m_links->voyage();
    if (!voyage) {
        LOG_E << "voyageprocessor is nullptr";
        return false;
    }
    const std::shared_ptr<Route> active = voyage->getVoyage();
    // Compared by name only, so another version of the followed route also counts as monitored.
    const bool monitored = active && active->name == record.RouteName;
    NmeaRRT rrt;
    // The sentence address starts with "$" and the first two characters of this station's SFI.
    rrt.setAddress("$" + manager->getSfi().substr(0, 2));
    rrt.setRouteName(transfer::utf8(record.RouteName));
    rrt.setRouteVersion(std::to_string(record.RouteVersion));
    if (monitored) {
        // Stays 0 when the voyage has no parameters, no next waypoint, or a value that does not
        // convert to an integer; the sentence is still made.
        unsigned waypoint = 0;
        QVariant value;
        bool isInteger = false;
        const std::shared_ptr<IVoyageParameters> parameters = voyage->lastVoyageParameters();
        if (parameters && parameters->getAttributeValue(VP_NextWaypoint, value)) {
            const int next = value.toInt(&isInteger);
            if (isInteger)
                waypoint = static_cast<unsigned>(next);
        }
        rrt.setWaypoint(std::to_string(waypoint));
        rrt.setRouteStatus('M');
    } else {
        rrt.setRouteStatus('A');
    }
    // Serialized before the output is touched, so on failure the caller's sentence keeps its old
    // text.
    const std::string text = rrt.serialize();
    if (text.empty())
        return false;  // the sentence would exceed its length
    sentence = QString::fromStdString(text);
    return true;
}

bool RouteExchangeSentences::sendInformation(const RouteTranserStruct& record, const std::string& block) const
{
    QString sentence;
    if (!information(record, sentence)) {
        LOG_E << "Failed to create RRT";
        return false;
    }
    const std::string sensorId = routeSensorId();
    if (sensorId.empty()) {
        LOG_E << "No working route sensor";
        return false;
    }
    // A count of 0 from the writer means nothing was sent, whether the manager was missing or the
    // write failed.
    if (writeSentence(sensorId, sentence.toStdString(), record.ReceiverSfi, block) == 0) {
        LOG_E << "Failed to send RRT";
        return false;
    }
    LOG_T << "RRT of route " << transfer::utf8(record.RouteName) << " sent to " << record.ReceiverSfi;
    return true;
}

void RouteExchangeSentences::sendAnswer(const RouteTranserStruct& record, NmeaRRT::IntendedAppStatus status) const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager) {
        LOG_E << "sensorManager is nullptr";
        return;
    }
    NmeaRRT rrt;
    rrt.setAddress("$" + manager->getSfi().substr(0, 2));
    rrt.setRouteName(transfer::utf8(record.RouteName));
    rrt.setRouteVersion(std::to_string(record.RouteVersion));
    // Taken from the record, which holds what was stored for the received route; the own voyage is
    // not asked, as it is for the information on a sent route.
    rrt.setRouteStatus(record.IsMonitored ? 'M' : 'A');
    rrt.setReport('A');
    rrt.setIntendedAppStatus(status);
    const std::string text = rrt.serialize();
    if (text.empty()) {
        LOG_E << "Failed to create RRT";
        return;
    }
    const std::string sensorId = routeSensorId();
    if (sensorId.empty()) {
        LOG_E << "No working route sensor";
        return;
    }
    // Goes to the record's sender, not its receiver, and without a block, since no file travels
    // with an answer.
    if (writeSentence(sensorId, text, record.SenderSfi, {}) == 0)
        LOG_E << "sending error";
}

std::optional<int32_t> RouteExchangeSentences::answeredStatus(const RouteSentenceRRT& answer)
{
    // An error report decides alone: the application status beside it is not looked at.
    if (answer.report == 'E')
        return 4;
    // The sentence's codes and the record's differ, so they are mapped one by one; an unknown code
    // gives no value, and the caller can leave the record's status alone.
    switch (answer.intendedApplicationStatus) {
    case NmeaRRT::Accepted: return 1;
    case NmeaRRT::NotImported: return 3;
    case NmeaRRT::WaitingForUser: return 0;
    case NmeaRRT::Rejected: return 2;
    default: return std::nullopt;
    }
}

uint64_t RouteExchangeSentences::writeSentence(const std::string& sensorId, const std::string& sentence,
                                               const std::string& sfi, const std::string& block) const
{
    const std::shared_ptr<ISensorManager> manager = m_links->sensorManager();
    if (!manager)
        return 0;
    std::map<WriteOption, std::any> options{{WriteOption::IsFile, false},
                                            {WriteOption::Destinations, std::vector<std::string>{sfi}}};
    // The option is left out altogether for an empty block, rather than passed as an empty id.
    if (!block.empty())
        options.emplace(WriteOption::BlockId, block);
    return manager->writeWithOptions(sensorId, sentence, options);
}

}  // namespace korvel::ecs::gui
