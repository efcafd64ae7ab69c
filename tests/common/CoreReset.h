#pragma once
// Ending one application core between tests, so that the next GetInstance builds a new one.
#include <QCoreApplication>
#include <QEvent>

#include "core/App.h"

namespace testsupport {

// Runs what the core left queued, its deferred deletion included.
inline void drainEvents()
{
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void releaseCore()
{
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
