/*
 * Connects the sensor intake with the GUI root's models without holding on to those models. For
 * the echo sounder and the route exchange it hands out small forwarding objects that it owns and
 * that look their model up again on each call. For time settings, AIS messages and the radio
 * station it returns the receiver found at that moment. A null receiver means that the target does
 * not exist just now.
 */
#include "plugin/ModuleSensorReceivers.h"

#include "core/Lookup.h"
#include "core/App.h"
#include "planning/RouteTransferModel.h"
#include "plugin/Gui.h"
#include "safety/EchoSounderDiagramModel.h"
#include "system/TimeSettingModel.h"
#include "targets/AisMessagesModel.h"
#include "targets/UswRadioStationHandler.h"

namespace korvel::ecs {

namespace {

gui::Gui* moduleGui()
{
    // The lookup is the quiet one because a missing application is an expected state here. The
    // cast also gives null when the GUI is of another class.
    App* app = lookup::app(lookup::quiet);
    return app ? qobject_cast<gui::Gui*>(app->GetGui()) : nullptr;
}

gui::EchoSounderDiagramModel* diagramModel()
{
    gui::Gui* gui = moduleGui();
    return gui ? gui->echoSounderDiagramModel() : nullptr;
}

class EchoSounderDiagram : public sensorsProc::EchoSounderReceiver
{
public:
    void addDptPoint(double depth, double offset, double maxRange) override
    {
        // The model is looked up again for each value, since it may have gone after echoSounder()
        // handed out this receiver; the value is then dropped.
        if (gui::EchoSounderDiagramModel* diagram = diagramModel())
            diagram->addDptPoint(depth, offset, maxRange);
    }
    void addDbtPoint(double metres, double feet, double fathoms) override
    {
        if (gui::EchoSounderDiagramModel* diagram = diagramModel())
            diagram->addDbtPoint(metres, feet, fathoms);
    }
    void setTemperature(double temperature) override
    {
        if (gui::EchoSounderDiagramModel* diagram = diagramModel())
            diagram->setTemperature(temperature);
    }
    void setIsActiveEcho(bool active) override
    {
        if (gui::EchoSounderDiagramModel* diagram = diagramModel())
            diagram->setIsActiveEcho(active);
    }
    void onSensorDeleted(korvel::sensors::SensorType type) override
    {
        if (gui::EchoSounderDiagramModel* diagram = diagramModel())
            diagram->onSensorDeleted(type);
    }
};

gui::RouteTransferModel* transferModel()
{
    gui::Gui* gui = moduleGui();
    return gui ? gui->routeTransferModel() : nullptr;
}

// The RRT sentences of other stations, for the GUI root's route exchange.
class RouteTransferForward : public sensorsProc::RouteTransferReceiver
{
public:
    void readRrtSentention(const korvel::sensors::SensorDataEvent& event) override
    {
        if (gui::RouteTransferModel* transfer = transferModel())
            transfer->readRrtSentention(event);
    }
};

}  // namespace

ModuleSensorReceivers::ModuleSensorReceivers()
    : m_echoSounder(std::make_unique<EchoSounderDiagram>()), m_routeTransfer(std::make_unique<RouteTransferForward>())
{
}

ModuleSensorReceivers::~ModuleSensorReceivers() = default;

sensorsProc::EchoSounderReceiver* ModuleSensorReceivers::echoSounder() const
{
    // The forwarder exists for the whole life of this object, but it is offered only while there
    // is a diagram to feed. Callers can therefore take null as "no echo-sounder display".
    return diagramModel() ? m_echoSounder.get() : nullptr;
}

sensorsProc::RouteTransferReceiver* ModuleSensorReceivers::routeTransfer() const
{
    return transferModel() ? m_routeTransfer.get() : nullptr;
}

sensorsProc::TimeSettingsReceiver* ModuleSensorReceivers::timeSettings() const
{
    gui::Gui* gui = moduleGui();
    // This is the model itself and not a forwarder, so the pointer is good only as long as the
    // model; ask again for each use.
    return gui ? gui->timeSettingModel() : nullptr;
}

sensorsProc::AisMessagesReceiver* ModuleSensorReceivers::aisMessages() const
{
    gui::Gui* gui = moduleGui();
    return gui ? gui->aisMessagesModel() : nullptr;
}

sensorsProc::RadioStationReceiver* ModuleSensorReceivers::radioStation() const
{
    return lookup::uswRadioStationHandler(lookup::quiet);
}

}  // namespace korvel::ecs
