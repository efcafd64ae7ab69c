#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The service log page.
// LATER(logging page): its rows, severity and log export.
class LoggerModel : public RowListModel
{
    Q_OBJECT
public:
    explicit LoggerModel(QObject* parent = nullptr) : RowListModel({"time", "severity", "text"}, parent) {}
};

}  // namespace korvel::ecs::gui
