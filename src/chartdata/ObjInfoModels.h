#pragma once
#include <QGeoCoordinate>

#include "core/RowListModel.h"
#include "sdk/SencRecords.h"

namespace korvel::ecs::gui {

// The attributes of the chart object picked in the object inspector.
// LATER(object information): the table's rows from the selected feature, the highlight.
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
    Q_PROPERTY(QString coordinateText READ coordinateText NOTIFY objectInfoChanged)
public:
    explicit ObjInfoTreeModel(QObject* parent = nullptr) : RowTreeModel({"name", "code", "value"}, parent) {}
    void initialize(ObjInfoTableModel* table);

    // The object inspector's pick: one row per cell, then one per feature sorted by name, each
    // feature with its attributes below it; the coordinate text from the record's position.
    void setObjectInfo(const ObjectInspectorInfo& info);
    const ObjectInspectorInfo& objectInfo() const { return m_info; }

    ObjInfoTableModel* tableModel() const { return m_table; }
    bool showObjectCodes() const { return m_showCodes; }
    QString coordinateText() const { return m_coordinateText; }

signals:
    void showObjectCodesChanged();
    void objectInfoChanged();

private:
    void setShowObjectCodes(bool show);
    ObjInfoTableModel* m_table = nullptr;
    bool m_showCodes = false;
    bool m_initialized = false;
    ObjectInspectorInfo m_info;
    QString m_coordinateText;
};

}  // namespace korvel::ecs::gui
