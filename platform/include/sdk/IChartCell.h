#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QVariant>

#include "sdk/FeatureAttributeCodeEnum.h"

struct DatasetUpdateInfo;

// Attribute codes of a cell (IChartCell::getAttributeValue), the engine's numbering.
enum CellAttributeCode : int {
    CA_Edition = 6,  // uint: edition number
    CA_UpdateNumber = 7,  // uint: last update applied
    CA_UpdateDate = 8,  // qulonglong: date of that update, ms since the epoch
    CA_IssueDate = 9,  // qulonglong: issue date of the edition, ms since the epoch
    CA_CompilationScale = 33,  // uint denominator (some cells give it as a text of digits)
    CA_SouthLatitude = 41,  // the cell's extent, degrees
    CA_WestLongitude = 42,
    CA_NorthLatitude = 43,
    CA_EastLongitude = 44,
    CA_Information = 53,  // QString: the producer's information text
    CA_Official = 55,  // bool: an official chart
    CA_Catzoc = CATZOC,  // int: zone of confidence of the cell's data, as on objects
};

class IChartCell;
using IChartCellSP = std::shared_ptr<IChartCell>;

// A chart cell (one chart data unit) of the engine. Safe to read from two threads at once.
class IChartCell
{
public:
    // Cell types.
    static constexpr int kEncCell = 1;
    static constexpr int kUserChartCell = 2;
    // Currency status of getCurrency.
    enum Currency : int { NotDetermined = 0, UpToDate = 1, Outdated = 2, Withdrawn = 3 };

    virtual ~IChartCell() = default;
    // Eight-character cell name.
    virtual bool getName(std::wstring& name) const = 0;
    virtual bool getDatasetName(std::wstring& name) const = 0;
    virtual int getCellType() const = 0;
    // code: a CellAttributeCode. False when the cell has no such attribute; may throw.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    // status: a Currency value at the given time (ms since the epoch).
    virtual bool getCurrency(int64_t timeMs, int& status) const = 0;
    // outdated: getCurrency(now) gives Outdated.
    virtual bool isOutdated(bool& outdated) const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isEqual(const IChartCellSP& other) const = 0;
    // Appends the base edition and updates whose issue date lies in [fromMs, toMs], oldest first.
    virtual bool getUpdateHistory(int64_t fromMs, int64_t toMs, std::vector<DatasetUpdateInfo>& history) const = 0;

    // Typed read (the module's shared utilities define it for double): converts the value,
    // leaves `value` untouched when the attribute is absent, false when the read throws.
    template<class T> bool getAttributeValueT(int code, T& value) const;
};

template<> bool IChartCell::getAttributeValueT<double>(int code, double& value) const;
