#pragma once
#include "gui/GuiBase.h"

namespace korvel::ecs::gui {

// The application's GUI root; its own view models and the main window come with the GUI work.
class Gui : public GuiBase
{
    Q_OBJECT
public:
    explicit Gui(QObject* parent = nullptr);

    bool initialize(QQmlApplicationEngine* engine) override;
    void postInitialize() override;
    bool initializeWindow(QQmlApplicationEngine* engine) override;
};

}  // namespace korvel::ecs::gui
