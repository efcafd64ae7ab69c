#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QGeoCoordinate>

#include "sdk/IChartCell.h"

class IChartDataSet
{
public:
    virtual ~IChartDataSet() = default;
    virtual bool getName(std::wstring& name) const = 0;
    // Every cell, in order.
    virtual bool getCells(std::vector<IChartCellSP>& cells) const = 0;
    // Cells whose extent holds the point.
    virtual bool getCellsAt(const QGeoCoordinate& position, std::vector<IChartCellSP>& cells) const = 0;
};

using IChartDataSetSP = std::shared_ptr<IChartDataSet>;
