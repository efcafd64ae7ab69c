#include "FakeSdkManager.h"

namespace sim {

void FakeAisManager::setProperty(int property, const QVariant& value)
{
    m_journal.record(QStringLiteral("IAisManager::setProperty"), {property, value});
}

void FakeArpaManager::setProperty(int property, const QVariant& value)
{
    m_journal.record(QStringLiteral("IArpaManager::setProperty"), {property, value});
}

void FakeUserObjectsManager::setUserChartObjectsVisible(bool visible)
{
    m_journal.record(QStringLiteral("IUserObjectsManager::setUserChartObjectsVisible"), {visible});
}

void FakeRadarOverlayManager::setParameter(int radarIndex, int parameter, const QVariant& value)
{
    m_journal.record(QStringLiteral("IRadarOverlayManager::setParameter"),
                     {radarIndex, parameter, value});
}

FakeSdkManager::FakeSdkManager() = default;

IAisManager* FakeSdkManager::aisManager()
{
    return m_aisPresent ? &m_ais : nullptr;
}

IArpaManager* FakeSdkManager::arpaManager()
{
    return m_arpaPresent ? &m_arpa : nullptr;
}

IUserObjectsManager* FakeSdkManager::userObjectsManager()
{
    return m_userObjectsPresent ? &m_userObjects : nullptr;
}

IRadarOverlayManager* FakeSdkManager::radarManager()
{
    return m_radarPresent ? &m_radar : nullptr;
}

void FakeSdkManager::setLanguage(const std::string& languageCodeUtf8)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_language = languageCodeUtf8;
    }
    m_journal.record(QStringLiteral("ISdkManager::setLanguage"),
                     {QString::fromStdString(languageCodeUtf8)});
}

std::string FakeSdkManager::language() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_language;
}

}  // namespace sim
