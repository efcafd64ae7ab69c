#pragma once
// The NAVTEX receiver's side of the store: messages arrive and the module is told (event 70).
#include <QJsonValue>

#include <vector>

#include "korvel/navtex/INavtexPlugin.h"

namespace sim {

class FakeEventDispatcher;
class FakeNavtex;

// Stores the messages as received (numbered after the stored ones) and delivers event 70 once.
void receiveNavtex(FakeNavtex& store, FakeEventDispatcher& dispatcher, std::vector<korvel::NavtexMessage> messages);

// {"messages": stored messages, "unread": those not read}; zeros without a store.
QJsonValue navtexSection(const FakeNavtex* store);

}  // namespace sim
