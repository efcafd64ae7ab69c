/*
 * Looks up the services a grounding check needs, connects own ship's position signal and keeps the
 * last check's parameters and result as a pair. initialize() returns false at the first service it
 * cannot get, so m_initialised is set only once all of them are held. storeLast() and
 * getLastGroundingCheckResults() take the same mutex, so a reader gets both pointers from one
 * store.
 */
#include "safety/GroundingCheckBase.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs {

GroundingCheckBase::GroundingCheckBase(QObject* parent) : QObject(parent) {}

bool GroundingCheckBase::initialize()
{
    m_sdk = lookup::sdkManager(lookup::quiet);
    const auto sdk = m_sdk.lock();
    if (!sdk) {
        LOG_E << "sdk is nullptr";
        return false;
    }
    m_ownShip = lookup::ownShip("ownship is nullptr");
    if (!m_ownShip)
        return false;
    // A repeated initialize() adds no second connection, so one position change still gives one
    // call.
    connect(m_ownShip, &vessel::OwnShip::positionChanged, this, &GroundingCheckBase::onOwnshipPositionChanged,
            Qt::UniqueConnection);
    m_gcManager = sdk->groundCheckManager();
    if (!m_gcManager) {
        LOG_E << "gc manager is nullptr";
        return false;
    }
    m_ukc = lookup::ukcManager("ukc manager is nullptr");
    if (!m_ukc)
        return false;
    m_initialised = true;
    return true;
}

void GroundingCheckBase::shutdown()
{
    m_active.exchange(false);
    // A reader that already copied the pointers keeps its objects alive.
    storeLast(nullptr, nullptr);
}

void GroundingCheckBase::onOwnshipPositionChanged(double, double) {}

void GroundingCheckBase::getLastGroundingCheckResults(std::shared_ptr<GroundingCheckParameters>& parameters,
                                                      std::shared_ptr<IGroundingCheckResults>& results) const
{
    std::lock_guard<std::mutex> lock(m_lastMutex);
    parameters = m_lastParameters;
    results = m_lastResults;
}

void GroundingCheckBase::storeLast(std::shared_ptr<GroundingCheckParameters> parameters,
                                   std::shared_ptr<IGroundingCheckResults> results)
{
    std::lock_guard<std::mutex> lock(m_lastMutex);
    m_lastParameters = std::move(parameters);
    m_lastResults = std::move(results);
}

}  // namespace korvel::ecs
