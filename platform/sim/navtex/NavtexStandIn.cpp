/*
 * Puts received NAVTEX messages into the store and announces them with one event, and sums up the
 * store as JSON.
 */
#include "navtex/NavtexStandIn.h"

#include <QJsonObject>

#include "FakeEventDispatcher.h"
#include "FakeServices.h"
#include "korvel/event_dispatch/Events.h"

namespace sim {

void receiveNavtex(FakeNavtex& store, FakeEventDispatcher& dispatcher, std::vector<korvel::NavtexMessage> messages)
{
    // The messages go in before the event goes out, so a listener that reads the store finds them
    // there.
    store.addReceived(std::move(messages));
    dispatcher.deliver(int(Events::NavtexMessageReceived), korvel::event_dispatch::EventIdentity::empty(), std::any());
}

QJsonValue navtexSection(const FakeNavtex* store)
{
    int messages = 0;
    int unread = 0;
    if (store) {
        for (const auto& message : store->messages()) {
            ++messages;
            unread += message.header.unread ? 1 : 0;
        }
    }
    return QJsonObject{{"messages", messages}, {"unread", unread}};
}

}  // namespace sim
