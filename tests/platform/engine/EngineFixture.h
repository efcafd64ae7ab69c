#pragma once
// A two-cell chart small enough to reason about pixel by pixel:
// - ZZ1TEST1 (1:200 000, 9.5–10.5 N, 19.5–20.5 E): deep water 30–50 m everywhere;
// - ZZ9TEST1 (1:20 000, 10.0–10.1 N, 20.0–20.1 E): land north of 10.06, 0–5 m between
//   10.03 and 10.06, 5–30 m south of 10.03, the 5 m contour at 10.03, a sounding, a buoy,
//   a wreck, a named water area and two distance marks.
#include <memory>

#include <QByteArray>
#include <QString>

#include "ChartData.h"

namespace enginetest {

inline QByteArray coarseCell()
{
    return R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ1TEST1", "edition": 2, "update": 0, "compilationScale": 200000,
           "bounds": {"south": 9.5, "west": 19.5, "north": 10.5, "east": 20.5}},
  "features": [
    {"type": "Feature", "id": 1, "properties": {"class": "DEPARE", "DRVAL1": 30.0, "DRVAL2": 50.0},
     "geometry": {"type": "Polygon", "coordinates": [[[19.5,9.5],[20.5,9.5],[20.5,10.5],[19.5,10.5],[19.5,9.5]]]}}
  ]})";
}

inline QByteArray detailedCell()
{
    return R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ9TEST1", "dataset": "Test", "edition": 4, "update": 2, "compilationScale": 20000,
           "issueDate": "2024-03-07", "updateDate": "2024-05-02", "information": "test cell",
           "official": false,
           "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1},
           "publications": [{"edition": 4, "update": 3, "issueDate": "2024-06-01"}]},
  "features": [
    {"type": "Feature", "id": 1, "properties": {"class": "LNDARE", "OBJNAM": "North Land"},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.06],[20.1,10.06],[20.1,10.1],[20.0,10.1],[20.0,10.06]]]}},
    {"type": "Feature", "id": 2, "properties": {"class": "DEPARE", "DRVAL1": 0.0, "DRVAL2": 5.0, "_viewingGroup": 13030},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.03],[20.1,10.03],[20.1,10.06],[20.0,10.06],[20.0,10.03]]]}},
    {"type": "Feature", "id": 3, "properties": {"class": "DEPARE", "DRVAL1": 5.0, "DRVAL2": 30.0, "_viewingGroup": 13030},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.0],[20.1,10.0],[20.1,10.03],[20.0,10.03],[20.0,10.0]]]}},
    {"type": "Feature", "id": 4, "properties": {"class": "DEPCNT", "VALDCO": 5.0},
     "geometry": {"type": "LineString", "coordinates": [[20.0,10.03],[20.1,10.03]]}},
    {"type": "Feature", "id": 5, "properties": {"class": "SOUNDG", "_viewingGroup": 33010},
     "geometry": {"type": "MultiPoint", "coordinates": [[20.02,10.01,12.5],[20.03,10.01,7.0]]}},
    {"type": "Feature", "id": 6, "properties": {"class": "BOYLAT", "CATLAM": 1, "COLOUR": [3], "OBJNAM": "T 2"},
     "geometry": {"type": "Point", "coordinates": [20.05,10.045]}},
    {"type": "Feature", "id": 7, "properties": {"class": "WRECKS", "CATWRK": 2, "VALSOU": 1.4, "WATLEV": 3,
                                                 "OBJNAM": "Old barge", "_pickOrder": 10},
     "geometry": {"type": "Point", "coordinates": [20.07,10.02]}},
    {"type": "Feature", "id": 8, "properties": {"class": "SEAARE", "OBJNAM": "Test Water", "NOBJNM": "Testvand"},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.0],[20.1,10.0],[20.1,10.06],[20.0,10.06],[20.0,10.0]]]}},
    {"type": "Feature", "id": 9, "properties": {"class": "DISMAR", "OBJNAM": "km 3", "WTWDIS": 3.0},
     "geometry": {"type": "Point", "coordinates": [20.02,10.02]}},
    {"type": "Feature", "id": 10, "properties": {"class": "DISMAR", "OBJNAM": "km 4", "WTWDIS": 4.0},
     "geometry": {"type": "Point", "coordinates": [20.08,10.02]}}
  ]})";
}

// Both cells in one dataset "Test"; fails the calling test when they do not load.
inline std::shared_ptr<const sim::ChartStore> testStore()
{
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Test");
    for (const QByteArray& json : {coarseCell(), detailedCell()}) {
        QString error;
        auto cell = sim::ChartStore::readCell(json, QStringLiteral("Test"), &error);
        if (!cell)
            qFatal("fixture cell does not load: %s", qPrintable(error));
        dataset->cells.push_back(cell);
    }
    return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
}

// One cell (a whole GeoJSON cell file) in dataset "Test"; an empty store when it does not load,
// with the reason in the returned text.
inline std::shared_ptr<const sim::ChartStore> storeOfCell(const QString& json, QString* error)
{
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Test");
    if (auto cell = sim::ChartStore::readCell(json.toUtf8(), QStringLiteral("Test"), error))
        dataset->cells.push_back(cell);
    return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
}

}  // namespace enginetest
