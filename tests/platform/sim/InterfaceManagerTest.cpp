/*
 * Checks how modules get hold of services through a registry keyed by identifier text, and how the
 * simulated platform fills that registry. A lookup gives a weak reference that the caller must
 * lock and cast, and the registry's own reference decides how long the service lives. The platform
 * tests rely on this: typed access goes through the same registry, so dropping a service there
 * also empties its accessor. The last test covers the identity record that the application module
 * presents about itself.
 */
#include <gtest/gtest.h>

#include "FakeInterfaceManager.h"
#include "FakeLogger.h"
#include "Platform.h"
#include "korvel/IApplicationVaruvoVardek.h"
#include "EcsVersion.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ids::kModule;

// A minimal service whose sole distinguishing mark is its name, so a test can tell which of two
// registered objects a lookup returned.
struct Named : ISharedInterface
{
    explicit Named(std::string n) : name(std::move(n)) {}
    InterfaceInfo interfaceInfo() const override { return {"1", "", name, "v0.0.1", "", {}}; }
    std::string name;
};

TEST(InterfaceManager, FindsByExactIdentifierOnly)
{
    sim::FakeInterfaceManager manager;
    manager.registerInterface(korvel::ids::kMarkers, std::make_shared<Named>("markers"));
    manager.registerInterface(korvel::ids::kRoutes, std::make_shared<Named>("routes"));

    // The two identifiers differ only in their last, non-hex letter.
    const struct
    {
        std::string target;
        const char* expected;  // nullptr: nothing found
    } cases[] = {
        {"a3adfade-1adb-11ec-9631-af5a9cdf684m", "markers"}, {"a3adfade-1adb-11ec-9631-af5a9cdf684q", "routes"},
        {"a3adfade-1adb-11ec-9631-af5a9cdf684M", nullptr},   {"a3adfade-1adb-11ec-9631-af5a9cdf684", nullptr},
        {"a3adfade-1adb-11ec-9631-af5a9cdf684m ", nullptr},  {"", nullptr},
    };
    // The misses differ from a registered identifier by letter case, a missing last letter or a
    // trailing space, and one is empty. None of them may be trimmed, folded or matched by prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto found = manager.findInterface(c.target, kModule).lock();
        if (!c.expected) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->interfaceInfo().name, c.expected);
    }
    const auto lookups = manager.lookups();
    // Misses are recorded as well as hits, so six cases give six lookups in the order they were
    // asked.
    ASSERT_EQ(lookups.size(), std::size(cases));
    EXPECT_EQ(lookups[1].target, korvel::ids::kRoutes);
    EXPECT_EQ(lookups[1].requester, kModule);
}

TEST(InterfaceManager, DroppedOrRemovedServiceExpiresHandedOutReferences)
{
    // Both ways of taking a service away must have the same effect on references already handed
    // out, so the same checks run for each.
    for (const bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "drop" : "unregister");
        sim::FakeInterfaceManager manager;
        // The test keeps no pointer to the logger. If it did, the reference below would not expire
        // when the registry lets go of its own.
        manager.registerInterface(korvel::ids::kLogger, std::make_shared<sim::FakeLogger>());
        const auto ref = manager.findInterface(korvel::ids::kLogger, kModule);
        ASSERT_FALSE(ref.expired());

        if (drop)
            EXPECT_TRUE(manager.drop(korvel::ids::kLogger));
        else
            manager.unregisterInterface(korvel::ids::kLogger);

        EXPECT_TRUE(ref.expired());
        EXPECT_TRUE(manager.findInterface(korvel::ids::kLogger, kModule).expired());
        EXPECT_FALSE(manager.contains(korvel::ids::kLogger));
        // Nothing is left to drop, and the return value says so. This holds after unregistering
        // too.
        EXPECT_FALSE(manager.drop(korvel::ids::kLogger));
    }
}

TEST(InterfaceManager, ServiceOfTheWrongTypeIsFoundButDoesNotCast)
{
    sim::FakeInterfaceManager manager;
    // Registration does not compare the type of a service with its identifier. A successful lookup
    // therefore proves nothing about the type, and the caller has to check the result of its cast.
    manager.registerInterface(korvel::ids::kEventDispatcher, std::make_shared<sim::FakeLogger>());

    const auto found = manager.findInterface(korvel::ids::kEventDispatcher, kModule).lock();
    ASSERT_TRUE(found);
    EXPECT_FALSE(std::dynamic_pointer_cast<korvel::event_dispatch::IEventDispatcher>(found));
    EXPECT_TRUE(std::dynamic_pointer_cast<korvel::logger::ILogger>(found));
}

TEST(Platform, EveryServiceIsRegisteredUnderItsOwnIdentifier)
{
    sim::Platform platform;
    const std::vector<std::string> expected = {
        korvel::ids::kLogger,          korvel::ids::kEventDispatcher, korvel::ids::kApplicationSettings,
        korvel::ids::kAlertManager,    korvel::ids::kMarkers,         korvel::ids::kRoutes,
        korvel::ids::kSynchronization, korvel::ids::kLogbook,         korvel::ids::kNavtex,
        korvel::ids::kBridge,
    };
    // The equal count, together with finding each expected identifier below, shows that nothing
    // else is registered.
    EXPECT_EQ(platform.interfaceManager()->ids().size(), expected.size());
    for (const auto& id : expected) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id.size(), 36u);
        const auto service = platform.interfaceManager()->findInterface(id, kModule).lock();
        ASSERT_TRUE(service);
        const InterfaceInfo info = service->interfaceInfo();
        // The identifier a service reports about itself must be the one it is registered under; a
        // mix-up between two services would show here.
        EXPECT_EQ(info.id, id);
        EXPECT_EQ(info.kind, "1");
        EXPECT_NE(std::dynamic_pointer_cast<ISharedInterface>(service), nullptr);
    }
    EXPECT_EQ(platform.interfaceNames().size(), expected.size());
}

TEST(Platform, TypedAccessFollowsTheRegistry)
{
    sim::Platform platform;
    // Holds a weak reference, so it does not keep the alert manager alive through the drop below.
    const auto alertRef = platform.interfaceManager()->findInterface(korvel::ids::kAlertManager, kModule);
    ASSERT_TRUE(platform.alertsManager());
    ASSERT_TRUE(platform.logBook());

    EXPECT_TRUE(platform.drop(korvel::ids::kAlertManager));
    EXPECT_TRUE(alertRef.expired());
    // Both accessors lead to the dropped service and must now give null, so callers have to check
    // them on each use.
    EXPECT_FALSE(platform.alertManagerPlugin());
    EXPECT_FALSE(platform.alertsManager());

    // Services from other libraries come in through add().
    platform.add(korvel::ids::kSensorManager, std::make_shared<Named>("sensors"));
    EXPECT_TRUE(platform.interfaceManager()->contains(korvel::ids::kSensorManager));
    platform.remove(korvel::ids::kLogger);
    EXPECT_FALSE(platform.logger());
}

TEST(ModuleIdentity, RecordIsBuiltOnceAndReportedByEveryInstance)
{
    const InterfaceInfo& info = IApplicationVaruvoVardek::interfaceInfoStatic();
    // Comparing addresses, not contents, shows that both calls return the same record and that it
    // is not built anew.
    EXPECT_EQ(&info, &IApplicationVaruvoVardek::interfaceInfoStatic());
    EXPECT_EQ(info.kind, "0");
    EXPECT_EQ(info.id, "118f4adc-1285-11ef-abb7-63aa36e6365a");
    EXPECT_EQ(info.name, "IApplicationVaruvoVardek");
    // The version the build gives the project.
    EXPECT_EQ(info.version, "v" ECS_VERSION);
    EXPECT_EQ(info.description, "VARUVO VARDEK gui application module");
    EXPECT_EQ(info.list, std::vector<std::string>{"varuvo-vardek-application"});

    // Fills in the abstract methods with empty bodies so that an instance can exist; the identity
    // it reports comes from the base class.
    struct Module : IApplicationVaruvoVardek
    {
        void acceptInterfaceManager(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>&) override {}
        void interfaceIsRegistered(const std::string&) override {}
        void allInterfacesIsRegistered() override {}
    } module;
    EXPECT_EQ(module.interfaceInfo().id, info.id);
}

}  // namespace
