#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The navigation tools page.
// LATER(geodetic calculators): the calculators.
class ToolsModel : public QObject
{
    Q_OBJECT
public:
    explicit ToolsModel(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
