#pragma once
#include <QObject>

#include "core/RowListModel.h"

class QQmlContext;

namespace korvel::ecs::gui {

// The logbook pages: one table per kind of record.
// LATER(logbook tables): the tables' rows, from the host logbook.
class LogbookModel : public QObject
{
    Q_OBJECT
public:
    explicit LogbookModel(QObject* parent = nullptr) : QObject(parent) {}
    // Creates the tables (once) and publishes this model and them to `context`.
    void initialize(QQmlContext* context);

    RowTableModel* table(const QString& contextName) const;

private:
    struct Table
    {
        const char* name;
        RowTableModel* model;
    };
    std::vector<Table> m_tables;
};

}  // namespace korvel::ecs::gui
