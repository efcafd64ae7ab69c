#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "korvel/payloads/EventPayloads.h"

class ITarget;

namespace korvel::ecs::gui {

// The AIS panel's model: the selected AIS target's data shaped by the kind of station, the
// vessel dictionary's texts, own ship as its transponder reports it, and the rendezvous that the
// host works out (event 39). Nothing is cached: each call reads the engine anew; the rendezvous's
// TCPA counts down from the host's last record to the moment it is read.
class AisModel : public QObject
{
    Q_OBJECT
public:
    // Milliseconds of a clock that only goes forward.
    using Clock = std::function<qint64()>;

    explicit AisModel(QObject* parent = nullptr);
    void initialize();

    Q_INVOKABLE QVariantMap getSelectedTargetData();
    // Attribute 52101 of the selection, -1 when there is none or it cannot be read.
    Q_INVOKABLE int getSelectedTargetType();
    // The dictionary's text; empty when unknown (the registration page stops there).
    Q_INVOKABLE QString getNavigationalStatusString(unsigned code);
    Q_INVOKABLE QVariantMap getAisOwnshipData();
    Q_INVOKABLE QVariantMap getRendezvousInfo();
    Q_INVOKABLE bool centerToRendezvous();

    // The dictionary's text of any coded field; "N/D" when unknown.
    QString getAtoNStatusString(unsigned code, unsigned value);
    QString getAtoNTypeString(unsigned value);

    bool fillVesselMap(const std::shared_ptr<ITarget>& target, QVariantMap& map, int kind);
    bool fillBaseStationMap(const std::shared_ptr<ITarget>& target, QVariantMap& map);
    bool fillSARMap(const std::shared_ptr<ITarget>& target, QVariantMap& map);
    bool fillAtoNMap(const std::shared_ptr<ITarget>& target, QVariantMap& map);

    // Host event 39 (on the main thread): kept, handed to the chart's rendezvous layer, announced.
    void setRendezvousInfo(const RendezvousInfo& info);
    const RendezvousInfo& rendezvousInfo() const { return m_rendezvous; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

public slots:
    // Ship-type codes 0-99 with a text, keyed by their decimal text.
    QVariantMap getVisibleShipTypes();
    bool isAisAtonByMmsi(unsigned mmsi);
    void openTargetDetailedInfoPage();
    void deactivateAllAisTargets();
    void sendDataToAisDevices();

signals:
    // The record reached the rendezvous layer.
    void rendezvousInfoReceived(bool founded);

private:
    RendezvousInfo m_rendezvous;
    Clock m_clock;
    qint64 m_rendezvousAt = 0;  // when the record came, by m_clock
};

}  // namespace korvel::ecs::gui
