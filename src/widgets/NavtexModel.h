#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The NAVTEX message headers of the host's message store.
class NavtexModel : public RowListModel
{
    Q_OBJECT
public:
    explicit NavtexModel(QObject* parent = nullptr);
    bool initialize() { return true; }
    void refreshHeaders();
};

}  // namespace korvel::ecs::gui
