#pragma once
// Stand-ins for chart cells and chart objects: attributes answered from a table.
#include <map>
#include <mutex>

#include "sdk/IChartCell.h"
#include "sdk/IChartObject.h"

namespace sim {

// Per attribute code: a value (read succeeds) or a throw. Codes not configured are absent:
// the read answers false and leaves the value untouched.
class AttributeTable
{
public:
    void setValue(int code, const QVariant& value);
    void setThrows(int code);
    void remove(int code);
    // Every read throws, configured or not.
    void setThrowOnEveryRead(bool throws);

    bool read(int code, QVariant& value) const;

private:
    enum class Mode { Value, Throws };
    struct Entry
    {
        Mode mode = Mode::Value;
        QVariant value;
    };
    mutable std::mutex m_mutex;
    std::map<int, Entry> m_entries;
    bool m_throwAlways = false;
};

class FakeChartCell : public IChartCell
{
public:
    bool getAttributeValue(int code, QVariant& value) const override
    {
        return attributes.read(code, value);
    }

    AttributeTable attributes;
};

class FakeChartObject : public IChartObject
{
public:
    bool getAttributeValue(int code, QVariant& value) const override
    {
        return attributes.read(code, value);
    }

    AttributeTable attributes;
};

}  // namespace sim
