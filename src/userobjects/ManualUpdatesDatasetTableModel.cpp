/*
 * Lists the chart cells in the main scene's current view and passes the chosen one to the object
 * editor. refreshTable turns the view's corners into a geographic rectangle, fetches the cells
 * inside it and removes those closed to manual updates. Nothing here follows the view, so the rows
 * stay as they were until the next refresh. The other calls address a cell by row, and such a
 * number is good only until the table is refreshed.
 */
#include "userobjects/ManualUpdatesDatasetTableModel.h"

#include <algorithm>
#include <cmath>

#include <QQuickItem>

#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/CellExtent.h"
#include "userobjects/GuiLinks.h"

namespace korvel::ecs::gui {

namespace {

// The cell must not be null; refreshTable tests that before calling. A cell whose name cannot be
// read is still judged by its dataset name.
bool isPreinstalled(const IChartCellSP& cell)
{
    const QStringList& preinstalled = App::getPreinstalledDatasets();
    std::wstring name;
    if (cell->getName(name) && preinstalled.contains(QString::fromStdWString(name)))
        return true;
    // The list names datasets: their cells are not open to manual updates either.
    std::wstring dataset;
    return cell->getDatasetName(dataset) && preinstalled.contains(QString::fromStdWString(dataset));
}

}  // namespace

ManualUpdatesDatasetTableModel::ManualUpdatesDatasetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ManualUpdatesDatasetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ManualUpdatesDatasetTableModel::columnCount(const QModelIndex& parent) const
{
    // There are three columns, but data() looks only at the role, so each column of a row gives
    // the same answers.
    return parent.isValid() ? 0 : 3;
}

QVariant ManualUpdatesDatasetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const IChartCellSP& cell = m_rows[static_cast<size_t>(index.row())];
    if (!cell)
        return {};
    if (role == DatasetRole) {
        std::wstring name;
        return cell->getName(name) ? QVariant(QString::fromStdWString(name)) : QVariant();
    }
    if (role == CompileScaleRole) {
        QVariant scale;
        // Reading the attribute may throw, and an exception must not travel into the view that
        // asked for the data. An unreadable scale yields an empty value.
        try {
            if (!cell->getAttributeValue(CA_CompilationScale, scale))
                return {};
        } catch (...) {
            return {};
        }
        // A value of 22000 is shown as "1: 22000", while one that is not a number is shown as "1:
        // 0".
        bool ok = false;
        const uint denominator = scale.toUInt(&ok);
        return QStringLiteral("1: ") + QString::number(ok ? denominator : 0u);
    }
    return {};
}

QHash<int, QByteArray> ManualUpdatesDatasetTableModel::roleNames() const
{
    return {{DatasetRole, "DatasetRole"}, {CompileScaleRole, "CompileScaleRole"}};
}

// The two results are written only on success; after a false return they hold what the caller put
// there.
bool ManualUpdatesDatasetTableModel::createRectangleGeometry(IScene* scene, QGeoCoordinate& topRight,
                                                             QGeoCoordinate& bottomLeft)
{
    if (!scene)
        return false;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    const QQuickItem* item = scene->item();
    const int height = item ? static_cast<int>(item->height()) : 0;
    const int width = item ? static_cast<int>(item->width()) : 0;
    // All four corners are converted because in a turned view the extreme latitude or longitude
    // can lie at any of them.
    const QPointF corners[] = {
        {0.0, double(height)}, {double(width), 0.0}, {0.0, 0.0}, {double(width), double(height)}};
    // The limits start reversed, so the first corner replaces both.
    double south = 90, north = -90;
    double firstLon = 0, westOffset = 0, eastOffset = 0;
    bool first = true;
    for (const QPointF& corner : corners) {
        QPointF geo;
        if (!sdkScene->convertPoint(ISDKScene::ItemToGeo, corner, geo))
            return false;
        south = std::min(south, geo.y());
        north = std::max(north, geo.y());
        // Longitudes as offsets from the first corner's, so that a view across 180° stays one run.
        if (first) {
            firstLon = geo.x();
            first = false;
        }
        // The remainder gives the shorter way round, between -180 and 180. With a first corner at
        // 170 and another at -170, the difference of -340 becomes 20, so the view runs east from
        // 170 for 20 degrees instead of almost round the globe.
        const double offset = std::remainder(geo.x() - firstLon, 360.0);
        westOffset = std::min(westOffset, offset);
        eastOffset = std::max(eastOffset, offset);
    }
    // Brings a sum back into range: 170 + 20 = 190 becomes -170. An east below the west therefore
    // marks a rectangle across the 180° meridian.
    const auto wrap = [](double longitude) { return std::remainder(longitude, 360.0); };
    double west = wrap(firstLon + westOffset);
    double east = wrap(firstLon + eastOffset);
    // The 180° meridian can come out with either sign. As an east edge it has to be 180 and as a
    // west edge -180; a view from 160 to the meridian would otherwise end at -180.
    if (east == -180.0)
        east = 180.0;
    if (west == 180.0)
        west = -180.0;
    topRight = QGeoCoordinate(north, east);
    bottomLeft = QGeoCoordinate(south, west);
    return true;
}

void ManualUpdatesDatasetTableModel::refreshTable()
{
    if (!lookup::app(lookup::quiet))
        return;
    // Held until the end of the function, so the manager obtained through it is not used after the
    // SDK has been released here.
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* userObjects = userObjectsManager(sdk, lookup::quiet, nullptr);
    if (!userObjects)
        return;
    IScene* scene = sceneItemOf(QStringLiteral("main"), {"Gui  nullptr", "main scene nullptr", nullptr});
    if (!scene)
        return;
    QGeoCoordinate topRight;
    QGeoCoordinate bottomLeft;
    // Everything that can fail comes before the reset, so a failed refresh leaves the old rows and
    // the editor's selection alone.
    if (!createRectangleGeometry(scene, topRight, bottomLeft)) {
        LOG_E << "failed to create geometry";
        return;
    }
    beginResetModel();
    m_rows.clear();
    userObjects->getCellsInArea(topRight, bottomLeft, m_rows);
    // Filtering inside the reset means that views never see a null or preinstalled cell.
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [](const IChartCellSP& cell) { return !cell || isPreinstalled(cell); }),
                 m_rows.end());
    endResetModel();
    // The selected cell may be missing from the new rows, so the editor's selection is cleared
    // with each successful refresh.
    if (ManualUpdatesObjectEditorModel* editor = manualUpdatesEditor())
        editor->setSelectedDataset(nullptr);
}

void ManualUpdatesDatasetTableModel::selectDataset(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (ManualUpdatesObjectEditorModel* editor = manualUpdatesEditor())
        editor->setSelectedDataset(m_rows[static_cast<size_t>(row)]);
}

void ManualUpdatesDatasetTableModel::locateSceneToCell(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const IChartCellSP& cell = m_rows[static_cast<size_t>(row)];
    CellBounds bounds;
    // Without readable bounds there is nowhere to go and the scene keeps its position, as it does
    // when a later step fails.
    if (!cell || !readCellBounds(*cell, bounds))
        return;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    double distance = 0, course = 0, reverse = 0;
    // The centre is found as the middle of the rhumb line from the south-west to the north-east
    // corner: this call gives its length and course, and the next one follows that course for half
    // the length. For a cell from 50 to 52 degrees north the scene is centred close to 51.
    if (!sdk->inverseRhumbLine(distance, course, reverse, bounds.south, bounds.west, bounds.north, bounds.east))
        return;
    double lat = 0, lon = 0;
    if (!sdk->directRhumbLine(lat, lon, bounds.south, bounds.west, course, distance / 2.0))
        return;
    if (ISDKScene* sdkScene =
            engineSceneOf(QStringLiteral("main"), {"gui is nullptr", "main scene is nullptr", "sdk scene is nullptr"}))
        sdkScene->setCenter(QGeoCoordinate(lat, lon));
}

}  // namespace korvel::ecs::gui
