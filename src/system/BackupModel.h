#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// The backup page: follows the backup component.
class BackupModel : public QObject
{
    Q_OBJECT
public:
    explicit BackupModel(QObject* parent = nullptr) : QObject(parent) {}
    void initialize();
};

}  // namespace korvel::ecs::gui
