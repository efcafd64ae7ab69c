#pragma once
#include "sdk/IDictionaryManager.h"

namespace sim {

// Class display names from a table of the classes the stand-in's charts hold.
class FakeS57Dictionary : public IS57Dictionary
{
public:
    bool getObjectName(const IChartObjectSP& object, std::wstring& name) const override;
};

class FakeDictionaryManager : public IDictionaryManager
{
public:
    std::shared_ptr<IS57Dictionary> s57Dictionary() override { return m_s57; }

private:
    std::shared_ptr<FakeS57Dictionary> m_s57 = std::make_shared<FakeS57Dictionary>();
};

}  // namespace sim
