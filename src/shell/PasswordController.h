#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// Behind the service password dialog of the main window.
class PasswordController : public QObject
{
    Q_OBJECT
public:
    explicit PasswordController(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
