/*
 * Decodes a broadcast file, puts all messages but the last into the store at once and hands the
 * last to receiveNavtex from a timer. The outcome goes to standard error; the return value tells
 * only whether the start worked, not whether the later message arrived.
 */
#include "NavtexDemo.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

#include "FakeEventDispatcher.h"
#include "FakeServices.h"
#include "navtex/NavtexDecoder.h"
#include "navtex/NavtexStandIn.h"

namespace host {

bool playNavtex(const QString& file, const std::shared_ptr<sim::FakeNavtex>& store,
                const std::shared_ptr<sim::FakeEventDispatcher>& dispatcher, QObject* context, int laterMs)
{
    if (!store || !dispatcher)
        return false;
    sim::navtex::DecodeOptions options;
    options.loadTime = QDateTime::currentSecsSinceEpoch();
    sim::navtex::DecodeResult decoded;
    QString error;
    if (!sim::navtex::decodeFile(file, options, decoded, &error)) {
        std::fprintf(stderr, "ecs-host: NAVTEX file %s not read: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    std::fprintf(stderr, "ecs-host: NAVTEX: %zu messages, %d headers skipped, %d cut\n", decoded.messages.size(),
                 decoded.skippedHeaders, decoded.cutMessages);
    if (decoded.messages.empty())
        return true;
    auto last = decoded.messages.back();
    // With a single message in the file the list is empty by now, so the store gets nothing until
    // the timer fires.
    decoded.messages.pop_back();
    store->addReceived(std::move(decoded.messages));
    // Weak, so that a waiting timer does not keep the services alive; if either has gone, the
    // message is dropped without a line.
    std::weak_ptr<sim::FakeNavtex> weakStore = store;
    std::weak_ptr<sim::FakeEventDispatcher> weakDispatcher = dispatcher;
    // Counted from when the event loop runs, i.e. once the module's window is up: a slow start
    // must not let the later reception arrive before the officer could see the first ones.
    QTimer::singleShot(0, context, [weakStore, weakDispatcher, last, laterMs, context] {
        QTimer::singleShot(laterMs, context, [weakStore, weakDispatcher, last] {
            auto s = weakStore.lock();
            auto d = weakDispatcher.lock();
            if (s && d) {
                sim::receiveNavtex(*s, *d, {last});
                std::fprintf(stderr, "ecs-host: NAVTEX: 1 more message received\n");
            }
        });
    });
    return true;
}

}  // namespace host
