#pragma once
// Stand-in for the chart engine's root object and its sub-managers. Every sub-manager
// call goes into one ordered journal.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "CallJournal.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/IRadarOverlayManager.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"

namespace sim {

class FakeAisManager : public IAisManager
{
public:
    explicit FakeAisManager(CallJournal& journal) : m_journal(journal) {}
    void setProperty(int property, const QVariant& value) override;

private:
    CallJournal& m_journal;
};

class FakeArpaManager : public IArpaManager
{
public:
    explicit FakeArpaManager(CallJournal& journal) : m_journal(journal) {}
    void setProperty(int property, const QVariant& value) override;

private:
    CallJournal& m_journal;
};

class FakeUserObjectsManager : public IUserObjectsManager
{
public:
    explicit FakeUserObjectsManager(CallJournal& journal) : m_journal(journal) {}
    void setUserChartObjectsVisible(bool visible) override;

private:
    CallJournal& m_journal;
};

class FakeRadarOverlayManager : public IRadarOverlayManager
{
public:
    explicit FakeRadarOverlayManager(CallJournal& journal) : m_journal(journal) {}
    void setParameter(int radarIndex, int parameter, const QVariant& value) override;

private:
    CallJournal& m_journal;
};

class FakeSdkManager : public ISdkManager
{
public:
    FakeSdkManager();

    IAisManager* aisManager() override;
    IArpaManager* arpaManager() override;
    IUserObjectsManager* userObjectsManager() override;
    IRadarOverlayManager* radarManager() override;
    void setLanguage(const std::string& languageCodeUtf8) override;

    // Test controls: an absent sub-manager is answered with null.
    void setAisManagerPresent(bool present) { m_aisPresent = present; }
    void setArpaManagerPresent(bool present) { m_arpaPresent = present; }
    void setUserObjectsManagerPresent(bool present) { m_userObjectsPresent = present; }
    void setRadarManagerPresent(bool present) { m_radarPresent = present; }

    CallJournal& journal() { return m_journal; }
    const CallJournal& journal() const { return m_journal; }
    std::string language() const;

private:
    CallJournal m_journal;
    FakeAisManager m_ais{m_journal};
    FakeArpaManager m_arpa{m_journal};
    FakeUserObjectsManager m_userObjects{m_journal};
    FakeRadarOverlayManager m_radar{m_journal};
    std::atomic<bool> m_aisPresent{true};
    std::atomic<bool> m_arpaPresent{true};
    std::atomic<bool> m_userObjectsPresent{true};
    std::atomic<bool> m_radarPresent{true};
    mutable std::mutex m_mutex;
    std::string m_language;
};

}  // namespace sim
