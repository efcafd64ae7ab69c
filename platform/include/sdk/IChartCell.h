#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <QVariant>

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
    // False when the cell has no such attribute; may throw.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    // status: a Currency value at the given time (ms since the epoch).
    virtual bool getCurrency(int64_t timeMs, int& status) const = 0;
    // outdated: getCurrency(now) gives Outdated.
    virtual bool isOutdated(bool& outdated) const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isEqual(const IChartCellSP& other) const = 0;

    // Typed read (the module's shared utilities define it for double): converts the value,
    // leaves `value` untouched when the attribute is absent, false when the read throws.
    template<class T>
    bool getAttributeValueT(int code, T& value) const;
};

template<>
bool IChartCell::getAttributeValueT<double>(int code, double& value) const;
