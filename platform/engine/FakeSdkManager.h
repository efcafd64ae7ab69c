/*
 * Builds one engine root object out of fake sub-managers that share a single journal, so a test
 * can read the order of calls across them. Host code reaches the parts through the interface
 * getters, while a test takes the concrete objects through the fake* accessors and steers them
 * there. The setters ending in Present only flip a switch: the fake object and its state stay in
 * place. The AIS and ARPA managers work on one shared target table, which gets own ship's state
 * from the own ship manager through a callback.
 */
#pragma once
// Stand-in for the chart engine's root object and its sub-managers. Every sub-manager
// call goes into one ordered journal.
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CallJournal.h"
#include "ChartData.h"
#include "FakeDictionary.h"
#include "FakeGroundCheckManager.h"
#include "FakeOwnShip.h"
#include "FakeRoutesManager.h"
#include "FakeSencManager.h"
#include "FakeTargets.h"
#include "FakeUserObjects.h"
#include "PositionFixCalculator.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/IRadarOverlayManager.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"

namespace sim {

// "main" (and "overview") as a sub-manager was given them: names of the scenes, "-" for null.
QVariantList sceneNames(const std::vector<ISDKScene*>& scenes);

// Holds the journal by reference and has no other state, so the journal must outlive it.
class FakeRadarOverlayManager : public IRadarOverlayManager
{
public:
    explicit FakeRadarOverlayManager(CallJournal& journal) : m_journal(journal) {}
    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    void setParameter(int radarIndex, int parameter, const QVariant& value) override;

private:
    CallJournal& m_journal;
};

// Holds its sub-managers as members, so the references from the fake* accessors are good only as
// long as this object lives. It can be neither copied nor moved, because of its mutex and atomics,
// and the callback in m_targets relies on that: it captures this.
class FakeSdkManager : public ISdkManager
{
public:
    FakeSdkManager();
    ~FakeSdkManager() override;

    IRoutesManager* routesManager() override;
    IOwnShipManager* ownShipManager() override;
    ISencManager* sencManager() override;
    IGroundCheckManager* groundCheckManager() override;
    IAisManager* aisManager() override;
    IArpaManager* arpaManager() override;
    IUserObjectsManager* userObjectsManager() override;
    IRadarOverlayManager* radarManager() override;
    // Null while switched absent.
    IPositionFixCalculator* getPositionFixCalculator() override;
    // Null while switched absent.
    IDictionaryManager* dictionaryManager() override;

    bool directGreatCircle(double& lat, double& lon, double lat0, double lon0, double azimuth,
                           double distanceNm) override;
    bool inverseGreatCircle(double& distanceNm, double& azimuth1, double& azimuth2, double lat1, double lon1,
                            double lat2, double lon2) override;
    bool inverseRhumbLine(double& distanceNm, double& course, double& reverseCourse, double lat1, double lon1,
                          double lat2, double lon2) override;
    bool directRhumbLine(double& lat, double& lon, double lat0, double lon0, double course, double distanceNm) override;
    void setLanguage(const std::string& languageCodeUtf8) override;
    std::string getPresentationLibraryEdition() override;

    // Test controls: an absent sub-manager is answered with null.
    void setAisManagerPresent(bool present) { m_aisPresent = present; }
    void setArpaManagerPresent(bool present) { m_arpaPresent = present; }
    void setUserObjectsManagerPresent(bool present) { m_userObjectsPresent = present; }
    void setRadarManagerPresent(bool present) { m_radarPresent = present; }
    void setRoutesManagerPresent(bool present) { m_routesPresent = present; }
    void setOwnShipManagerPresent(bool present) { m_ownShipPresent = present; }
    void setSencManagerPresent(bool present) { m_sencPresent = present; }
    void setGroundCheckManagerPresent(bool present) { m_groundCheckPresent = present; }
    void setDictionaryManagerPresent(bool present) { m_dictionaryPresent = present; }
    void setPositionFixCalculatorPresent(bool present) { m_positionFixPresent = present; }
    // A geodesy operation ("directGreatCircle", ...) that answers false.
    void setGeodesyFailing(const std::string& operation, bool failing);
    void setPresentationLibraryEdition(const std::string& edition);

    // These return the concrete objects whatever the Present switches say, so a test can prepare
    // or inspect a sub-manager that the host is given as null.
    FakeOwnShipManager& fakeOwnShipManager() { return m_ownShip; }
    FakeSencManager& fakeSencManager() { return m_senc; }
    FakeUserObjectsManager& fakeUserObjectsManager() { return m_userObjects; }
    FakeRoutesManager& fakeRoutesManager() { return m_routes; }
    FakeGroundCheckManager& fakeGroundCheckManager() { return m_groundCheck; }
    FakeDictionaryManager& fakeDictionaryManager() { return m_dictionaries; }
    FakePositionFixCalculator& fakePositionFixCalculator() { return m_positionFix; }
    // Both target managers' tables, their tick and their controls.
    FakeTargets& fakeTargets() { return *m_targets; }
    // Where the targets' alerts go (the host's alert manager).
    void setAlertsManager(std::weak_ptr<korvel::bam::IAlertsManager> manager);
    CallJournal& journal() { return m_journal; }
    const CallJournal& journal() const { return m_journal; }
    std::string language() const;

private:
    bool geodesyFails(const char* operation) const;

    // Must stay above the sub-managers, which are given a reference to it when they are built:
    // members are built in declaration order and destroyed in reverse.
    CallJournal m_journal;
    // Own ship (index 0) is read only when targets are worked out, after construction.
    std::shared_ptr<FakeTargets> m_targets = std::make_shared<FakeTargets>(m_journal, [this] {
        const auto ownShip = m_ownShip.fakeOwnShip(0);
        // Without an own ship at index 0 the targets are worked out from a default snapshot.
        return ownShip ? ownShip->snapshot() : OwnShipSnapshot{};
    });
    // Both get the table that m_targets points to, so m_targets has to be declared above them;
    // fakeTargets() hands a test the same object.
    FakeAisManager m_ais{*m_targets, m_journal};
    FakeArpaManager m_arpa{*m_targets, m_journal};
    FakeUserObjectsManager m_userObjects{m_journal};
    FakeRadarOverlayManager m_radar{m_journal};
    FakeRoutesManager m_routes{m_journal};
    FakeSencManager m_senc{m_journal};
    FakeGroundCheckManager m_groundCheck{m_journal};
    FakeOwnShipManager m_ownShip{m_journal};
    // Atomic, so a test thread can flip a switch while the host asks for the sub-manager on
    // another, without taking m_mutex.
    std::atomic<bool> m_aisPresent{true};
    std::atomic<bool> m_arpaPresent{true};
    std::atomic<bool> m_userObjectsPresent{true};
    std::atomic<bool> m_radarPresent{true};
    std::atomic<bool> m_routesPresent{true};
    std::atomic<bool> m_ownShipPresent{true};
    std::atomic<bool> m_sencPresent{true};
    std::atomic<bool> m_groundCheckPresent{true};
    FakeDictionaryManager m_dictionaries;
    std::atomic<bool> m_dictionaryPresent{true};
    FakePositionFixCalculator m_positionFix;
    std::atomic<bool> m_positionFixPresent{true};
    // Mutable so that const members can lock it.
    mutable std::mutex m_mutex;
    std::string m_language;
    std::string m_edition = "4.0.0";
    std::set<std::string> m_failingGeodesy;
};

}  // namespace sim
