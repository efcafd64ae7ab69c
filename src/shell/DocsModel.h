#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The documentation list of the help page.
// LATER(manuals list): its rows, from the help directory of the system paths.
class DocsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit DocsModel(QObject* parent = nullptr) : RowListModel({"title", "path"}, parent) {}
};

}  // namespace korvel::ecs::gui
