#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// Behind the service password dialog of the main window.
// LATER(service password): checking the password; the dialog accepts any entry.
class PasswordController : public QObject
{
    Q_OBJECT
public:
    explicit PasswordController(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
