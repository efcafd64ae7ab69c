#pragma once
// The engine's chart data. Callable from any thread.
#include <memory>
#include <string>
#include <vector>

#include "sdk/IChartDataSet.h"
#include "sdk/SencRecords.h"

class ISDKScene;

class ISencManager
{
public:
    virtual ~ISencManager() = default;
    // main, overview; entries may be null.
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    virtual bool getDatasets(std::vector<std::shared_ptr<IChartDataSet>>& datasets) = 0;
    // True when the directory holds chart data the engine can install; `info` tells which.
    virtual bool checkChartSource(const std::wstring& directory, std::shared_ptr<IChartSourceInfo>& info) = 0;
    // Installs an exchange set (a directory or an archive of one) into the named dataset. The
    // caller presets results.result to 28. False when nothing could be installed at all.
    virtual bool installChartData(const std::wstring& path, const std::wstring& datasetName,
                                  ChartInstallationResults& results) = 0;
    // The whole dataset when `cell` is empty, else that cell of it.
    virtual bool deleteCharts(const std::shared_ptr<IChartDataSet>& dataset, const IChartCellSP& cell,
                              ChartInstallationResults& results) = 0;
    virtual bool showCells(const std::vector<IChartCellSP>& cells) = 0;
    virtual bool hideCells(const std::vector<IChartCellSP>& cells) = 0;
    // The cells covering the rectangle and the features met by it, for the object information.
    virtual bool getObjectInspectorInfo(ISDKScene* scene, const QGeoCoordinate& corner1, const QGeoCoordinate& corner2,
                                        ObjectInspectorInfo& info) = 0;

    // The scene ("main", "overview") highlights the records of the cell's updates first..last.
    virtual bool showCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell, uint32_t firstUpdate,
                                uint32_t lastUpdate) = 0;
    virtual bool hideCellUpdate(const std::wstring& sceneName, const IChartCellSP& cell) = 0;
    // Rolls the cell back to the update before `update`; it and every later one are rejected.
    virtual bool rejectUpdate(const IChartCellSP& cell, const DatasetUpdateInfo& update) = 0;

    // SA certificates.
    virtual bool getCertificates(std::vector<SACertificate>& certificates) = 0;
    virtual bool readCertificate(const std::wstring& path, SACertificate& certificate) = 0;
    virtual bool installCertificateFile(const std::wstring& path, SACertInstallationResults& results) = 0;
    virtual bool deleteCertificate(const SACertificate& certificate, SACertInstallationResults& results) = 0;

    // type: 0 full, 1 short (only the cells not up to date); the excluded datasets are left out.
    virtual bool buildReport(int type, const std::vector<std::wstring>& excludedDatasets, SencReport& report) = 0;
};
