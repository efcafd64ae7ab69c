#pragma once
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "korvel/sensors/SensorEvents.h"
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// Routes exchanged with other stations: the received routes are the rows; the sent routes wait
// for the outcome of their file write.
class RouteTransferModel : public RowListModel
{
    Q_OBJECT
public:
    struct SentRoute
    {
        uint64_t messageNumber = 0;
        QString name;
        QString sfi;
        bool processed = false;  // the write result has been handled
    };

    explicit RouteTransferModel(QObject* parent = nullptr);
    void initialize();

    void addNewReceivedRoute(const korvel::sensors::SensorBinaryDataEvent& event);
    void updateSendRouteStatus(const korvel::sensors::SensorWriteStatus& status);

    void addSentRoute(const SentRoute& route) { m_sent.push_back(route); }
    const std::vector<SentRoute>& sentRoutes() const { return m_sent; }
    QTimer* replyTimer() { return &m_replyTimer; }

protected:
    // The RRT sentence announcing a sent route; empty when it cannot be built.
    virtual std::string buildRrt(const SentRoute& route) const;

private:
    void pruneSent();
    std::vector<SentRoute> m_sent;
    QTimer m_replyTimer;
};

}  // namespace korvel::ecs::gui
