/*
 * Searches for the chart cells along a route, lists them as table rows and writes them out as a
 * CSV report. findCharts and exportEncs each start a task on the global pool, and a watcher brings
 * the result back to a finished slot, which fills the rows through setCells or passes on a
 * message. Both share m_busy, so while one runs the other is refused. The route has to be set
 * before either, and an export also needs rows. The search date kept by findCharts later decides
 * the status of each cell and the header of the report.
 */
#include "planning/RoutesEncsModel.h"

#include <QDir>
#include <QThreadPool>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "planning/EditorScene.h"
#include "planning/SafeFileName.h"
#include "sdk/CustomLayers.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::gui {

namespace {

// The engine's reads may throw: a throw reads as "not there".
bool readCellAttribute(const IChartCell& cell, int code, QVariant& value)
{
    try {
        return cell.getAttributeValue(code, value);
    } catch (...) {
        return false;
    }
}

// text is written only after a successful read, so what the caller put there survives a failure.
bool readCellText(const IChartCell& cell, bool dataset, QString& text)
{
    try {
        std::wstring value;
        if (!(dataset ? cell.getDatasetName(value) : cell.getName(value)))
            return false;
        text = QString::fromStdWString(value);
        return true;
    } catch (...) {
        return false;
    }
}

// The status word at the time, invalid for a status outside 0..3, "n/d" when unknown.
QVariant cellStatusText(const IChartCell& cell, qulonglong searchDate)
{
    int status = 0;
    // searchDate is in seconds but getCurrency is given milliseconds: 1700000000 goes in as
    // 1700000000000.
    try {
        if (!cell.getCurrency(static_cast<int64_t>(searchDate) * 1000, status))
            return RoutesEncsModel::tr("n/d");
    } catch (...) {
        return RoutesEncsModel::tr("n/d");
    }
    switch (status) {
    case IChartCell::NotDetermined: return RoutesEncsModel::tr("n/d");
    case IChartCell::UpToDate: return RoutesEncsModel::tr("Up to date");
    case IChartCell::Outdated: return RoutesEncsModel::tr("Outdated");
    case IChartCell::Withdrawn: return RoutesEncsModel::tr("Withdraw");
    default: return QVariant();
    }
}

// The day is that of the local time zone, so one instant can fall on two days: 0 reads as
// 01.01.1970 in UTC and as 31.12.1969 to the west of it.
QString localDay(const QVariant& msSinceEpoch, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch.toLongLong(), Qt::LocalTime).toString(format);
}

// One CSV field, quoted when it holds the separator, a comma, a quote or a line break.
QString csvField(const QString& text)
{
    static const QString special = QStringLiteral(";,\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    // Inner quotes are doubled before the outer pair is added: A"B;C becomes "A""B;C". The other
    // way round, the outer quotes would be doubled too.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

// The watchers are connected before a future is set, so a task that ends at once is still
// reported. m_clock starts as the system clock and can be replaced through setClock.
RoutesEncsModel::RoutesEncsModel(QObject* parent)
    : QAbstractTableModel(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    connect(&m_searchWatcher, &QFutureWatcher<Cells>::finished, this, &RoutesEncsModel::onFindChartsFinished);
    connect(&m_exportWatcher, &QFutureWatcher<QString>::finished, this, &RoutesEncsModel::onExportEncsFinished);
}

// A cell has no rows below it: views and testers walk the table by its parents.
int RoutesEncsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

int RoutesEncsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// A row outside the list yields null, so callers that get their row from the page need only test
// the pointer.
IChartCellSP RoutesEncsModel::cellAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_cells[static_cast<size_t>(row)] : nullptr;
}

QVariant RoutesEncsModel::data(const QModelIndex& index, int role) const
{
    // The role alone chooses the value; the column is only required not to be negative. An index
    // made by another model, such as a proxy, is refused because its row counts in that model's
    // order.
    if (!index.isValid() || index.column() < 0 || index.model() != this)
        return QVariant();
    const IChartCellSP cell = cellAt(index.row());
    if (!cell)
        return QVariant();
    QVariant value;
    QString text;
    switch (role) {
    case NameRole:
    case DsNameRole: return readCellText(*cell, role == DsNameRole, text) ? QVariant(text) : QVariant();
    case LastUpdateRole: {
        // The date is shown only with a non-zero update number: a cell at update 0 reads "n/d"
        // even if it carries a date, while one at update 3 shows its day.
        QVariant update;
        if (readCellAttribute(*cell, CA_UpdateDate, value) && readCellAttribute(*cell, CA_UpdateNumber, update) &&
            update.toInt() != 0)
            return localDay(value, QStringLiteral("dd.MM.yyyy"));
        return tr("n/d");
    }
    case InfoRole:
    case EditionRole:
    case UpdateRole:
    case OfficialRole: {
        const int code = role == InfoRole      ? CA_Information
                         : role == EditionRole ? CA_Edition
                         : role == UpdateRole  ? CA_UpdateNumber
                                               : CA_Official;
        return readCellAttribute(*cell, code, value) ? value : QVariant(tr("n/d"));
    }
    // The layer is asked at each read, so no flag per row has to be kept in step with it. Until
    // setCells has found the layer the answer is false.
    case CoverRole: return m_layer ? m_layer->isCellBoundaryShown(cell) : false;
    case ActualRole: return cellStatusText(*cell, m_searchDate);
    default: return QVariant();
    }
}

QHash<int, QByteArray> RoutesEncsModel::roleNames() const
{
    return {{NameRole, "nameRole"},         {DsNameRole, "dsNameRole"},   {LastUpdateRole, "lastUpdateRole"},
            {InfoRole, "infoRole"},         {EditionRole, "editionRole"}, {UpdateRole, "updateRole"},
            {OfficialRole, "officialRole"}, {CoverRole, "coverRole"},     {ActualRole, "actualRole"}};
}

QString RoutesEncsModel::routeName() const
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return QString();
    }
    return QString::fromStdWString(m_route->name);
}

void RoutesEncsModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit isBusyChanged();
}

// Compares each cell with those already kept, so the work grows with the square of the number of
// cells. Datasets {A, B} and {B, C} give A, B, C; null cells are dropped.
RoutesEncsModel::Cells RoutesEncsModel::distinctCells(const std::vector<Cells>& datasets)
{
    Cells result;
    for (const Cells& dataset : datasets) {
        for (const IChartCellSP& cell : dataset) {
            if (!cell)
                continue;
            const bool known = std::any_of(result.begin(), result.end(), [&](const IChartCellSP& kept) {
                try {
                    return kept->isEqual(cell);
                } catch (...) {
                    // A comparison that throws counts as "different": the cell may then be listed
                    // twice, but it is not lost.
                    return false;
                }
            });
            if (!known)
                result.push_back(cell);
        }
    }
    return result;
}

void RoutesEncsModel::findCharts(qulonglong startSecs)
{
    if (m_busy) {
        LOG_W << "findCharts already in progress";
        return;
    }
    if (!m_route) {
        emit showInfo(tr("Choose a route in the list first."));
        return;
    }
    // Stored before the task starts, because the rows it brings are judged against this date in
    // cellStatusText.
    m_searchDate = startSecs;
    setBusy(true);
    // The task holds its own shared pointer to the route, so setRoute may replace m_route
    // meanwhile without freeing the route being searched. Each failure inside returns an empty
    // list, which onFindChartsFinished turns into the message that points to the logs.
    m_searchWatcher.setFuture(runOnPool(*QThreadPool::globalInstance(), [route = m_route, startSecs]() -> Cells {
        const auto sdk = lookup::sdkManager("sdkManager is nullptr");
        if (!sdk)
            return {};
        IRoutesManager* routes = sdk->routesManager();
        if (!routes) {
            LOG_E << "routesManager is nullptr";
            return {};
        }
        std::vector<Cells> datasets;
        if (!routes->getRouteCoverageDatasets(route, static_cast<int64_t>(startSecs), datasets)) {
            LOG_E << "getRouteCoverageDatasets failed";
            return {};
        }
        return distinctCells(datasets);
    }));
}

void RoutesEncsModel::onFindChartsFinished()
{
    // The hand-over is acquired before the result is read. A future that ended without a result
    // has nothing to return, hence the count is tested first.
    handOverAcquire(m_searchWatcher.future());
    const Cells cells = m_searchWatcher.future().resultCount() ? m_searchWatcher.result() : Cells();
    if (!cells.empty())
        setCells(cells);
    else
        emit showInfo(tr("Failed to find charts. See logs for details."));
    setBusy(false);
}

ICellBoundaryLayer* RoutesEncsModel::findBorderLayer()
{
    // Null when there is no main scene, no such layer, or a layer that does not draw cell
    // boundaries.
    ISDKScene* scene = editorscene::mainSdkScene();
    return scene ? dynamic_cast<ICellBoundaryLayer*>(scene->getLayer(kBorderLayer)) : nullptr;
}

void RoutesEncsModel::setCells(const Cells& cells)
{
    beginResetModel();
    m_cells = cells;
    endResetModel();
    // Looked up along with the rows rather than in the constructor, and kept once found. After a
    // failed lookup the next setCells tries again.
    if (!m_layer)
        m_layer = findBorderLayer();
}

void RoutesEncsModel::centerCell(int row)
{
    const IChartCellSP cell = cellAt(row);
    if (!cell)
        return;
    // Relies on four consecutive attribute codes starting at CA_SouthLatitude. The first two
    // values are passed on as one point, the last two as the other; a single missing value gives
    // up the move.
    double corners[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!cell->getAttributeValueT<double>(CA_SouthLatitude + i, corners[i]))
            return;
    }
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    ISDKScene* scene = editorscene::mainSdkScene();
    if (!scene)
        return;
    // The centre is the midpoint of the great circle between the two points: the inverse call
    // gives distance and azimuth, the direct call goes half that distance from the first point, 20
    // km for 40. Averaging the longitudes would fail across the 180° meridian, where 179 and -179
    // average to 0.
    double distance = 0, azimuth = 0, back = 0, lat = 0, lon = 0;
    if (!sdk->inverseGreatCircle(distance, azimuth, back, corners[0], corners[1], corners[2], corners[3]) ||
        !sdk->directGreatCircle(lat, lon, corners[0], corners[1], azimuth, distance * 0.5))
        return;
    scene->setCenter(QGeoCoordinate(lat, lon));
}

QStringList RoutesEncsModel::getExportMedia() const
{
    return ecsUtils::getAvaliableFlashes();
}

void RoutesEncsModel::showCellBorder(int row, bool isShow)
{
    const IChartCellSP cell = cellAt(row);
    if (!cell) {
        LOG_W << "bad index";
        return;
    }
    if (!m_layer) {
        LOG_W << "layer nullptr";
        return;
    }
    const Cells one{cell};
    // CoverRole is read back from the layer, so a change is announced only when the layer reports
    // success. Column 9 is the role's offset from NameRole: 266 - 257.
    if (isShow ? m_layer->showCellBoundaries(one) : m_layer->hideCellBoundaries(one))
        emit dataChanged(index(row, 9), index(row, 9), {CoverRole});
}

void RoutesEncsModel::clear()
{
    // Borders are hidden while m_cells still lists the cells; after the clear this model could no
    // longer name them to the layer.
    if (m_layer)
        m_layer->hideCellBoundaries(m_cells);
    beginResetModel();
    m_cells.clear();
    endResetModel();
}

QString RoutesEncsModel::csvFileName(const QString& routeName, const QDate& day)
{
    return QStringLiteral("Encs_") + safeFileName(routeName) + QLatin1Char('_') +
           day.toString(QStringLiteral("dd_MM_yyyy")) + QStringLiteral(".csv");
}

// Works from its arguments alone, because exportEncs calls it on a pool thread while the model may
// change.
QByteArray RoutesEncsModel::csvText(const Cells& cells, qulonglong searchDate)
{
    QString out = tr("SET;NAME;EDITION No;UPDATE No; UPDATE DATE; EDITION;INFORMATION;In ") +
                  QDateTime::fromSecsSinceEpoch(static_cast<qint64>(searchDate), Qt::LocalTime)
                      .toString(QStringLiteral("dd_MM_yyyy")) +
                  QLatin1Char('\n');
    for (const IChartCellSP& cell : cells) {
        QString dataset, name;
        QVariant edition, update, date, official, info;
        // These six reads are required, and a cell that fails one gets no line. The information
        // text is optional and becomes an empty field; a status without a word becomes "n/d".
        if (!cell || !readCellText(*cell, true, dataset) || !readCellText(*cell, false, name) ||
            !readCellAttribute(*cell, CA_Edition, edition) || !readCellAttribute(*cell, CA_UpdateNumber, update) ||
            !readCellAttribute(*cell, CA_UpdateDate, date) || !readCellAttribute(*cell, CA_Official, official))
            continue;
        const QVariant status = cellStatusText(*cell, searchDate);
        const QStringList fields{dataset,
                                 name,
                                 QString::number(edition.toInt()),
                                 QString::number(update.toInt()),
                                 localDay(date, QStringLiteral("dd.MM.yyyy")),
                                 official.toBool() ? tr("Official") : tr("Unofficial"),
                                 readCellAttribute(*cell, CA_Information, info) ? info.toString() : QString(),
                                 status.isValid() ? status.toString() : tr("n/d")};
        // Each field is quoted before the join, so a semicolon inside a name does not open a new
        // column.
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        out += quoted.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

void RoutesEncsModel::exportEncs(const QString& path)
{
    if (m_busy) {
        LOG_W << "exportEncs already in progress";
        return;
    }
    if (!m_route) {
        LOG_E << "route is nullptr";
        return;
    }
    if (m_cells.empty()) {
        emit showInfo(tr("No cells to export."));
        return;
    }
    setBusy(true);
    // The file name is settled here on the calling thread, so the task reads neither m_route nor
    // m_clock.
    const QString file = path + QLatin1Char('/') + csvFileName(routeName(), m_clock().toLocalTime().date());
    // Cells, date and writer are copied into the task, so clear() or another route chosen in the
    // meantime does not alter a report under way.
    m_exportWatcher.setFuture(runOnPool(
        *QThreadPool::globalInstance(),
        [file, path, cells = m_cells, date = m_searchDate, writer = m_writer]() -> QString {
            LOG_I << "export ENC cells to " << path.toStdString();
            const AtomicWriter::Result result = writer.write(file, csvText(cells, date));
            // An empty string stands for success; other text is the message shown to the user.
            if (result)
                return QString();
            LOG_E << "ENC cells export to " << file.toStdString() << " failed: " << result.error.toStdString();
            return result.step == AtomicWriter::Step::Open
                       ? tr("An error occurred while exporting: cannot open file.")
                       : tr("An error occurred while exporting: cannot write file.");
        }));
}

void RoutesEncsModel::onExportEncsFinished()
{
    handOverAcquire(m_exportWatcher.future());
    const QString result = m_exportWatcher.future().resultCount() ? m_exportWatcher.result() : QString();
    emit showInfo(result.isEmpty() ? tr("Report has been successfully exported.") : result);
    setBusy(false);
}

}  // namespace korvel::ecs::gui
