#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// Shared state of the table views of the pages.
class TableViewManager : public QObject
{
    Q_OBJECT
public:
    explicit TableViewManager(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
