#pragma once
// The engine's chart data.
#include <memory>
#include <vector>

#include "sdk/IChartDataSet.h"

class ISDKScene;

class ISencManager
{
public:
    virtual ~ISencManager() = default;
    // main, overview; entries may be null.
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    virtual bool getDatasets(std::vector<std::shared_ptr<IChartDataSet>>& datasets) = 0;
};
