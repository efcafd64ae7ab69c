#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The remote-desktop page.
// LATER(remote assistance): the sessions and their tunnels.
class VncModel : public QObject
{
    Q_OBJECT
public:
    explicit VncModel(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
