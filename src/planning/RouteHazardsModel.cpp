/*
 * Turns the result of a waypoint check into table rows and moves the chart to a chosen hazard.
 * Each new result replaces all rows within one model reset: named chart objects come first, with
 * their geometry points, then a text row for each raised flag. Whether a row has points decides
 * both the coordinate role and whether centring does anything.
 */
#include "planning/RouteHazardsModel.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "planning/EditorScene.h"
#include "sdk/IChartObject.h"
#include "sdk/IDictionaryManager.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::gui {

RouteHazardsModel::RouteHazardsModel(QObject* parent) : QAbstractTableModel(parent) {}

int RouteHazardsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RouteHazardsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant RouteHazardsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_rows.size())
        return {};
    const WaypointHazard& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole: return row.name;
    // Tells the view whether this row can be centred on, the same test that centerMapToHazard()
    // makes.
    case CoordRole: return !row.positions.empty();
    default: return {};
    }
}

QHash<int, QByteArray> RouteHazardsModel::roleNames() const
{
    return {{NameRole, "nameRole"}, {CoordRole, "coordRole"}};
}

void RouteHazardsModel::setWaypointCheckResults(const std::shared_ptr<WaypointCheckResult>& result)
{
    // The old rows go inside the reset even if nothing replaces them: a null result leaves an
    // empty table.
    beginResetModel();
    m_rows.clear();
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IDictionaryManager* dictionaries = sdk ? sdk->dictionaryManager() : nullptr;
    const auto s57 = dictionaries ? dictionaries->s57Dictionary() : nullptr;
    if (sdk && !dictionaries)
        LOG_E << "dictionaries is nullptr";
    else if (dictionaries && !s57)
        LOG_E << "s57 dictionary is nullptr";
    if (s57 && result) {
        for (const IChartObjectSP& object : result->hazards) {
            std::wstring name;
            try {
                // The name lookup and the geometry below may both throw. The row is stored only
                // after both have succeeded, so a failure leaves no half-filled row, and the loop
                // goes on with the next object.
                if (!object || !s57->getObjectName(object, name))
                    continue;
                WaypointHazard row{QString::fromStdWString(name), {}};
                object->getGeometryPoints(row.positions);
                m_rows.push_back(std::move(row));
            } catch (...) {
                // An object the engine cannot describe is left out like an unnamed one.
            }
        }
        // These rows carry no points, so they are shown but cannot be centred on.
        if (result->incorrectGeometry)
            m_rows.push_back({tr("Incorrect geometry"), {}});
        if (result->beyondLatitudeLimit)
            m_rows.push_back({tr("The route passes beyond 85° latitude"), {}});
        if (result->xtdExceedsMinDistance)
            m_rows.push_back({tr("XTD is greater than minimum distance to hazards"), {}});
        if (result->xtdLimitMissing)
            m_rows.push_back({tr("No XTD limit"), {}});
    }
    endResetModel();
}

void RouteHazardsModel::centerMapToHazard(int index)
{
    // The index comes from the page and may be stale after a reset, hence the full range check.
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size() ||
        m_rows[static_cast<size_t>(index)].positions.empty())
        return;
    // Only the first geometry point is used, also for a line or an area.
    editorscene::centreMainScene(m_rows[static_cast<size_t>(index)].positions.front());
}

}  // namespace korvel::ecs::gui
