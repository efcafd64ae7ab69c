#pragma once
// Chart cells for the user-objects tests, their extent set twice: in the stand-in's fields (what
// the engine searches by) and in the corner attributes (what the models read).
#include <memory>

#include "FakeChartObjects.h"

namespace userobjects_test {

inline std::shared_ptr<sim::FakeChartCell> cellWithExtent(const char* name, const char* dataset, double south,
                                                          double west, double north, double east)
{
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = name;
    cell->dataset = dataset;
    cell->south = south;
    cell->west = west;
    cell->north = north;
    cell->east = east;
    cell->attributes.setValue(CA_SouthLatitude, south);
    cell->attributes.setValue(CA_WestLongitude, west);
    cell->attributes.setValue(CA_NorthLatitude, north);
    cell->attributes.setValue(CA_EastLongitude, east);
    return cell;
}

}  // namespace userobjects_test
