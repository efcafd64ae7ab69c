#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The connection-permission rules of the communication page.
class CommunicationModel : public RowListModel
{
    Q_OBJECT
public:
    explicit CommunicationModel(QObject* parent = nullptr)
        : RowListModel({"name", "allowed"}, parent)
    {
    }
    // LATER(connection permissions): the rule store; without it there are no rules to apply.
    void initialize() { setRows({}); }
};

}  // namespace korvel::ecs::gui
