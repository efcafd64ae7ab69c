#include "plugin/ModuleSensorReceivers.h"

#include "core/Lookup.h"
#include "core/App.h"
#include "plugin/Gui.h"
#include "safety/EchoSounderDiagramModel.h"

namespace korvel::ecs {

namespace {

gui::EchoSounderDiagramModel* diagramModel()
{
    App* app = lookup::app(lookup::quiet);
    auto* gui = app ? qobject_cast<gui::Gui*>(app->GetGui()) : nullptr;
    return gui ? gui->echoSounderDiagramModel() : nullptr;
}

class EchoSounderDiagram : public sensorsProc::EchoSounderReceiver
{
public:
    void addDptPoint(double depth, double offset, double maxRange) override
    {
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

}  // namespace

ModuleSensorReceivers::ModuleSensorReceivers() : m_echoSounder(std::make_unique<EchoSounderDiagram>()) {}

ModuleSensorReceivers::~ModuleSensorReceivers() = default;

sensorsProc::EchoSounderReceiver* ModuleSensorReceivers::echoSounder() const
{
    return diagramModel() ? m_echoSounder.get() : nullptr;
}

}  // namespace korvel::ecs
