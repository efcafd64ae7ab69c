/*
 * Loads the catalogue of object classes by theme on a pool thread and keeps the last good copy
 * behind a mutex. asyncLoadDictionary counts a task in and starts loadMUDictionary, which swaps in
 * the finished map; dictionaryLoaded then tells listeners to fetch it with getDictionary.
 */
#include "userobjects/ManualUpdatesDictionaryModel.h"

#include <map>
#include <string>
#include <vector>

#include <QThreadPool>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"

namespace korvel::ecs::gui {

const std::wstring ManualUpdatesDictionaryModel::kMOstring = L"Mariners Objects";

ManualUpdatesDictionaryModel::ManualUpdatesDictionaryModel(QObject* parent) : QObject(parent) {}

ManualUpdatesDictionaryModel::~ManualUpdatesDictionaryModel()
{
    // Each task uses this object, so destruction blocks until the count is back to zero.
    std::unique_lock<std::mutex> lock(m_tasksMutex);
    m_tasksDone.wait(lock, [this] { return m_tasks == 0; });
}

void ManualUpdatesDictionaryModel::asyncLoadDictionary(bool isMU)
{
    setIsMU(isMU);
    {
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        // Counted before the task starts, so the destructor cannot miss one still queued.
        ++m_tasks;
    }
    startOnPool(*QThreadPool::globalInstance(), [this] {
        if (!loadMUDictionary())
            LOG_E << "failed to load dictionary";
        emit dictionaryLoaded();
        // The lock is held through the notify: otherwise the destructor could see zero and destroy
        // m_tasksDone while it is still being notified.
        std::lock_guard<std::mutex> lock(m_tasksMutex);
        --m_tasks;
        m_tasksDone.notify_all();
    });
}

bool ManualUpdatesDictionaryModel::loadMUDictionary()
{
    if (!lookup::app(lookup::quiet))
        return false;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    IUserObjectsManager* manager = sdk ? sdk->userObjectsManager() : nullptr;
    if (!manager)
        return false;
    std::map<std::wstring, std::vector<std::wstring>> themes;
    if (!manager->getManualUpdateDictionary(themes))
        return false;
    // Read after the engine answered: a later request may have changed it meanwhile.
    if (m_isMU)
        themes.erase(kMOstring);
    QVariantMap dictionary;
    for (const auto& [theme, classes] : themes) {
        QStringList names;
        for (const std::wstring& name : classes)
            names.append(QString::fromStdWString(name));
        dictionary.insert(QString::fromStdWString(theme), names);
    }
    // Locked only for the assignment, so getDictionary never waits for the engine.
    std::lock_guard<std::mutex> lock(m_dictionaryMutex);
    m_dictionary = dictionary;
    return true;
}

QVariantMap ManualUpdatesDictionaryModel::getDictionary()
{
    std::lock_guard<std::mutex> lock(m_dictionaryMutex);
    return m_dictionary;
}

void ManualUpdatesDictionaryModel::clear()
{
    std::lock_guard<std::mutex> lock(m_dictionaryMutex);
    m_dictionary.clear();
}

void ManualUpdatesDictionaryModel::setIsMU(bool isMU)
{
    // exchange returns the old value, so setting the same value again emits nothing.
    if (m_isMU.exchange(isMU) != isMU)
        emit isMUChanged(isMU);
}

}  // namespace korvel::ecs::gui
