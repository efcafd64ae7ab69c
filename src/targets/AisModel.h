#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "korvel/payloads/EventPayloads.h"

class ITarget;
namespace korvel::tolvek_sdk {
class IRendezvousLayer;
}

namespace korvel::ecs::gui {

// The AIS panel's model: the selected AIS target's data shaped by the kind of station, the
// vessel dictionary's texts, own ship as its transponder reports it, and the rendezvous that the
// host works out (event 39). Nothing is cached: each call reads the engine anew. Of the host's
// rendezvous record only the target, the warnings and the name are kept as they came: its CPA
// and TCPA are the target's as the engine has them when read, its point own ship's position that
// far ahead, its time now plus the TCPA; the chart's rendezvous layer is given them again at each
// move of own ship.
class AisModel : public QObject
{
    Q_OBJECT
public:
    // Milliseconds since the epoch.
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

    // Host event 39 (on the main thread): kept, handed to the chart's rendezvous layer as it is
    // now, announced.
    void setRendezvousInfo(const RendezvousInfo& info);
    const RendezvousInfo& rendezvousInfo() const { return m_rendezvous; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The host's rendezvous as it stands now.
    enum class Rendezvous { NotFound, Found, TargetGone, FiguresUnknown, Passed };
    Rendezvous rendezvousNow(RendezvousInfo& now) const;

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
    // The rendezvous layer of the main scene; null when a link is missing (logged unless quiet).
    korvel::tolvek_sdk::IRendezvousLayer* rendezvousLayer(bool quiet) const;
    // The layer given the rendezvous as it is now; once for a pass of own ship's values.
    void followOwnShip();
    void handLayerNow(korvel::tolvek_sdk::IRendezvousLayer& layer) const;

    RendezvousInfo m_rendezvous;
    Clock m_clock;
    bool m_followPending = false;
};

}  // namespace korvel::ecs::gui
