/*
 * Turns the result of an object inspection into a tree: cells and features on top, attributes
 * below their feature. Each pick is first copied into the model, then the rows and the coordinate
 * text are built from that copy, and one signal reports both. A flag that follows a user setting
 * is published beside the rows and does not change them.
 */
#include "chartdata/ObjInfoModels.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "sdk/IChartCell.h"
#include "sdk/IChartObject.h"
#include "settings/AppSettings.h"
#include "settings/EcsSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

void ObjInfoTreeModel::initialize(ObjInfoTableModel* table)
{
    m_table = table;
    if (m_initialized)
        return;
    // A result of false leaves the flag down, so the next call tries again; once it is up, later
    // calls just swap the table.
    m_initialized = settings::followEcsSetting(this, EcsSettings::SYSTEM_USING_CODE,
                                               [this](const QVariant& value) { setShowObjectCodes(value.toBool()); });
}

void ObjInfoTreeModel::setObjectInfo(const ObjectInspectorInfo& info)
{
    m_info = info;
    // Sorting pointers leaves the stored copy in the order it came, and features of equal name
    // keep that order among themselves.
    std::vector<const ObjectInspectorFeature*> features;
    for (const auto& feature : m_info.features)
        features.push_back(&feature);
    std::stable_sort(features.begin(), features.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    rebuild([&](Node& root) {
        for (const auto& cell : m_info.cells) {
            std::wstring name;
            if (cell && cell->getName(name))
                root.add({{"name", QString::fromStdWString(name)}, {"code", QString()}});
        }
        for (const ObjectInspectorFeature* feature : features) {
            // Stays 0 when the feature has no chart object or its class cannot be read.
            int code = 0;
            if (feature->chartObject && !feature->chartObject->getFeatureClass(code))
                code = 0;
            Node* node = root.add({{"name", QString::fromStdWString(feature->name)}, {"code", code}});
            for (const auto& attribute : feature->attributes)
                node->add({{"name", QString::fromStdWString(attribute.name)},
                           {"value", QString::fromStdWString(attribute.value)}});
        }
    });
    const QGeoCoordinate& at = m_info.coordinate;
    m_coordinateText = at.isValid()
                           ? ecsUtils::latToStr(at.latitude()) + QLatin1Char(' ') + ecsUtils::lonToStr(at.longitude())
                           : QString();
    emit objectInfoChanged();
}

void ObjInfoTreeModel::setShowObjectCodes(bool show)
{
    if (show == m_showCodes)
        return;
    m_showCodes = show;
    emit showObjectCodesChanged();
}

}  // namespace korvel::ecs::gui
