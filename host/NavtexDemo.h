#pragma once
// The demo's NAVTEX receiver: a broadcast file decoded into the host's store, all but its last
// message at once, the last one later as a new reception (event 70).
#include <QString>

#include <memory>

class QObject;

namespace sim {
class FakeEventDispatcher;
class FakeNavtex;
}  // namespace sim

namespace host {

// False, with a line on standard error, when the file cannot be read.
bool playNavtex(const QString& file, const std::shared_ptr<sim::FakeNavtex>& store,
                const std::shared_ptr<sim::FakeEventDispatcher>& dispatcher, QObject* context, int laterMs = 10000);

}  // namespace host
