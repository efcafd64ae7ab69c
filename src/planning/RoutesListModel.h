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
public:
    explicit RoutesListModel(QObject* parent = nullptr);
    void initialize();
    // Owned by the list; virtual so that a test can take it away.
    virtual RoutesEncsModel* getEncsModel() const { return m_encs; }

signals:
    void routesCheckStatusReset();

private:
    RoutesEncsModel* m_encs = nullptr;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
