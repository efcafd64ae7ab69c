#pragma once
#include <QSortFilterProxyModel>
#include <QTimer>

#include "core/RowListModel.h"

class QQmlContext;

namespace korvel::ecs::gui {

// The sortable view of the targets table.
class TargetsTableProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TargetsTableProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
};

// The targets table page: AIS and radar targets with their CPA/TCPA.
class TargetsTableModel : public RowTableModel
{
    Q_OBJECT
public:
    explicit TargetsTableModel(QObject* parent = nullptr);
    virtual ~TargetsTableModel() override = default;

    // Publishes the proxy and follows the target selection.
    void initialize(QQmlContext* context);
    virtual void shutdown();

    // Owned by the table; virtual so that a test can take it away.
    virtual TargetsTableProxyModel* proxyModel() const { return m_proxy; }
    QTimer* refreshTimer() { return &m_refresh; }
    bool isRunning() const { return m_refresh.isActive(); }

signals:
    void selectedTargetChanged();

private:
    TargetsTableProxyModel* m_proxy = nullptr;
    QTimer m_refresh;
    bool m_connected = false;
};

}  // namespace korvel::ecs::gui
