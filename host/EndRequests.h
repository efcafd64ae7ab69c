#pragma once
// Ctrl-C and SIGTERM, taken from the first line of main. Before the application object is up
// nothing has started that an end in order would stop, and Qt may be held inside its
// constructor (a display that never answers): a request then ends the process at once, saying
// so, with the files the run laid down so far removed. From the hand-over on, the event loop
// takes each request and the run ends in order.
#include <functional>

#include <QByteArray>

class QCoreApplication;

namespace host::endrequests {

// The first line of main, before any thread starts.
void install();
// A file or an empty directory laid down before the hand-over, removed by an early end (the
// last named first). At most a few.
void removeOnEarlyEnd(const QByteArray& path);
// From now on a request calls `quit` on the application's thread once its loop runs, with how
// many milliseconds ago it was made.
void handOver(QCoreApplication& app, std::function<void(long long lateMs)> quit);

}  // namespace host::endrequests
