#pragma once
// The grounding check's frame: what it is given at set-up, the last check's parameters and
// result, and the signal that a check has finished.
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

#include "sdk/IGroundCheckManager.h"

class ISdkManager;

namespace korvel::ecs {

class UKCManager;
namespace vessel {
class OwnShip;
}

class GroundingCheckBase : public QObject
{
    Q_OBJECT
public:
    explicit GroundingCheckBase(QObject* parent = nullptr);

    // Takes the engine, own ship and the safety values; position changes start checks once
    // this has succeeded.
    virtual bool initialize();
    // No more hazard lists; the last result is dropped.
    virtual void shutdown();

    // Copies of the last check's parameters and result (either may be empty). Never waits for
    // a running check.
    void getLastGroundingCheckResults(std::shared_ptr<GroundingCheckParameters>& parameters,
                                      std::shared_ptr<IGroundingCheckResults>& results) const;

signals:
    void groundingCheckFinished();

protected slots:
    virtual void onOwnshipPositionChanged(double latitude, double longitude);

protected:
    void storeLast(std::shared_ptr<GroundingCheckParameters> parameters,
                   std::shared_ptr<IGroundingCheckResults> results);

    vessel::OwnShip* m_ownShip = nullptr;
    IGroundCheckManager* m_gcManager = nullptr;
    std::weak_ptr<ISdkManager> m_sdk;
    UKCManager* m_ukc = nullptr;
    bool m_drawCheckZone = true;
    bool m_initialised = false;
    std::atomic<bool> m_active{true};

private:
    // Held only to copy or swap the last check.
    mutable std::mutex m_lastMutex;
    std::shared_ptr<IGroundingCheckResults> m_lastResults;
    std::shared_ptr<GroundingCheckParameters> m_lastParameters;
};

}  // namespace korvel::ecs
