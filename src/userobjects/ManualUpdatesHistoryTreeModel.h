#pragma once
#include <vector>

#include "core/RowListModel.h"
#include "sdk/UserObjectRecords.h"

namespace korvel::ecs::gui {

// The manual-update and user-chart objects of the history page: one row per object with its
// slave objects below it.
// LATER(manual updates): the objects of the engine's history, their visibility and edit times.
class ManualUpdatesHistoryTreeModel : public RowTreeModel
{
    Q_OBJECT
public:
    explicit ManualUpdatesHistoryTreeModel(QObject* parent = nullptr) : RowTreeModel({"name", "code", "theme"}, parent)
    {
    }

    // Replaces the objects (those picked on the chart) and rebuilds the tree.
    void setObjects(const std::vector<MU::MasterObject>& objects);
    const std::vector<MU::MasterObject>& objects() const { return m_objects; }

signals:
    void objectsChanged();

private:
    std::vector<MU::MasterObject> m_objects;
};

}  // namespace korvel::ecs::gui
