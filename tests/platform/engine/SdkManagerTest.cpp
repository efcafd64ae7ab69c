// The engine root and its sub-managers as the settings and the core drive them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "FakeSdkWrapper.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using sim::FakeSdkManager;
using sim::FakeSdkWrapper;

// The module gets the manager as a weak pointer and has to cope with its end, so the test follows
// one weak pointer from valid to expired.
TEST(SdkWrapper, IsFoundAsSharedServiceAndItsManagerCanExpire)
{
    auto wrapper = std::make_shared<FakeSdkWrapper>();
    const InterfaceInfo info = wrapper->interfaceInfo();
    EXPECT_EQ(info.kind, "1");
    EXPECT_EQ(info.id, korvel::ids::kSdkWrapper);
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(info.id.size(), 36u);

    // The module only ever sees the base type and casts it.
    std::shared_ptr<IBaseInterface> base = wrapper;
    auto asWrapper = std::dynamic_pointer_cast<ISdkWrapper>(base);
    ASSERT_TRUE(asWrapper);

    std::weak_ptr<ISdkManager> weak = asWrapper->getSdkManager();
    ASSERT_TRUE(weak.lock());
    EXPECT_EQ(weak.lock().get(), wrapper->manager().get());

    // The pointers returned by lock() above were temporaries and are gone by now. One kept in a
    // variable would hold the manager alive and weak would not expire.
    wrapper->dropManager();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(asWrapper->getSdkManager().expired());
    // The two counted calls are the one that filled weak and the one after the drop; manager() is
    // not counted.
    EXPECT_EQ(wrapper->getSdkManagerCalls(), 2);
}

TEST(SdkManager, EachSubManagerCanBeAbsentAlone)
{
    enum Which { Ais, Arpa, UserObjects, Radar };
    for (Which absent : {Ais, Arpa, UserObjects, Radar}) {
        SCOPED_TRACE(absent);
        // A fresh manager for each pass, so the one made absent in the previous pass does not stay
        // absent.
        FakeSdkManager manager;
        manager.setAisManagerPresent(absent != Ais);
        manager.setArpaManagerPresent(absent != Arpa);
        manager.setUserObjectsManagerPresent(absent != UserObjects);
        manager.setRadarManagerPresent(absent != Radar);
        // Comparing the two conditions checks both directions: the chosen manager is null and the
        // other three are not.
        EXPECT_EQ(manager.aisManager() == nullptr, absent == Ais);
        EXPECT_EQ(manager.arpaManager() == nullptr, absent == Arpa);
        EXPECT_EQ(manager.userObjectsManager() == nullptr, absent == UserObjects);
        EXPECT_EQ(manager.radarManager() == nullptr, absent == Radar);
    }
}

TEST(SdkManager, OneJournalKeepsCallOrderAndValueTypes)
{
    FakeSdkManager manager;
    // Calls go through the interface, as the core makes them; the journal is read from the
    // concrete object behind it.
    ISdkManager& sdk = manager;
    sdk.setLanguage("en-EN");
    sdk.aisManager()->setProperty(AIS_NoCpaTcpaCalculation, true);
    sdk.arpaManager()->setProperty(ARPA_CpaLimit, 1.5);
    sdk.aisManager()->setProperty(AIS_TargetsCapacity, 2000);
    sdk.userObjectsManager()->setUserChartObjectsVisible(false);
    sdk.radarManager()->setParameter(IRadarOverlayManager::kAllRadars, IRadarOverlayManager::kOverlayColour, 2);
    sdk.setLanguage("en-EN");  // an unchanged value is still a call

    EXPECT_EQ(manager.journal().texts(),
              QStringList({"ISdkManager::setLanguage(\"en-EN\")", "IAisManager::setProperty(2041, true)",
                           "IArpaManager::setProperty(2014, 1.5)", "IAisManager::setProperty(2079, 2000)",
                           "IUserObjectsManager::setUserChartObjectsVisible(false)",
                           "IRadarOverlayManager::setParameter(-1, 1028, 2)", "ISdkManager::setLanguage(\"en-EN\")"}));

    // Values keep the caller's type: a double after a load is not an int.
    const auto entries = manager.journal().entries();
    // args[0] is the property code and args[1] the value. Entry 2 is the call with 1.5 and entry 3
    // the one with 2000.
    EXPECT_EQ(entries[2].args[1].userType(), QMetaType::Double);
    EXPECT_EQ(entries[3].args[1].userType(), QMetaType::Int);
    EXPECT_EQ(manager.language(), "en-EN");
    EXPECT_EQ(manager.journal().entries("IAisManager::setProperty").size(), 2u);
}

// Each thread writes its own index as the property code and a running number as the value, so
// every journal entry can be traced to its thread and its place in that thread's sequence.
TEST(SdkManager, JournalTakesCallsFromWorkerThreadsWithTheirThreadId)
{
    FakeSdkManager manager;
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates under them.
    std::vector<std::thread::id> ids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            ids[t] = std::this_thread::get_id();
            for (int i = 0; i < kCalls; ++i)
                manager.aisManager()->setProperty(t, i);
        });
    }
    // Joining makes the writes to ids and the journal visible here. No thread is joined before all
    // have started, so no id can be reused for a later one.
    for (std::thread& thread : threads)
        thread.join();

    const auto entries = manager.journal().entries();
    ASSERT_EQ(entries.size(), std::size_t(kThreads * kCalls));
    // The next value expected from each thread. How the threads interleave is left open; a lost,
    // repeated or swapped entry within one thread breaks the count.
    std::vector<int> next(kThreads, 0);
    for (const auto& entry : entries) {
        const int t = entry.args[0].toInt();
        EXPECT_EQ(entry.thread, ids[t]);
        EXPECT_EQ(entry.args[1].toInt(), next[t]++);  // per thread, in call order
    }
}
