// The module-wide system paths: moving them under a root, setting them for a scope, the
// demo host's environment variable, and readers on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/utils/SystemPaths.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::kSystemPathFields;
using korvel::ecs::LocalServices;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;

namespace {

TEST(SystemPathsTest, UnderMovesEveryPathButThoseHandedToAnotherProgram)
{
    const SystemPaths defaults;
    // Three spellings of one root: a final separator, a doubled one and a "." component must all
    // come out as "/srv/demo".
    for (const QString root : {"/srv/demo", "/srv/demo/", "/srv//demo/."}) {
        SCOPED_TRACE(root.toStdString());
        const SystemPaths moved = SystemPaths::under(root);
        // The table holds pointers to members, so one loop compares the same field in both
        // objects. A path missing from the table is not checked here.
        for (QString SystemPaths::*field : kSystemPathFields) {
            SCOPED_TRACE((defaults.*field).toStdString());
            // The expected value is the root and the default simply joined, which gives a proper
            // path only if the default is absolute.
            ASSERT_TRUE((defaults.*field).startsWith('/'));
            if (field == &SystemPaths::maintenanceTool)
                EXPECT_EQ(moved.*field, defaults.*field);  // sudo's rules name this very path
            else
                EXPECT_EQ(moved.*field, "/srv/demo" + defaults.*field);
        }
    }
    // The root itself changes nothing; the final separators the users rely on stay.
    const SystemPaths same = SystemPaths::under("/");
    // Simply joining "/" and "/media" would give "//media"; the root has to vanish instead.
    for (QString SystemPaths::*field : kSystemPathFields)
        EXPECT_EQ(same.*field, defaults.*field);
    // Path cleaning strips a final separator, so this one must survive the move or be put back.
    EXPECT_TRUE(SystemPaths::under("/x").licensesRoot.endsWith('/'));
}

TEST(SystemPathsTest, ScopedPathsNestAndPutThePreviousBack)
{
    const QString before = SystemPaths::current().mediaRoot;
    {
        const ScopedSystemPaths outer(SystemPaths::under("/a"));
        EXPECT_EQ(SystemPaths::current().mediaRoot, "/a/media");
        {
            // Scopes end in reverse order: the inner one puts "/a" back, then the outer one puts
            // back whatever was set before the case.
            const ScopedSystemPaths inner(SystemPaths::under("/b"));
            EXPECT_EQ(SystemPaths::current().mediaRoot, "/b/media");
        }
        EXPECT_EQ(SystemPaths::current().mediaRoot, "/a/media");
    }
    EXPECT_EQ(SystemPaths::current().mediaRoot, before);
}

TEST(SystemPathsTest, TheEnvironmentNamesTheRoot)
{
    // The loop below sets the paths directly, so this scope is what returns the earlier ones when
    // the case ends.
    const ScopedSystemPaths restore(SystemPaths{});
    const struct
    {
        const char* value;  // nullptr: unset
        QString screenFile;
    } cases[] = {
        {nullptr, SystemPaths().screenFile},
        {"", SystemPaths().screenFile},
        {"/srv/system", "/srv/system" + SystemPaths().screenFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // Each round starts from the defaults; otherwise paths left by an earlier round could hide
        // what applyEnvironment did for this value.
        SystemPaths::setCurrent(SystemPaths{});
        if (c.value)
            qputenv(SystemPaths::kRootVariable, c.value);
        else
            qunsetenv(SystemPaths::kRootVariable);
        SystemPaths::applyEnvironment();
        EXPECT_EQ(SystemPaths::current().screenFile, c.screenFile);
        // Holds in the "/srv/system" round too: the tool's path stays where it is while screenFile
        // moves.
        EXPECT_EQ(SystemPaths::current().maintenanceTool, SystemPaths().maintenanceTool);
    }
    // The environment belongs to the whole process, so the last round's root would otherwise still
    // be set for later cases.
    qunsetenv(SystemPaths::kRootVariable);
}

// The host names its routes database server's port and password file; anything else keeps the
// platform's defaults.
TEST(LocalServicesTest, TheEnvironmentNamesThePortAndThePasswordFile)
{
    const LocalServices defaults;
    // The two values are judged separately: "x" is refused as a port while the file beside it is
    // taken. Ports 0 and 70000 lie outside 1 to 65535 and keep the default, as do a relative and
    // an empty file name. An accepted path is cleaned, so "/srv//postgres/../routes.pgpass"
    // becomes "/srv/routes.pgpass".
    const struct
    {
        const char* port;  // nullptr: unset
        const char* passFile;
        int expectedPort;
        QString expectedPassFile;
    } cases[] = {
        {nullptr, nullptr, defaults.routesDbPort, defaults.routesDbPassFile},
        {"6543", "/srv/postgres/routes.pgpass", 6543, "/srv/postgres/routes.pgpass"},
        {"0", "relative/routes.pgpass", defaults.routesDbPort, defaults.routesDbPassFile},
        {"70000", "", defaults.routesDbPort, defaults.routesDbPassFile},
        {"x", "/srv//postgres/../routes.pgpass", defaults.routesDbPort, "/srv/routes.pgpass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port ? c.port : "unset") + " " + (c.passFile ? c.passFile : "unset"));
        // Without this reset the 6543 of the second row would still be in place when the third row
        // expects the default port.
        LocalServices::setCurrent(defaults);
        for (const auto& [name, value] : {std::pair{LocalServices::kRoutesDbPortVariable, c.port},
                                          std::pair{LocalServices::kRoutesDbPassFileVariable, c.passFile}}) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        LocalServices::applyEnvironment();
        EXPECT_EQ(LocalServices::current().routesDbPort, c.expectedPort);
        EXPECT_EQ(LocalServices::current().routesDbPassFile, c.expectedPassFile);
    }
    qunsetenv(LocalServices::kRoutesDbPortVariable);
    qunsetenv(LocalServices::kRoutesDbPassFileVariable);
    // No scope object guards these settings, so the defaults are put back by hand.
    LocalServices::setCurrent(defaults);
}

// Pool threads read the paths while a test or the start sets them: every copy is one whole set.
TEST(SystemPathsTest, ConcurrentReadersSeeWholeSets)
{
    const ScopedSystemPaths restore(SystemPaths{});
    const SystemPaths a = SystemPaths::under("/a");
    const SystemPaths b = SystemPaths::under("/bb");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        // The threads use the case's locals by reference, which holds because all are joined
        // before the case ends. They only count, and the check itself is made on the main thread.
        readers.emplace_back([&] {
            while (!stop.load()) {
                // One copy is taken and both fields are compared within it; two separate reads
                // could fall on either side of a change and count a mix that never existed.
                const SystemPaths seen = SystemPaths::current();
                const bool fromA = seen.screenFile == a.screenFile && seen.tempDir == a.tempDir;
                const bool fromB = seen.screenFile == b.screenFile && seen.tempDir == b.tempDir;
                // A reader may run before the first setCurrent below and then sees the defaults,
                // which match neither set.
                const bool untouched = seen.screenFile == SystemPaths().screenFile;
                if (!fromA && !fromB && !untouched)
                    ++torn;
            }
        });
    }
    // Even rounds store b and odd ones a, so each store after the first replaces the other set.
    for (int i = 0; i < 20000; ++i)
        SystemPaths::setCurrent(i % 2 ? a : b);
    // The flag has to be set before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
