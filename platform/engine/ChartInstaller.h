#pragma once
// What installing an exchange set into a dataset would do: one result per file, the engine's
// log lines, and the change to the dataset's storage. Nothing is written here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "ChartData.h"
#include "ChartStorage.h"
#include "sdk/SencRecords.h"

namespace sim {

// The state of the SA certificates the engine holds, for encrypted data.
enum class SaCertificates { None, OnlyExpired, Valid };

struct InstallInput
{
    QString dataset;
    std::shared_ptr<const FakeChartDataSet> installed;  // null for a new dataset
    QString liveDir;  // the dataset's directory
    SaCertificates certificates = SaCertificates::None;
};

struct InstallPlan
{
    std::vector<CellInstallationResult> entries;
    std::vector<std::string> logLines;
    ChartStorage::DatasetChange change;
    std::map<QString, std::shared_ptr<FakeChartCell>> cells;  // the changed cells, as they will load
};

// An exchange set with its catalogue at `setRoot`. False, with the reason, when the catalogue
// does not read: then nothing is planned.
bool planExchangeSet(const QString& setRoot, const InstallInput& input, InstallPlan& plan, QString* error);
// A "senc" directory: its cell files are taken as they are.
void planSenc(const QString& sencDir, const InstallInput& input, InstallPlan& plan);

// Warnings (25, 32, 33, 28 with its flag) do not count as errors; 27 is neither.
bool isInstallationError(const CellInstallationResult& entry);
// 27 when every entry is 27, else the first error's result, else the first warning's; 28 for no
// entry (nothing was installed).
InstallationResult overallResult(const std::vector<CellInstallationResult>& entries);

// The dataset names the engine makes directories of: 1 to 40 of 0-9 A-Z a-z А-Я а-я Ё ё _ -.
bool validDatasetName(const QString& name);

}  // namespace sim
