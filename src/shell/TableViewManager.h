#pragma once
#include <QObject>

namespace korvel::ecs::gui {

// Shared state of the table views of the pages.
// LATER(saved column widths): the widths, one file per table.
class TableViewManager : public QObject
{
    Q_OBJECT
public:
    explicit TableViewManager(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace korvel::ecs::gui
