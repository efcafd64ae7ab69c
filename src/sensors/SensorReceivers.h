#pragma once
// The models outside the sensor intake that take part of its data: the echo-sounder diagram,
// the time settings, route transfer and AIS messages of the GUI root, and the radio-station
// handler. The intake asks for each at every use; null means the receiver does not exist. They
// live in folders above this one: the composition root hands the intake its receivers
// (src/plugin/ModuleSensorReceivers.h); these defaults receive nothing.
#include <memory>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorTypes.h"

namespace korvel::ecs::sensorsProc {

class EchoSounderReceiver
{
public:
    virtual ~EchoSounderReceiver() = default;
    virtual void addDptPoint(double depth, double offset, double maxRange) = 0;
    virtual void addDbtPoint(double metres, double feet, double fathoms) = 0;
    virtual void setTemperature(double temperature) = 0;
    virtual void setIsActiveEcho(bool active) = 0;
    virtual void onSensorDeleted(korvel::sensors::SensorType type) = 0;
};

class TimeSettingsReceiver
{
public:
    virtual ~TimeSettingsReceiver() = default;
    virtual void setGnssTime(const std::shared_ptr<korvel::sensors::GnssDatetime>& time) = 0;
};

class RouteTransferReceiver
{
public:
    virtual ~RouteTransferReceiver() = default;
    virtual void readRrtSentention(const korvel::sensors::SensorDataEvent& event) = 0;
};

class AisMessagesReceiver
{
public:
    virtual ~AisMessagesReceiver() = default;
    // Whether the message was listed or handed on; whether the acknowledgement found its row.
    virtual bool addNewMessage(const korvel::sensors::AisTextMessage& message) = 0;
    virtual bool setMessageReceiveStatus(const korvel::sensors::AisTextMessageAck& ack) = 0;
};

class RadioStationReceiver
{
public:
    virtual ~RadioStationReceiver() = default;
    virtual void addDistressInfo(const korvel::sensors::SensorDataEvent& event) = 0;
    virtual void handlePruvsInfo(const korvel::sensors::SensorDataEvent& event) = 0;
    // An AIS target's sentence has reached the engine: a ship in distress whose position is
    // unknown may have one now.
    virtual void aisTargetHeard() = 0;
};

class SensorReceivers
{
public:
    SensorReceivers();
    virtual ~SensorReceivers();
    // Whether the GUI root exists (the owner of every model here but the radio station).
    virtual bool hasGui() const;
    // The GUI root's echo-sounder diagram: depth samples, water temperature, sensor list changes.
    virtual EchoSounderReceiver* echoSounder() const { return nullptr; }
    // The other receivers (see plugin/ModuleSensorReceivers.h for those the module gives).
    virtual TimeSettingsReceiver* timeSettings() const { return nullptr; }
    virtual RouteTransferReceiver* routeTransfer() const { return nullptr; }
    virtual AisMessagesReceiver* aisMessages() const { return nullptr; }
    virtual RadioStationReceiver* radioStation() const { return nullptr; }
};

}  // namespace korvel::ecs::sensorsProc
