#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The attributes of the chart object picked in the object inspector.
// LATER(object information): the rows of both models, from the picked objects.
class ObjInfoTableModel : public RowTableModel
{
    Q_OBJECT
public:
    explicit ObjInfoTableModel(QObject* parent = nullptr) : RowTableModel({"attribute", "value"}, parent) {}
};

// The chart objects found at the picked point; the selected one fills the table model.
class ObjInfoTreeModel : public RowTreeModel
{
    Q_OBJECT
    Q_PROPERTY(bool showObjectCodes READ showObjectCodes NOTIFY showObjectCodesChanged)
public:
    explicit ObjInfoTreeModel(QObject* parent = nullptr) : RowTreeModel({"name", "code"}, parent) {}
    void initialize(ObjInfoTableModel* table);

    ObjInfoTableModel* tableModel() const { return m_table; }
    bool showObjectCodes() const { return m_showCodes; }

signals:
    void showObjectCodesChanged();

private:
    void setShowObjectCodes(bool show);
    ObjInfoTableModel* m_table = nullptr;
    bool m_showCodes = false;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
