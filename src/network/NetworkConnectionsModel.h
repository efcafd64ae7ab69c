#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The NetworkManager connection profiles.
class NetworkConnectionsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit NetworkConnectionsModel(QObject* parent = nullptr);
    void initialize();
    Q_INVOKABLE void refresh();

private:
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
