#pragma once
// The column widths of the tables, one JSON file per table in the current user's
// "TableViewConfig" folder.
#include <QObject>
#include <QString>
#include <QVector>

#include "core/utils/AtomicWriter.h"

namespace korvel::ecs::gui {

class TableViewManager : public QObject
{
    Q_OBJECT
public:
    static const QString kTableViewSettingsFolder;

    explicit TableViewManager(QObject* parent = nullptr) : QObject(parent) {}

    // The stored widths of the table; empty when there are none, when the file is unreadable,
    // when the identifier is unfit for a file name or when there is no current user.
    Q_INVOKABLE QVector<int> getColumnsWidth(const QString& tableIdentifier);
    // Replaces the table's file (through the atomic writer: a failed write keeps the old one).
    Q_INVOKABLE void setColumnsWidth(const QString& tableIdentifier, const QVector<int>& vec);

    AtomicWriter& writer() { return m_writer; }

private:
    // The folder of the current user ("" and a log line without one), or "" for a refused name.
    QString folderFor(const QString& tableIdentifier, const char* operation) const;

    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::gui
