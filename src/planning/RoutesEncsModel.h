#pragma once
#include <QAbstractTableModel>
#include <QDateTime>
#include <QFutureWatcher>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/utils/AtomicWriter.h"
#include "korvel/routes/Route.h"
#include "sdk/IChartCell.h"

class ICellBoundaryLayer;

namespace korvel::ecs::gui {

// The ENC cells a route crosses at a chosen date: one row per distinct cell, with its dataset,
// edition, update and status; the cell's border on the main chart, centring on a cell, and the
// list as a CSV file on removable media.
// The search and the export run on the global pool with copies of what they need; the model's
// own state is touched on the GUI thread only. The engine's cells may be read from both.
class RoutesEncsModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    enum Roles {
        NameRole = Qt::UserRole + 1,  // 257
        DsNameRole,
        LastUpdateRole,
        InfoRole,  // 260
        EditionRole = Qt::UserRole + 6,  // 262
        UpdateRole,
        OfficialRole = Qt::UserRole + 9,  // 265
        CoverRole,
        ActualRole,
    };
    using Cells = std::vector<IChartCellSP>;
    static constexpr int kColumnCount = 12;
    static constexpr int kBorderLayer = 10;

    explicit RoutesEncsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString routeName() const;
    Q_INVOKABLE void findCharts(qulonglong startSecs);
    Q_INVOKABLE void exportEncs(const QString& path);
    Q_INVOKABLE void centerCell(int row);
    Q_INVOKABLE QStringList getExportMedia() const;
    Q_INVOKABLE void showCellBorder(int row, bool isShow);
    Q_INVOKABLE void clear();

    void setRoute(std::shared_ptr<Route> route) { m_route = std::move(route); }
    std::shared_ptr<Route> route() const { return m_route; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setCells(const Cells& cells);
    qulonglong searchDate() const { return m_searchDate; }
    // "Today" of the CSV file name; local time.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The export's writer; set its fault before an export starts.
    AtomicWriter& writer() { return m_writer; }

    // The cells of every dataset in order, each cell once, at its first place.
    static Cells distinctCells(const std::vector<Cells>& datasets);
    // The CSV file of the cells: the header with the search date, a line per readable cell.
    static QByteArray csvText(const Cells& cells, qulonglong searchDate);
    // "Encs_<route name>_<dd_MM_yyyy>.csv", every character a file name cannot hold as "_".
    static QString csvFileName(const QString& routeName, const QDate& day);

signals:
    void showInfo(const QString& info);
    void isBusyChanged();

private:
    void onFindChartsFinished();
    void onExportEncsFinished();
    IChartCellSP cellAt(int row) const;
    ICellBoundaryLayer* findBorderLayer();

    bool m_busy = false;
    std::shared_ptr<Route> m_route;
    ICellBoundaryLayer* m_layer = nullptr;
    Cells m_cells;
    qulonglong m_searchDate = 0;
    QFutureWatcher<Cells> m_searchWatcher;
    QFutureWatcher<QString> m_exportWatcher;
    std::function<QDateTime()> m_clock;
    // The CSV goes onto removable media.
    AtomicWriter m_writer{AtomicWriter::Links::Replace};
};

}  // namespace korvel::ecs::gui
