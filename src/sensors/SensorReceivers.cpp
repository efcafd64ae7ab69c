#include "sensors/SensorReceivers.h"

#include "core/App.h"
#include "gui/GuiBase.h"
#include "safety/EchoSounderDiagramModel.h"

namespace korvel::ecs::sensorsProc {

namespace {

// The diagram looked up at each call: the GUI root may make or drop it at any time.
class EchoSounderDiagram : public EchoSounderReceiver
{
public:
    static gui::EchoSounderDiagramModel* model()
    {
        App* app = App::GetInstance();
        gui::GuiBase* gui = app ? app->GetGui() : nullptr;
        return gui ? gui->echoSounderDiagramModel() : nullptr;
    }

    // Depth points and temperature come with the diagram's own drawing.
    void addDptPoint(double, double, double) override {}
    void addDbtPoint(double, double, double) override {}
    void setTemperature(double) override {}
    void setIsActiveEcho(bool) override {}
    void onSensorDeleted(korvel::sensors::SensorType type) override
    {
        if (gui::EchoSounderDiagramModel* diagram = model())
            diagram->onSensorDeleted(type);
    }
};

}  // namespace

SensorReceivers::SensorReceivers() : m_echoSounder(std::make_unique<EchoSounderDiagram>()) {}

SensorReceivers::~SensorReceivers() = default;

bool SensorReceivers::hasGui() const
{
    App* app = App::GetInstance();
    return app && app->GetGui();
}

EchoSounderReceiver* SensorReceivers::echoSounder() const
{
    return EchoSounderDiagram::model() ? m_echoSounder.get() : nullptr;
}

}  // namespace korvel::ecs::sensorsProc
