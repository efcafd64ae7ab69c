/*
 * Serves one chart cell's update history as table rows and the object records of a chosen update
 * as a second table, and passes the user's commands on to the chart engine.
 * prepareDatasetUpdateHistory fills the history from the cell; showUpdate then copies one row's
 * update into the records model, whose highlight, centring and close work on that copy. Both
 * models hold the cell by shared pointer and give it up in close, after taking back what they drew
 * on the chart. reject changes the engine's data first, then has the parent page reload its tree
 * and write the logbook.
 */
#include "chartdata/SencUpdateListModel.h"

#include <QDateTime>

#include "chartdata/ChartDataCommon.h"
#include "chartdata/SencWidgetModel.h"
#include "core/App.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/Methods.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

namespace korvel::ecs::gui {

namespace {

// The chart manager, with "senc manager is nullptr" when the engine lacks it; null and silent
// without core or engine.
ISencManager* updatesSencManager()
{
    // The core is asked for before the sdk manager, and both lookups are quiet, so a command
    // pressed without them simply does nothing.
    if (!lookup::app(lookup::quiet))
        return nullptr;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return nullptr;
    ISencManager* senc = sdk->sencManager();
    if (!senc)
        LOG_E << "senc manager is nullptr";
    return senc;
}

// The layer is looked up again on each call, not kept. dynamic_cast of a null pointer gives null,
// so an absent layer and one of another type end in the same log line and the same null result.
ICellBoundaryLayer* cellFrameLayer()
{
    ISDKScene* scene = ::mainSdkScene();
    if (!scene)
        return nullptr;
    auto* layer = dynamic_cast<ICellBoundaryLayer*>(scene->getLayer(CLT_CellBoundary));
    if (!layer)
        LOG_E << "layer is nullptr";
    return layer;
}

QString fixedDate(qint64 ms)
{
    return chartdata::localDate(ms, QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

DatasetUpdateRecordsModel::DatasetUpdateRecordsModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Keyed by the operation text found in the engine's records. The translations are taken once,
    // here, so they keep the language that was active at construction.
    m_operations = {
        {"NOP", tr("Without changes")}, {"INSERT", tr("Installed")}, {"DELETE", tr("Deleted")},
        {"MODIFY", tr("Modified")},     {"MOVE", tr("Moved")},
    };
}

// A table: rows and columns below the root only, so that no view takes a cell for a parent.
int DatasetUpdateRecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int DatasetUpdateRecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

// The value is chosen by role alone and the column is ignored, so every column of a row gives the
// same answer for a role.
QVariant DatasetUpdateRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_records.size()))
        return {};
    const UpdateRecordInfo& record = m_records[static_cast<size_t>(index.row())];
    switch (role) {
    case ObjectNameRole: return QString::fromStdWString(record.objectName);
    case UpdateNumberRole: return QString::number(record.updateNumber);
    case UpdateIssueDateRole: return fixedDate(record.issueDateMs);
    case OperationRole: {
        // The match is exact and case-sensitive: "MODIFY" gives "Modified", while "modify" or a
        // new operation falls through to the unknown text.
        const auto it = m_operations.find(record.operation);
        return it != m_operations.end() ? it->second : tr("Unknown operation");
    }
    default: return {};
    }
}

QHash<int, QByteArray> DatasetUpdateRecordsModel::roleNames() const
{
    return {{ObjectNameRole, "objectNameRole"},
            {UpdateNumberRole, "updateNumberRole"},
            {UpdateIssueDateRole, "updateIssueDateRole"},
            {OperationRole, "operationRole"}};
}

// Changes the flag and tells the bindings, nothing else; the drawing on the chart is switched by
// btnShowClicked and close. An unchanged value emits nothing, which keeps a two-way binding from
// looping.
void DatasetUpdateRecordsModel::setIsHighlighted(bool highlighted)
{
    if (highlighted == m_isHighlighted)
        return;
    m_isHighlighted = highlighted;
    emit isHighlightedChanged();
}

// Flattens the records of all given updates into one list, in the order of the updates: two
// updates with 3 and 2 records give rows 0 to 4. The updates themselves are kept as well, because
// btnShowClicked needs their numbers for the range to highlight.
void DatasetUpdateRecordsModel::setRecords(std::shared_ptr<IChartCell> cell,
                                           const std::vector<DatasetUpdateInfo>& updates)
{
    beginResetModel();
    m_cell = std::move(cell);
    m_updates = updates;
    m_records.clear();
    for (const DatasetUpdateInfo& update : m_updates)
        m_records.insert(m_records.end(), update.records.begin(), update.records.end());
    endResetModel();
}

void DatasetUpdateRecordsModel::centre(int row)
{
    // The row comes from the view, and a record may have no geometry; front() on an empty list
    // would be undefined, so such a record leaves the chart where it is.
    if (row < 0 || row >= static_cast<int>(m_records.size()) || m_records[static_cast<size_t>(row)].geometry.empty())
        return;
    if (ISDKScene* scene = ::mainSdkScene())
        scene->setCenter(m_records[static_cast<size_t>(row)].geometry.front());
}

// Toggles the highlight. The flag follows the engine: it changes only after the engine has
// accepted the call, so a failure leaves both the button state and the cell's visibility as they
// were.
void DatasetUpdateRecordsModel::btnShowClicked()
{
    ISencManager* senc = updatesSencManager();
    if (!senc)
        return;
    if (!m_isHighlighted) {
        // front() and back() below need at least one update.
        if (m_updates.empty())
            return;
        // The range runs from the first held update to the last. After showUpdate the list holds a
        // single update, so for update 5 the range is 5 to 5.
        if (!senc->showCellUpdate(L"main", m_cell, m_updates.front().updateNumber, m_updates.back().updateNumber)) {
            LOG_E << "failed to show cell update";
            return;
        }
        // The cell is hidden only once its update is drawn; the other way round, a failed
        // highlight would leave an empty place on the chart.
        senc->hideCells({m_cell});
        setIsHighlighted(true);
        return;
    }
    if (!senc->hideCellUpdate(L"main", m_cell)) {
        LOG_E << "failed to hide cell update";
        return;
    }
    setIsHighlighted(false);
    senc->showCells({m_cell});
}

// Takes the highlight back without asking the flag, then empties the table. Without the engine it
// returns early and keeps cell, rows and flag.
void DatasetUpdateRecordsModel::close()
{
    ISencManager* senc = updatesSencManager();
    if (!senc)
        return;
    // Whatever was shown: a cell hidden meanwhile is shown again.
    senc->hideCellUpdate(L"main", m_cell);
    senc->showCells({m_cell});
    // Released only after the two engine calls above, which still need the cell.
    m_cell.reset();
    beginResetModel();
    m_updates.clear();
    m_records.clear();
    endResetModel();
    setIsHighlighted(false);
}

// The records model becomes a child of the given parent, or of this model when there is none, so
// the object tree deletes it. The allocation may yield null, which showUpdate checks for.
SencUpdateListModel::SencUpdateListModel(QObject* parent)
    : QAbstractTableModel(parent), m_records(new (std::nothrow) DatasetUpdateRecordsModel(parent ? parent : this))
{
}

int SencUpdateListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_updates.size());
}

int SencUpdateListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant SencUpdateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_updates.size()))
        return {};
    const DatasetUpdateInfo& update = m_updates[static_cast<size_t>(index.row())];
    switch (role) {
    case UpdateRole: return QString::number(update.updateNumber);
    case EditionRole: return QString::number(update.editionNumber);
    case LastUpdateRole: return fixedDate(update.issueDateMs);
    case InfoRole: return QString::fromStdWString(update.information);
    case CanceledRole: return update.canceled;
    case RejectRole: return update.rejected;
    case CoverRole: {
        bool shown = false;
        // Asked from the layer on each read, so the answer follows the chart. It concerns the cell
        // and not the update, hence it is the same for every row.
        isCellFrameVisible(shown);
        return shown;
    }
    default: return {};
    }
}

QHash<int, QByteArray> SencUpdateListModel::roleNames() const
{
    return {{UpdateRole, "updateRole"}, {EditionRole, "editionRole"},   {LastUpdateRole, "lastUpdateRole"},
            {InfoRole, "infoRole"},     {CanceledRole, "canceledRole"}, {RejectRole, "rejectRole"},
            {CoverRole, "coverRole"}};
}

void SencUpdateListModel::prepareDatasetUpdateHistory(std::shared_ptr<IChartCell> cell)
{
    m_cell = std::move(cell);
    if (!m_cell) {
        LOG_E << "cell is nullptr";
        return;
    }
    beginResetModel();
    // Emptied first: an engine that appends would otherwise mix in the previous cell's rows.
    m_updates.clear();
    bool ok = false;
    // An exception from the engine must not skip endResetModel, or the attached views would stay
    // in the middle of a reset.
    try {
        ok = m_cell->getUpdateHistory(0, QDateTime::currentMSecsSinceEpoch(), m_updates);
    } catch (...) {
        ok = false;
    }
    endResetModel();
    if (!ok)
        LOG_E << "failed to get update info";
}

QString SencUpdateListModel::cellName() const
{
    std::wstring name;
    if (m_cell)
        m_cell->getName(name);
    return QString::fromStdWString(name);
}

// Milliseconds as the engine gives them. 0 stands for no cell, no such attribute, an exception, or
// a value that is not a number.
qulonglong SencUpdateListModel::cellIssueDate() const
{
    QVariant value;
    try {
        if (!m_cell || !m_cell->getAttributeValue(CA_IssueDate, value))
            return 0;
    } catch (...) {
        return 0;
    }
    return value.toULongLong();
}

bool SencUpdateListModel::reject(int row)
{
    if (!m_cell || row < 0 || row >= static_cast<int>(m_updates.size()))
        return false;
    // Read before the rejection because it decides whether the update may be touched at all; the
    // name and the outcome are used again for the logbook lines.
    std::wstring dataset;
    const bool hasDataset = m_cell->getDatasetName(dataset);
    // The charts that come with the console are never changed, like their deletion.
    if (hasDataset && App::getPreinstalledDatasets().contains(QString::fromStdWString(dataset), Qt::CaseSensitive)) {
        LOG_E << "dataset " << QString::fromStdWString(dataset).toStdString() << " may not be modified";
        return false;
    }
    ISencManager* senc = updatesSencManager();
    if (!senc)
        return false;
    if (!senc->rejectUpdate(m_cell, m_updates[static_cast<size_t>(row)])) {
        LOG_E << "failed to reject update";
        return false;
    }
    // Null when the parent is not the page; the reload and the logbook entry are then left out,
    // but the rejection stands.
    auto* page = qobject_cast<SencWidgetModel*>(parent());
    if (lookup::guiRoot("gui is nullptr")) {
        if (page)
            page->loadDatasets();
        else
            LOG_E << "senc widget model is nullptr";
    }
    // The engine has already rejected the update here, so trouble with the logbook no longer
    // changes the result: every exit below returns true.
    if (!lookup::logBook("logbook is nullptr"))
        return true;
    if (!hasDataset) {
        LOG_E << "failed to get dataset name";
        return true;
    }
    std::wstring name;
    if (!m_cell->getName(name)) {
        LOG_E << "failed to get cell name";
        return true;
    }
    QStringList lines;
    // One line for the chosen update and each later one: with four updates and row 2, the lines
    // name rows 2 and 3.
    for (size_t i = static_cast<size_t>(row); i < m_updates.size(); ++i)
        lines << tr("Dataset %1 Cell %2 Update %3 rejected")
                     .arg(QString::fromStdWString(dataset), QString::fromStdWString(name))
                     .arg(m_updates[i].updateNumber);
    if (page)
        page->writeInstallationResultToLogbook(SencWidgetModel::UpdateRejection, lines);
    return true;
}

void SencUpdateListModel::showUpdate(unsigned int row)
{
    // The row is unsigned, so a negative number arrives as a very large one and fails the size
    // check.
    if (m_records && row < m_updates.size())
        m_records->setRecords(m_cell, {m_updates[row]});
}

void SencUpdateListModel::isCellFrameVisible(bool& out) const
{
    // Set first, so that each early exit, without a cell or without the layer, reports the frame
    // as not shown.
    out = false;
    if (!m_cell)
        return;
    if (ICellBoundaryLayer* layer = cellFrameLayer())
        out = layer->isCellBoundaryShown(m_cell);
}

void SencUpdateListModel::changeDatasetCover(bool visible)
{
    ICellBoundaryLayer* layer = cellFrameLayer();
    if (!layer)
        return;
    if (visible)
        layer->showCellBoundaries({m_cell});
    else
        layer->hideCellBoundaries({m_cell});
    // An empty list has no row 0 to announce.
    if (!m_updates.empty())
        emit dataChanged(index(0, 0), index(0, 0), {CoverRole});
}

void SencUpdateListModel::centreByCell()
{
    if (m_cell)
        chartdata::centreOnCell(*m_cell);
}

void SencUpdateListModel::close()
{
    // The frame is switched off while m_cell is still set, since changeDatasetCover passes that
    // pointer to the layer; the cell is released last.
    if (m_cell)
        changeDatasetCover(false);
    beginResetModel();
    m_updates.clear();
    endResetModel();
    m_cell.reset();
}

}  // namespace korvel::ecs::gui
