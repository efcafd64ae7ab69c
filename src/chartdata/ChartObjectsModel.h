#pragma once
#include <QStringList>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The chart display presets and the tree of display groups.
// LATER(display-group tree): the tree's rows.
class ChartObjectsModel : public RowTreeModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
public:
    explicit ChartObjectsModel(QObject* parent = nullptr);
    QStringList presets() const { return m_presets; }

private:
    QStringList m_presets;
};

}  // namespace korvel::ecs::gui
