#include "FakeChartObjects.h"

#include <stdexcept>
#include <string>

namespace sim {

void AttributeTable::setValue(int code, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[code] = {Mode::Value, value};
}

void AttributeTable::setThrows(int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[code] = {Mode::Throws, {}};
}

void AttributeTable::remove(int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(code);
}

void AttributeTable::setThrowOnEveryRead(bool throws)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_throwAlways = throws;
}

bool AttributeTable::read(int code, QVariant& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(code);
    const bool throws = m_throwAlways || (it != m_entries.end() && it->second.mode == Mode::Throws);
    if (throws)
        throw std::runtime_error("attribute " + std::to_string(code) + " cannot be read");
    if (it == m_entries.end())
        return false;
    value = it->second.value;
    return true;
}

}  // namespace sim
