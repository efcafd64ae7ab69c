#pragma once
// The tree of the object information panel: what the object inspector found at one spot, the
// covering cells under "Chart" and the features under "Object" (their related features grouped
// by label below them), each with a one-line summary; a cell can be framed and a feature marked
// on the "main" scene. Main thread only.
#include <memory>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "chartdata/NodeTree.h"
#include "sdk/SencRecords.h"

class ISDKScene;

namespace korvel::ecs::gui {

class ObjInfoTableModel;

class ObjInfoTreeModelNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)
public:
    // A fixed, group or feature node.
    ObjInfoTreeModelNode(const QString& name, const QString& alias, const ObjectInspectorFeature* feature,
                         QObject* parent = nullptr);
    // A cell node.
    explicit ObjInfoTreeModelNode(std::shared_ptr<IChartCell> cell, QObject* parent = nullptr);

    Q_INVOKABLE ObjInfoTreeModelNode* parentNode() const { return m_parent; }
    // Row under the parent; 0 without a parent, -1 when the parent does not hold it.
    Q_INVOKABLE int pos() const { return m_parent ? m_parent->m_children.indexOf(this) : 0; }
    Q_INVOKABLE int count() const { return m_children.count(); }
    // A cell node's name and alias are the cell's and its dataset's.
    Q_INVOKABLE QString name() const;
    Q_INVOKABLE QString alias() const;

    void setParentNode(ObjInfoTreeModelNode* parent) { m_parent = parent; }
    ObjInfoTreeModelNode* childNode(int position) const { return m_children.at(position); }
    bool insertNode(ObjInfoTreeModelNode* child, int position) { return m_children.insert(this, child, position); }
    bool removeNode(int position = -1) { return m_children.remove(position); }
    void clear() { m_children.clear(); }

    std::shared_ptr<IChartCell> cell() const { return m_cell; }
    const ObjectInspectorFeature* feature() const { return m_feature; }
    // Null without a feature.
    const std::vector<ObjectInspectorFeatureAttribute>* attributes() const;
    bool highlighted() const { return m_highlighted; }

    // As setHighlighted, on the engine scene of "main" found already.
    void setHighlightedOn(ISDKScene* scene, bool on);

public slots:
    // A cell's frame on layer 10 of "main" (the flag follows only when the layer took it), or
    // a feature's mark on "main"; other nodes do nothing.
    void setHighlighted(bool on);

signals:
    void nameChanged(QString name);
    void highlightedChanged(bool highlighted);

private:
    NodeChildren<ObjInfoTreeModelNode> m_children;
    ObjInfoTreeModelNode* m_parent = nullptr;
    const ObjectInspectorFeature* m_feature = nullptr;
    std::shared_ptr<IChartCell> m_cell;
    QString m_name;
    QString m_alias;
    bool m_highlighted = false;
};

class ObjInfoTreeModel : public NodeTreeModel<ObjInfoTreeModelNode>
{
    Q_OBJECT
    Q_PROPERTY(QString coordinates READ coordinates WRITE setCoordinates NOTIFY coordinatesChanged)
    Q_PROPERTY(int widgetMode READ widgetMode WRITE setWidgetMode NOTIFY widgetModeChanged)
    Q_PROPERTY(QString extendedInfoObjectName READ extendedInfoObjectName WRITE setExtendedInfoObjectName NOTIFY
                   extendedInfoObjectNameChanged)
    Q_PROPERTY(QVariantList roles READ roles WRITE setRoles NOTIFY rolesChanged)
public:
    enum Role : int { NameRole = Qt::UserRole + 1, AliasRole, InfoRole, HighlightRole };

    explicit ObjInfoTreeModel(QObject* parent = nullptr);
    ~ObjInfoTreeModel() override;

    // Takes the table for the extended view and hands it the text encoding setting, now and at
    // every change.
    void initialize(ObjInfoTableModel* table);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString coordinates() const { return m_coordinates; }
    int widgetMode() const { return m_widgetMode; }
    QString extendedInfoObjectName() const { return m_extendedInfoObjectName; }
    ObjInfoTableModel* tableModel() const { return m_table; }
    // The copy of the last inspection; null before the first.
    const ObjectInspectorInfo* objectInfo() const { return m_objectInfo.get(); }

    Q_INVOKABLE ObjInfoTreeModelNode* getNodeByIndex(const QModelIndex& index) const { return nodeOf(index); }
    Q_INVOKABLE QModelIndex getIndexByNode(ObjInfoTreeModelNode* node) const { return indexOfNode(node); }
    Q_INVOKABLE ObjInfoTreeModelNode* getNodeByRow(int row) const { return nodeAtRow(row); }
    Q_INVOKABLE bool insertNode(ObjInfoTreeModelNode* node, const QModelIndex& parent = QModelIndex(), int pos = -1)
    {
        return insertAt(node, parent, pos);
    }
    Q_INVOKABLE bool removeNode(const QModelIndex& parent = QModelIndex(), int pos = -1)
    {
        return removeAt(parent, pos);
    }
    Q_INVOKABLE bool rootIsParent(const QModelIndex& index) const { return isChildOfRoot(index); }
    Q_INVOKABLE QModelIndex getMapNodeIndex() const { return indexOfNode(m_chartNode); }
    Q_INVOKABLE QModelIndex getObjectsNodeIndex() const { return indexOfNode(m_objectNode); }
    Q_INVOKABLE int getObjectNodeRow() const { return m_objectNode->pos(); }

public slots:
    void setObjectInfo(const ObjectInspectorInfo& info);
    void extendedInfoClicked(const QModelIndex& index);
    bool changeObjectHighlight(const QModelIndex& index);
    void clearHighlight();
    void setCoordinates(const QString& coordinates);
    void setWidgetMode(int widgetMode);
    void setExtendedInfoObjectName(const QString& name);

signals:
    void coordinatesChanged(QString coordinates);
    void widgetModeChanged(int widgetMode);
    void extendedInfoObjectNameChanged(QString name);
    void rolesChanged();
    void openObjectInfo();

private:
    void setNodeHighlightOff(ISDKScene* scene, ObjInfoTreeModelNode* node);
    QString summary(const ObjInfoTreeModelNode& node) const;

    ObjInfoTreeModelNode* m_chartNode = nullptr;
    ObjInfoTreeModelNode* m_objectNode = nullptr;
    std::unique_ptr<ObjectInspectorInfo> m_objectInfo;
    ObjInfoTableModel* m_table = nullptr;
    QString m_coordinates;
    QString m_extendedInfoObjectName;
    int m_widgetMode = 0;
    bool m_followsEncoding = false;
};

}  // namespace korvel::ecs::gui
