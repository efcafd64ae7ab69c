#pragma once
#include "core/RowListModel.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs::gui {

// Removable media mounted under the media root of the system paths.
class MediaDevicesModel : public RowListModel
{
    Q_OBJECT
public:
    explicit MediaDevicesModel(QObject* parent = nullptr, const QString& mediaRoot = SystemPaths::current().mediaRoot);
    Q_INVOKABLE void refresh();
    const QString& mediaRoot() const { return m_root; }

private:
    QString m_root;
};

}  // namespace korvel::ecs::gui
