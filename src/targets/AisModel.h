#pragma once
#include <QObject>

#include "korvel/payloads/EventPayloads.h"

namespace korvel::ecs::gui {

// AIS settings page and the rendezvous information of the chart.
class AisModel : public QObject
{
    Q_OBJECT
public:
    explicit AisModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();

    void setRendezvousInfo(const RendezvousInfo& info);
    const RendezvousInfo& rendezvousInfo() const { return m_rendezvous; }

signals:
    void rendezvousInfoReceived();

private:
    RendezvousInfo m_rendezvous;
};

}  // namespace korvel::ecs::gui
