#pragma once
// A logbook table of one record kind: the list of the last query, swapped whole on the GUI
// thread inside one model reset, so that readers hold the lock only to take the current list.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "korvel/logbook/ILogbookPlugin.h"
#include "logbook/LogbookBaseModel.h"

namespace korvel::ecs::gui {

template<class R> class RecordTable : public LogbookBaseModel
{
public:
    using Rows = std::vector<R>;
    // The table's host query, run on the worker: it must touch nothing of the model.
    using Query = std::function<void(ILogBook&, const Window&, Rows&)>;

    using LogbookBaseModel::LogbookBaseModel;

    // The list of the last refresh; it never changes once taken.
    std::shared_ptr<const Rows> rows() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rows;
    }
    int recordsHeld() const { return static_cast<int>(rows()->size()); }

protected:
    // Copies the record of an exposed row under the lock; false outside the list.
    bool record(const QModelIndex& index, R& out) const
    {
        if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= rowCount())
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (static_cast<size_t>(index.row()) >= m_rows->size())
            return false;
        out = (*m_rows)[static_cast<size_t>(index.row())];
        return true;
    }

    // A refresh of this table: the frame's log texts, the table's query.
    Workers::Work queryWork(const char* closedText, Query query)
    {
        return [this, window = m_window, closedText, query = std::move(query)]() -> Workers::Step {
            auto found = std::make_shared<Rows>();
            bool queried = false;
            if (auto logBook = openLogBook("External logbook is nullptr", closedText)) {
                queried = true;
                query(*logBook, *window, *found);
            }
            return [this, found, queried] { takeRows(queried ? found : nullptr); };
        };
    }

    // On the GUI thread: the new list (null: the query did not run and the rows stay).
    void takeRows(std::shared_ptr<const Rows> found)
    {
        const bool replaced = found != nullptr;
        beginResetModel();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (replaced)
                m_rows = std::move(found);
            setRecordCount(static_cast<int>(m_rows->size()));
        }
        endResetModel();
        if (replaced)
            tookRows();
    }
    // After the list was replaced (the observations empty their lines of position).
    virtual void tookRows() {}

    // On the GUI thread: one record of the whole list changed in a copy of the list, swapped in
    // under the lock so that readers keep the list they took; false outside the list.
    template<class Change> bool changeRecord(int row, Change change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (row < 0 || static_cast<size_t>(row) >= m_rows->size())
                return false;
            auto changed = std::make_shared<Rows>(*m_rows);
            change((*changed)[static_cast<size_t>(row)]);
            m_rows = std::move(changed);
        }
        if (row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return true;
    }

private:
    std::shared_ptr<const Rows> m_rows = std::make_shared<Rows>();  // swapped whole, under m_mutex
};

}  // namespace korvel::ecs::gui
