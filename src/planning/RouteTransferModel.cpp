#include "planning/RouteTransferModel.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;

RouteTransferModel::RouteTransferModel(QObject* parent) : RowListModel({"name", "sfi", "path", "received"}, parent)
{
    m_replyTimer.setInterval(15000);
    connect(&m_replyTimer, &QTimer::timeout, this, &RouteTransferModel::pruneSent);
}

void RouteTransferModel::initialize()
{
    // LATER(route exchange): the stored lists; a fresh station starts with empty ones.
    m_replyTimer.start();
}

void RouteTransferModel::addNewReceivedRoute(const SensorBinaryDataEvent& event)
{
    const std::string sfi = getMEIProperty<std::string>(event.properties, MEIProperty::SenderSfi, {});
    if (event.path.empty() || sfi.empty()) {
        LOG_E << "failed to read MEI properties";
        return;
    }
    const QString name = QFileInfo(QString::fromStdString(event.path)).completeBaseName();
    insertRowAt(0, {{"name", name},
                    {"sfi", QString::fromStdString(sfi)},
                    {"path", QString::fromStdString(event.path)},
                    {"received", QDateTime::currentDateTimeUtc()}});
    LOG_I << "GET ROUTE " << name.toStdString() << " FROM SFI " << sfi;
}

void RouteTransferModel::updateSendRouteStatus(const SensorWriteStatus& status)
{
    const auto it = std::find_if(m_sent.begin(), m_sent.end(), [&](const SentRoute& r) {
        return !r.processed && r.messageNumber == status.messageNumber;
    });
    if (it == m_sent.end())
        return;
    it->processed = true;
    auto manager = lookup::sensorManager(lookup::quiet);
    std::string routeSensor;
    if (manager) {
        std::vector<SensorConfig> configs;
        manager->getSensorConfigs(configs);
        for (const auto& c : configs)
            if (c.active && c.type == static_cast<int>(SensorType::Routes)) {
                routeSensor = c.id;
                break;
            }
    }
    if (routeSensor.empty()) {
        LOG_E << "No working route sensor";
    } else if (const std::string rrt = buildRrt(*it); rrt.empty()) {
        LOG_E << "Failed to create RRT";
    } else if (manager->writeSentence(routeSensor, rrt) == 0) {
        LOG_E << "Failed to send RRT";
    } else {
        LOG_I << "SEND RRT FOR ROUTE " << it->name.toStdString() << " TO SFI " << it->sfi.toStdString();
    }
    pruneSent();
}

std::string RouteTransferModel::buildRrt(const SentRoute&) const
{
    // LATER(route exchange): the sentence, with the NMEA sentence library.
    return {};
}

void RouteTransferModel::pruneSent()
{
    m_sent.erase(std::remove_if(m_sent.begin(), m_sent.end(), [](const SentRoute& r) { return r.processed; }),
                 m_sent.end());
}

}  // namespace korvel::ecs::gui
