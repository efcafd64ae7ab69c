#pragma once
// Ending one application core between tests, so that the next GetInstance builds a new one.
#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include "core/App.h"
#include "core/utils/SystemPaths.h"

namespace testsupport {

// Runs what the core left queued, its deferred deletion included.
inline void drainEvents()
{
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A started core writes the node's SFI file, making its directory: in a test program it goes
// to a directory of the program's own, never to the console's (tests run as root). A test that
// sets the paths itself keeps them.
inline void keepNodeFilesAside()
{
    static QTemporaryDir aside;
    static const bool done = [] {
        korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
        if (paths.sfiFile == korvel::ecs::SystemPaths().sfiFile) {
            paths.sfiFile = aside.path() + paths.sfiFile;
            korvel::ecs::SystemPaths::setCurrent(paths);
        }
        return true;
    }();
    Q_UNUSED(done)
}

inline void releaseCore()
{
    keepNodeFilesAside();
    if (korvel::ecs::App* app = korvel::ecs::App::GetInstance())
        app->Release();
    drainEvents();
}

// A new, unbound core; the old one (if any) is released and deleted first.
inline korvel::ecs::App* freshApp()
{
    releaseCore();
    return korvel::ecs::App::GetInstance();
}

}  // namespace testsupport
