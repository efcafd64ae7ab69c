#pragma once
#include <atomic>

#include "sdk/IDictionaryManager.h"

namespace sim {

// Class display names from a table of the classes the stand-in's charts hold.
class FakeS57Dictionary : public IS57Dictionary
{
public:
    bool getObjectName(const IChartObjectSP& object, std::wstring& name) const override;
};

// The stand-in's own texts (FakeVesselDictionary.cpp): navigational status 0-15, ship types
// 20-99, AtoN types 0-31, AtoN status pages, RACON, light, health and direction codes; names and
// units of the target attribute codes. Any thread.
class FakeVesselDictionary : public IVesselDictionary
{
public:
    bool getAttributeInfo(int code, int& unit) const override;
    bool getValueText(int code, int value, std::wstring& text) const override;
    bool getAttributeName(int code, std::wstring& name) const override;

    // Every lookup answers false while failing; each one is counted either way.
    void setFailing(bool failing) { m_failing = failing; }
    long lookups() const { return m_lookups; }

private:
    bool counted() const;

    std::atomic<bool> m_failing{false};
    mutable std::atomic<long> m_lookups{0};
};

class FakeDictionaryManager : public IDictionaryManager
{
public:
    std::shared_ptr<IS57Dictionary> s57Dictionary() override { return m_s57; }
    std::shared_ptr<IVesselDictionary> vesselDictionary() override { return m_vesselPresent ? m_vessel : nullptr; }

    FakeVesselDictionary& fakeVesselDictionary() { return *m_vessel; }
    void setVesselDictionaryPresent(bool present) { m_vesselPresent = present; }

private:
    std::shared_ptr<FakeS57Dictionary> m_s57 = std::make_shared<FakeS57Dictionary>();
    std::shared_ptr<FakeVesselDictionary> m_vessel = std::make_shared<FakeVesselDictionary>();
    std::atomic<bool> m_vesselPresent{true};
};

}  // namespace sim
