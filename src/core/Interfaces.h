#pragma once
// Small interfaces through which a folder reaches one above it in the library graph. The folder
// above implements them; the composition root (src/plugin) registers the implementations with the
// core, and the lookup header hands them out. Each `follow…` call connects `slot` for as long as
// `receiver` lives and returns the connection.
#include <QMetaObject>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvel/sensors/SensorEvents.h"
#include "korvel/sensors/SensorTypes.h"

class QObject;
class IVoyageParameters;
struct Route;

namespace korvel::ecs {

// The active voyage (routes), as the chart window, the GUI root, the data server and the settings
// records see it.
class IVoyageState
{
public:
    virtual bool isVoyageActivated() const = 0;
    // The route followed (a copy of the stored one), or null; held from the start request on.
    virtual std::shared_ptr<Route> getVoyage() const = 0;
    // The engine's voyage parameters read last (the next waypoint among them), or null.
    virtual std::shared_ptr<IVoyageParameters> lastVoyageParameters() const = 0;
    virtual QMetaObject::Connection followVoyageActivated(QObject* receiver, std::function<void(bool)> slot) = 0;

    // What the AIS voyage data tell of the active voyage: the destination (the route's last
    // waypoint, UTF-8) and the estimated arrival (seconds since the epoch, 0 = none).
    struct Arrival
    {
        std::string destination;
        int64_t etaSeconds = 0;
    };
    // Empty without an active voyage.
    virtual Arrival arrival() const = 0;

protected:
    ~IVoyageState() = default;
};

// The safety values in use and the water-level correction (safety), for the route check and the
// settings records.
class IUnderKeelClearance
{
public:
    virtual double safetyContour() const = 0;
    virtual double safetyDepth() const = 0;
    virtual double safetyHeight() const = 0;
    virtual double waterLevel() const = 0;
    virtual QMetaObject::Connection followSafetyDepth(QObject* receiver, std::function<void()> slot) = 0;

protected:
    ~IUnderKeelClearance() = default;
};

// The own ship's position as it changes (sensors), for the common state.
class IOwnShipPosition
{
public:
    virtual QMetaObject::Connection followPosition(QObject* receiver,
                                                   std::function<void(double latitude, double longitude)> slot) = 0;

protected:
    ~IOwnShipPosition() = default;
};

// The radar overlay switch and the chosen radar (targets), for the chart window, the settings
// records and the position fixing (the radar's antenna position and name).
class IRadarOverlay
{
public:
    enum class Saved { Overlay, CurrentRadar };

    virtual bool isRadarLayerOn() const = 0;
    // -1 without one.
    virtual int currentRadarIndex() const = 0;
    // A radar's setting by number as the radar component reported it; invalid when unknown.
    virtual QVariant setting(int radar, int setting) const = 0;
    // Calls `slot` when the chosen radar changes.
    virtual QMetaObject::Connection followCurrentRadar(QObject* receiver, std::function<void()> slot) = 0;
    // Calls `slot` when the overlay switch or the chosen radar of all radars is saved, with the
    // saved value.
    virtual QMetaObject::Connection followSavedOverlay(QObject* receiver,
                                                       std::function<void(Saved, const QVariant&)> slot) = 0;

protected:
    ~IRadarOverlay() = default;
};

// The host's sensors as the sensors page lists them (sensors), for the echo-sounder settings and
// the settings records.
class ISensorsList
{
public:
    // A copy: a re-read while the caller walks it must not pull the list from under it.
    virtual std::vector<korvel::sensors::SensorConfig> getSensors() const = 0;
    virtual std::vector<korvel::sensors::SensorConfig> getSpecificSensors(korvel::sensors::SensorType type) const = 0;
    // The list was read again.
    virtual QMetaObject::Connection followSensorsList(QObject* receiver, std::function<void()> slot) = 0;
    // A sensor was switched on or off in the list as it stands.
    virtual QMetaObject::Connection followSensorSwitched(QObject* receiver, std::function<void()> slot) = 0;
    // A sensor's parameters were edited.
    virtual QMetaObject::Connection followSensorParameters(QObject* receiver, std::function<void()> slot) = 0;

protected:
    ~ISensorsList() = default;
};

// This station's SFI as the system information page keeps it (system), for the bridge
// workstations list: the talker and the four-character number, read afresh at each call.
class IStationSfi
{
public:
    virtual QString sfiTalker() const = 0;
    virtual QString getSfiNumber() const = 0;
    // Calls `slot`, for as long as `receiver` lives, when the talker or the number changes.
    virtual void followSfi(QObject* receiver, std::function<void()> slot) = 0;

protected:
    ~IStationSfi() = default;
};

// The ship's time (system): the GNSS time the console has taken, while the clock is to follow
// it, else the console clock. Times shown to the officer (alerts, ETAs) are moved by this
// offset from the console clock they were stamped with.
class IShipTime
{
public:
    // Milliseconds the ship's time is ahead of the console clock now; 0 when they are one.
    virtual qint64 shipTimeOffsetMs() const = 0;
    // False while the ship's time is still to be learnt: the offset may then change without the
    // console clock stepping, and a time stamped by that clock meanwhile takes the new one.
    virtual bool shipTimeKnown() const = 0;

protected:
    ~IShipTime() = default;
};

}  // namespace korvel::ecs
