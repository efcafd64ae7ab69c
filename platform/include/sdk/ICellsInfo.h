#pragma once
// What a scene shows of the chart data, as of the moment it was asked.
#include <string>
#include <vector>

#include <QGeoCoordinate>
#include <QString>

#include "sdk/IChartCell.h"

struct DistanceMarkInfo
{
    bool relative = false;  // distance in signed metres from the named mark
    double distance = 0.0;  // else the waterway kilometre; 0 = none
    std::wstring name;
};

class ICellsInfo
{
public:
    virtual ~ICellsInfo() = default;
    // Cells displayed at the positions, best scale first; no positions = every displayed cell.
    virtual bool getCells(const std::vector<QGeoCoordinate>& positions, std::vector<IChartCellSP>& cells) = 0;
    virtual bool coversPosition(const QGeoCoordinate& position) = 0;
    virtual bool getAreaName(bool useNationalName, const QGeoCoordinate& position, QString& name) = 0;
    virtual bool getDistanceMark(const QGeoCoordinate& position, DistanceMarkInfo& mark) = 0;
    // Compilation scale of the cell at the position divided by the scene's scale.
    virtual bool getOverscale(const QGeoCoordinate& position, double& overscale) = 0;
};
