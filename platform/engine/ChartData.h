#pragma once
// The engine's chart data: cells read from GeoJSON files (see README.md), grouped in
// datasets. A loaded store is never changed, so any thread may read it.
#include <memory>
#include <vector>

#include <QByteArray>
#include <QGeoCoordinate>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "FakeChartObjects.h"
#include "sdk/DisplayGroup.h"
#include "SceneView.h"
#include "sdk/ICellsInfo.h"
#include "sdk/IChartDataSet.h"

namespace sim {

// S-57 object-class code of an acronym the engine knows; 0 when unknown.
int classCodeOf(const QString& acronym);
// Attribute code of an acronym the engine knows; 0 when unknown.
int attributeCodeOf(const QString& acronym);
// The acronyms of the attributes the engine knows, in alphabetical order.
const QStringList& attributeAcronyms();
// A JSON number that is an int (no fraction); false otherwise.
bool readJsonInteger(const QJsonValue& value, int& out);
// "YYYY-MM-DD" (UTC midnight) or ms since the epoch; absent and null give 0.
bool readJsonDate(const QJsonValue& value, qint64& ms);

class FakeChartDataSet : public IChartDataSet
{
public:
    bool getName(std::wstring& value) const override;
    bool getCells(std::vector<IChartCellSP>& value) const override;
    bool getCellsAt(const QGeoCoordinate& position, std::vector<IChartCellSP>& value) const override;

    QString name;
    std::vector<std::shared_ptr<FakeChartCell>> cells;
};

class ChartStore
{
public:
    // Every "<root>/enc_storage/<dataset>/*.geojson", datasets and files in alphabetical
    // order. A file that does not load is left out and named in errors.
    static std::shared_ptr<const ChartStore> load(const QString& root, QStringList* errors = nullptr);
    // The cells of one dataset directory, by file name.
    static std::shared_ptr<FakeChartDataSet> loadDataset(const QString& directory, const QString& name,
                                                         QStringList* errors = nullptr);
    // One cell file. Null and the reason in error when it does not follow the form.
    static std::shared_ptr<FakeChartCell> readCell(const QByteArray& json, const QString& dataset,
                                                   QString* error = nullptr);
    static std::shared_ptr<FakeChartCell> readCellFile(const QString& path, const QString& dataset,
                                                       QString* error = nullptr);

    // The root the scenes use unless told otherwise: $ECS_CHART_DATA, else the repository's
    // data/charts. Loaded on first use, shared by every scene.
    static QString defaultRoot();
    static void setDefaultRoot(const QString& root);
    static std::shared_ptr<const ChartStore> shared();

    ChartStore() = default;
    explicit ChartStore(std::vector<std::shared_ptr<FakeChartDataSet>> datasets);

    const std::vector<std::shared_ptr<FakeChartDataSet>>& datasets() const { return m_datasets; }
    // Every cell, coarsest first (the drawing order: better charts on top).
    const std::vector<std::shared_ptr<FakeChartCell>>& cellsByScale() const { return m_byScale; }
    // VALDCO of every depth contour in the cells, ascending, each value once.
    const std::vector<double>& contourDepths() const { return m_contourDepths; }
    // The display-group trees, as the engine sorts objects: "Standard" (viewing groups below
    // 30000: display base and standard), "Other" (the rest) and "Text" (the text groups, "Names"
    // the one of the names objects carry), every group visible. One group "viewing_group.N" per
    // viewing group of the data or of the engine's own set.
    std::vector<DisplayGroupsTree> displayGroupsTrees() const;

private:
    std::vector<std::shared_ptr<FakeChartDataSet>> m_datasets;
    std::vector<std::shared_ptr<FakeChartCell>> m_byScale;
    std::vector<double> m_contourDepths;
};

// A scene's cells as of one moment.
class FakeCellsInfo : public ICellsInfo
{
public:
    FakeCellsInfo(std::shared_ptr<const ChartStore> store, const SceneView& view);

    bool getCells(const std::vector<QGeoCoordinate>& positions, std::vector<IChartCellSP>& cells) override;
    bool coversPosition(const QGeoCoordinate& position) override;
    bool getAreaName(bool useNationalName, const QGeoCoordinate& position, QString& name) override;
    bool getDistanceMark(const QGeoCoordinate& position, DistanceMarkInfo& mark) override;
    bool getOverscale(const QGeoCoordinate& position, double& overscale) override;

private:
    // Displayed cells holding the position, best scale first.
    std::vector<std::shared_ptr<FakeChartCell>> cellsAt(const QGeoCoordinate& position) const;

    std::shared_ptr<const ChartStore> m_store;
    SceneView m_view;
    std::vector<std::shared_ptr<FakeChartCell>> m_displayed;  // best scale first
};

// True when the area object's rings hold the point (odd-even rule).
bool areaContains(const FeatureGeometry& geometry, const QPointF& lonLat);
// A numeric attribute of the object; fallback when absent, not a number, or the read throws.
double numberAttribute(const FakeChartObject& object, int code, double fallback = qQNaN());
// Overlap of two (lon, lat) rectangles, edges included (points have no area).
bool boundsTouch(const QRectF& a, const QRectF& b);
// The (lon, lat) rectangle with these two corners, given in either order.
QRectF cornerBounds(const QGeoCoordinate& corner1, const QGeoCoordinate& corner2);

}  // namespace sim
