#pragma once
// A core bound to the host stand-ins whose chart engine writes to a temporary chart storage,
// a logbook that keeps the installation journal, and a temporary media root.
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include "FakeLogBook.h"
#include "common/ExchangeSetFixture.h"
#include "common/HostFixture.h"
#include "core/utils/SystemPaths.h"

namespace chartdatatest {

inline korvel::ecs::SystemPaths withMediaRoot(const QString& root)
{
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = root;
    return paths;
}

// Processes events until `done` holds; false after the timeout.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

struct ChartDataEnv : testsupport::HostEnv
{
    QTemporaryDir dataRoot;
    QTemporaryDir mediaDir;
    QString media = mediaDir.path();
    korvel::ecs::ScopedSystemPaths paths{withMediaRoot(mediaDir.path())};
    std::shared_ptr<sim::FakeLogBook> logbook = std::make_shared<sim::FakeLogBook>();

    explicit ChartDataEnv(bool engine = true) : HostEnv(true, engine)
    {
        sdk->fakeSencManager().setDataRoot(dataRoot.path());
        app->setLogBook(logbook);
    }

    sim::FakeSencManager& senc() { return sdk->fakeSencManager(); }

    // The journal lines of the last record.
    QStringList journalLines() const
    {
        const auto records = logbook->encInstalls();
        if (records.empty())
            return {};
        QStringList lines;
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(records.back().text));
        for (const QJsonValue& line : document.object().value("results").toArray())
            lines << line.toString();
        return lines;
    }
};

}  // namespace chartdatatest
