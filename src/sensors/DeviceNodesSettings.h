#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The bridge workstations and their roles, as far as the master/slave handler knows them.
// LATER(bridge workstations): the other stations' rows; only this station's row is kept.
class DeviceNodesSettings : public RowListModel
{
    Q_OBJECT
public:
    explicit DeviceNodesSettings(QObject* parent = nullptr);
    void initialize();

private:
    void refresh();
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
