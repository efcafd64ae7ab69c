#pragma once
#include <QTimer>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The station's network interfaces, re-read every few seconds once initialised.
class NetworkDevicesModel : public RowListModel
{
    Q_OBJECT
public:
    explicit NetworkDevicesModel(QObject* parent = nullptr);
    void initialize();
    Q_INVOKABLE void refresh();
    QTimer* refreshTimer() { return &m_timer; }

private:
    QTimer m_timer;
};

}  // namespace korvel::ecs::gui
