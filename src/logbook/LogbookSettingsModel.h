#pragma once
// The settings snapshots of the window, turned on their side: one row per recorded setting (43),
// one column per snapshot after the column of the row titles, twenty snapshots a page. The
// paging runs on the GUI thread when a refresh's list arrives; the view rebuilds its columns on
// `resetTable`.
#include <memory>
#include <vector>

#include "korvel/logbook/LogRecords.h"
#include "logbook/LogbookBaseModel.h"

namespace korvel::ecs::gui {

class LogbookSettingsModel : public LogbookBaseModel
{
    Q_OBJECT
    Q_PROPERTY(int currPageNumb READ currPageNumb WRITE setCurrPageNumb NOTIFY currPageNumbChanged)
    Q_PROPERTY(int totalPages READ totalPages WRITE setTotalPages NOTIFY totalPagesChanged)
public:
    static constexpr int kRows = 43;
    static constexpr int kPageSize = 20;
    static constexpr int kTitleRole = 256;

    explicit LogbookSettingsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currPageNumb() const { return m_currPageNumb; }
    int totalPages() const { return m_totalPages; }
    // Every snapshot of the last refresh.
    int snapshotCount() const;

public slots:
    QString getColumnTitle(int index) const;
    QString getTooltip(int index) const;
    void setCurrPageNumb(int currPageNumb);
    void setTotalPages(int totalPages);

signals:
    void resetTable();
    void currPageNumbChanged(int currPageNumb);
    void totalPagesChanged(int totalPages);

protected:
    Workers::Work refreshWork() override;
    const char* refreshThreadName() const override { return "LogbookSetsM refresh"; }

private:
    using Snapshots = std::vector<LogRecordSettingsAll>;

    // On the GUI thread at a refresh's end: the pages of the list now held.
    void repage(std::shared_ptr<const Snapshots> found);
    void fillPage(int page);
    QVariant value(const LogRecordSettings& s, int row) const;

    std::shared_ptr<const Snapshots> m_all = std::make_shared<Snapshots>();  // under m_mutex
    Snapshots m_page;  // under m_mutex
    int m_currPageNumb = 0;
    int m_totalPages = 0;
};

}  // namespace korvel::ecs::gui
