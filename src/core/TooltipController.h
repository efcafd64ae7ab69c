#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// Tooltip handling shared by the QML pages; QML may create its own instances as well.
// LATER(tooltips): the tooltips and abbreviations.
class TooltipController : public QObject
{
    Q_OBJECT
public:
    explicit TooltipController(QObject* parent = nullptr);
};

}  // namespace korvel::ecs::gui
