#pragma once
#include "shell/RowListModel.h"

namespace korvel::ecs::gui {

// Removable media mounted under the media root ("/media" unless redirected).
class MediaDevicesModel : public RowListModel
{
    Q_OBJECT
public:
    explicit MediaDevicesModel(QObject* parent = nullptr, const QString& mediaRoot = QStringLiteral("/media"));
    Q_INVOKABLE void refresh();
    const QString& mediaRoot() const { return m_root; }

private:
    QString m_root;
};

}  // namespace korvel::ecs::gui
