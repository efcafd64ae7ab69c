#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The printers a route document can go to.
// LATER(route printing): the document, its preview and the output.
class RoutePrintModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RoutePrintModel(QObject* parent = nullptr) : RowListModel({"name", "isDefault"}, parent) {}
    void initialize();
};

}  // namespace korvel::ecs::gui
