#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The ENC cells a selected route crosses.
// LATER(route printing): its rows (the ENC cells along a route).
class RoutesEncsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RoutesEncsModel(QObject* parent = nullptr) : RowListModel({"name", "edition"}, parent) {}
};

// The route list page.
class RoutesListModel : public RowListModel
{
    Q_OBJECT
    // The route widget's page: 0 list, 1 route editor, 5 check settings, 6 hazards, 7 event marks,
    // 11 schedule, …
    Q_PROPERTY(int widgetMode READ widgetMode WRITE setWidgetMode NOTIFY widgetModeChanged)
public:
    explicit RoutesListModel(QObject* parent = nullptr);
    void initialize();
    // Owned by the list; virtual so that a test can take it away.
    virtual RoutesEncsModel* getEncsModel() const { return m_encs; }

    int widgetMode() const { return m_widgetMode; }
    Q_INVOKABLE void setWidgetMode(int mode);

signals:
    void routesCheckStatusReset();
    void widgetModeChanged();

private:
    RoutesEncsModel* m_encs = nullptr;
    bool m_initialized = false;
    int m_widgetMode = 0;
};

}  // namespace korvel::ecs::gui
