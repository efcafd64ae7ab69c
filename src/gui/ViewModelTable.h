#pragma once
// The view models of the GUI root come from one table: one row per model says under which name
// it is published, how it is made, what is logged when it is missing and how it starts. The rows
// are made in their order; publication and post-initialisation follow the positions the rows give
// (the three orders differ). The module's table is in src/plugin/ViewModels.cpp.
#include <vector>

class QObject;
class QQmlContext;

namespace korvel::ecs::gui {

class GuiBase;

struct ViewModelRow
{
    // The context property the model is published under; also its key in the GUI root.
    const char* name;
    // Makes the model (null when the allocation failed); it may take models made before it.
    QObject* (*make)(GuiBase& root);
    // Logged at severity 4 when the model is missing at publication; null: nothing.
    const char* missing = nullptr;
    // Places in the publication and in the post-initialisation, ascending; 0: not done.
    int publishAt = 0;
    int initializeAt = 0;
    // Publishes the model (and its sub-models) in another way than as `name`.
    void (*publish)(QObject* model, QQmlContext* context, GuiBase& root) = nullptr;
    // The post-initialisation (with initializeAt).
    void (*initialize)(QObject* model, GuiBase& root) = nullptr;
};

using ViewModelTable = std::vector<ViewModelRow>;

}  // namespace korvel::ecs::gui
