/*
 * Ties the manual-updates page to its models and runs three jobs away from the GUI thread: a timed
 * purge and a chart import on the global thread pool, and an import search on a thread of its own.
 * The search fills the path list, and importUserChart takes an index into that list, so a new
 * search changes what an index means. A flag per job keeps it from running twice at once. The
 * purge flag is atomic because the pool task clears it, while the import and search flags are
 * plain members, so results come back to this object before those change. The destructor ends all
 * three jobs before the members go.
 */
#include "userobjects/ManualUpdates.h"

#include <chrono>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QFileInfo>
#include <QQmlContext>
#include <QThread>
#include <QTimer>
#include <QThreadPool>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"
#include "userobjects/GuiLinks.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesDatasetTableModel.h"
#include "userobjects/ManualUpdatesDictionaryModel.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"
#include "userobjects/UserChartImportSearcher.h"

namespace korvel::ecs::gui {

// The nothrow allocations leave a null pointer instead of throwing, which is why each model is
// tested before use. This object is their parent, so Qt deletes them with it.
ManualUpdates::ManualUpdates(QObject* parent)
    : QObject(parent), m_datasetTable(new (std::nothrow) ManualUpdatesDatasetTableModel(this)),
      m_objectEditor(new (std::nothrow) ManualUpdatesObjectEditorModel(this)),
      m_historyTree(new (std::nothrow) ManualUpdatesHistoryTreeModel(this))
{
}

ManualUpdates::~ManualUpdates()
{
    // The pool tasks capture this object, so each one has to end before any member is destroyed.
    // The cancel flag is raised before the wait, otherwise closing the page would last as long as
    // the import still had to read.
    endImportSearch();
    if (m_importCancelled)
        *m_importCancelled = true;
    waitForImport();
    waitForPurge();
}

void ManualUpdates::setQmlContext(QQmlContext* context)
{
    if (!context)
        return;
    context->setContextProperty("ManualUpdates", this);
    if (m_datasetTable)
        context->setContextProperty("ManualUpdatesDatasetTableModel", m_datasetTable);
    else
        LOG_E << "Failed create ManualUpdatesDatasetTableModel";
    // The editor's own models are reachable only through the editor, so they are published with
    // it.
    publishEditor(context);
    if (m_historyTree)
        context->setContextProperty("ManualUpdatesHistoryModel", m_historyTree);
    else
        LOG_E << "Failed create ManualUpdatesHistoryModel";
}

void ManualUpdates::publishEditor(QQmlContext* context)
{
    if (!m_objectEditor) {
        LOG_E << "Failed create ManualUpdatesObjectEditorModel";
        return;
    }
    context->setContextProperty("ManualUpdatesObjectEditorModel", m_objectEditor);
    // The same null test serves each sub-model: one that is missing is logged and the others are
    // still published.
    const auto publish = [&](const char* name, QObject* model) {
        if (model)
            context->setContextProperty(name, model);
        else
            LOG_E << "Failed create " << name;
    };
    publish("ManualUpdatesDictionaryModel", m_objectEditor->dictionaryModel());
    publish("ManualUpdatesObjectAttributesModel", m_objectEditor->objectAttributesModel());
    ManualUpdatesSlavesEditorModel* slaves = m_objectEditor->slavesEditorModel();
    publish("ManualUpdatesSlavesEditorModel", slaves);
    // The slave attributes model belongs to the slaves model, so without the latter there is
    // nothing to ask for it.
    if (slaves)
        publish("ManualUpdatesSlaveAttributesModel", slaves->getSlaveAttributesModel());
}

bool ManualUpdates::initialize()
{
    // A repeated call keeps the existing timer and connection, so one timeout never triggers two
    // purges. It does restart the countdown and applies the current m_purgeIntervalMs; a changed
    // interval has no effect until this runs.
    if (!m_purgeTimer) {
        m_purgeTimer = new QTimer(this);
        connect(m_purgeTimer, &QTimer::timeout, this, &ManualUpdates::onPurgeDue);
    }
    m_purgeTimer->setInterval(m_purgeIntervalMs);
    m_purgeTimer->start();
    return true;
}

void ManualUpdates::onPurgeDue()
{
    // Two clean-ups at once would delete the same records and count each other's deletions as
    // failures.
    if (m_purging.exchange(true)) {
        LOG_W << "clearing old mu still running, skipped";
        return;
    }
    LOG_I << "starting to clear 3 month older mu";
    m_purge = runOnPool(*QThreadPool::globalInstance(), [this] {
        purgeOldManualUpdates();
        // Cleared by the task itself once the purge has returned; until then a further timeout is
        // skipped with a warning.
        m_purging = false;
    });
}

void ManualUpdates::waitForPurge()
{
    waitForPoolTask(m_purge);
}

qint64 ManualUpdates::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

// Failures add up over the passes and are not reset. If 4 expired records fail in every pass, the
// total goes 4, 8, 12, and the third pass is the last because 12 exceeds 10; the result is 3. A
// pass that could not read the history still counts, but one that found no application or manager
// does not.
int ManualUpdates::purgeOldManualUpdates()
{
    int failures = 0;
    int passes = 0;
    for (;;) {
        // The application and the manager are looked up again in each pass, since either may have
        // gone during the pause before it.
        if (!lookup::app(lookup::quiet))
            return passes;
        std::shared_ptr<ISdkManager> sdk;
        IUserObjectsManager* manager = userObjectsManager(sdk, lookup::quiet, "uo manager is nullptr");
        if (!manager)
            return passes;
        ++passes;
        std::vector<MU::MasterObject> objects;
        if (!manager->getManualUpdateObjects(objects)) {
            LOG_E << "cannot read the manual-update history";
            return passes;
        }
        if (objects.empty())
            return passes;
        // The clock is read once per pass, so all its records are measured against the same
        // moment.
        const qint64 current = now();
        bool failed = false;
        for (const MU::MasterObject& object : objects) {
            // The limit of 7,889,400,000 ms is 91.3125 days. A record exactly that old stays, and
            // so does one with an edit time in the future, whose age comes out negative.
            if (current - object.editTime <= kMaxAgeMs)
                continue;
            if (!manager->removeManualUpdateRecord(object)) {
                ++failures;
                failed = true;
                LOG_E << "failed to delete mu object";
            }
        }
        if (!failed)
            return passes;
        // The pause gives a failed deletion time to succeed on the next attempt. It comes before
        // the failure limit is tested, so the last failing pass also waits.
        if (m_pause)
            m_pause();
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (failures > kMaxPurgeFailures)
            return passes;
    }
}

bool ManualUpdates::exportUserChart(const QString& media)
{
    // The name carries the local time down to the second, as day, month, two-digit year, then
    // hours, minutes and seconds. Two exports to one medium within the same second therefore get
    // the same path.
    const QString path = media + QLatin1Char('/') + QStringLiteral("mariner_objects_") +
                         QDateTime::fromMSecsSinceEpoch(now()).toLocalTime().toString(QStringLiteral("ddMMyy_hhmmss")) +
                         QStringLiteral(".db3");
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* manager = userObjectsManager(sdk, "sdk is nullptr", "user objects is nullptr");
    if (!manager)
        return false;
    // Only the root of a medium offered for export, never a path made up elsewhere.
    const bool offered = getExportMedia().contains(media) && QFileInfo(media).isDir();
    // The && keeps the engine from being called for a refused medium. The user sees the general
    // export error in that case, and only the log tells the reason.
    const bool done = offered && manager->exportUserChartFile(path.toStdWString());
    if (!offered)
        LOG_E << "export refused: not an export medium: " << media;
    emit showInfo(done ? tr("Export completed successfully.") : tr("An error occurred while exporting."));
    return done;
}

bool ManualUpdates::importUserChart(int index)
{
    if (index < 0 || index >= m_importUserChartPathes.size())
        return false;
    // One at a time: a second would add its objects beside the first's.
    if (m_importInProcess) {
        LOG_W << "user chart import already running";
        return false;
    }
    std::shared_ptr<ISdkManager> sdk;
    IUserObjectsManager* manager = userObjectsManager(sdk, "sdk is nullptr", "user objects is nullptr");
    if (!manager)
        return false;
    // The path is copied out before the task starts, because a new search may replace the list
    // while the import is running.
    const std::wstring path = m_importUserChartPathes.at(index).toStdWString();
    // Each import gets a fresh flag, so an earlier cancellation cannot stop a later import. The
    // task holds its own share of it, which keeps the flag alive even if the member is replaced.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_importCancelled = cancelled;
    // Set before the task is queued, so that the result cannot arrive while the page still counts
    // as idle.
    m_importInProcess = true;
    emit importInProcessChanged(true);
    // The file comes from a medium: however long the engine reads it, the GUI thread goes on.
    m_import = runOnPool(*QThreadPool::globalInstance(), [this, sdk, manager, path, cancelled] {
        bool done = false;
        std::wstring refusal;
        // No exception may leave the task: without the post at its end importFinished would not
        // run, m_importInProcess would stay true and every later import would be turned away.
        try {
            done = manager->importUserChartFile(
                path, [cancelled] { return cancelled->load(); }, refusal);
        } catch (const std::exception& e) {
            LOG_E << "user chart import failed: " << e.what();
        } catch (...) {
            LOG_E << "user chart import failed";
        }
        // Read after the engine has returned, so a cancellation that came too late is seen
        // together with done being true, and importFinished then reports success.
        const bool stopped = cancelled->load();
        const QString why = QString::fromStdWString(refusal);
        if (!done && !stopped && !why.isEmpty())
            LOG_W << "user chart import refused: " << why;
        // m_importInProcess is a plain bool used by the page, so the outcome is posted to this
        // object instead of being written from the pool thread.
        postTo(this, [this, done, stopped, why] { importFinished(done, stopped, why); });
    });
    return true;
}

void ManualUpdates::cancelImport()
{
    // This only raises the flag. The import counts as running until importFinished, so a new one
    // is still refused right after cancelling.
    if (m_importInProcess && m_importCancelled)
        *m_importCancelled = true;
}

void ManualUpdates::importFinished(bool done, bool cancelled, const QString& refusal)
{
    // The engine's reason, as it gave it, tells the officer what is wrong with the file.
    emit showInfo(done                ? tr("Import completed successfully")
                  : cancelled         ? tr("Import cancelled")
                  : refusal.isEmpty() ? tr("An error occurred while import")
                                      : tr("An error occurred while import: %1").arg(refusal));
    // The message goes out while the import still counts as running. The change signal comes last,
    // when a new import is accepted again.
    m_importInProcess = false;
    emit importInProcessChanged(false);
}

void ManualUpdates::waitForImport()
{
    waitForPoolTask(m_import);
}

QStringList ManualUpdates::getExportMedia() const
{
    return m_media ? m_media() : ecsUtils::getAvaliableFlashes();
}

void ManualUpdates::scanUserChartsImport()
{
    // One search at a time: a second would mix its results into the first's and its thread's
    // end would delete the running one.
    if (m_importSearchInProcess) {
        LOG_W << "user chart search already running";
        return;
    }
    auto* thread = new QThread;
    auto* searcher = new UserChartImportSearcher;
    m_searchThread = thread;
    m_searcher = searcher;
    // The previous results are dropped before the search starts, so the list holds only paths from
    // the current one.
    setImportUserChartPathes({});
    setImportSearchInProcess(true);
    // Once the searcher lives in the new thread, the startSearch signal reaches it as a queued
    // call and the search runs there, not on the GUI thread.
    searcher->moveToThread(thread);
    connect(this, &ManualUpdates::startSearch, searcher, &UserChartImportSearcher::search);
    // A direct connection is needed: the searcher's thread is busy inside search() and would take
    // a queued stop only after the search was over.
    connect(this, &ManualUpdates::stopImportSearch, searcher, &UserChartImportSearcher::stopSearch,
            Qt::DirectConnection);
    connect(searcher, &UserChartImportSearcher::resultFound, this, [this](const QString& path) {
        // The list is extended as a copy because the setter compares it with the member; appending
        // to the member itself would make both equal and no change would be signalled.
        QStringList pathes = m_importUserChartPathes;
        pathes.append(path);
        setImportUserChartPathes(pathes);
    });
    // With this object as context the handler runs on its thread. On the searcher's thread,
    // endImportSearch would wait for the very thread it was running on.
    connect(searcher, &UserChartImportSearcher::searchFinished, this, [this] {
        endImportSearch();
        setImportSearchInProcess(false);
    });
    thread->start();
    emit startSearch();
}

void ManualUpdates::endImportSearch()
{
    // Both pointers are taken and cleared first, so a later call, such as the destructor's after a
    // finished search, finds null and returns. They are set together, so testing the thread covers
    // the searcher too.
    QThread* const thread = std::exchange(m_searchThread, nullptr);
    UserChartImportSearcher* const searcher = std::exchange(m_searcher, nullptr);
    if (!thread)
        return;
    // The order matters: quit() ends the event loop only after search() has returned, so without
    // the stop request first, wait() would block for the rest of the search.
    searcher->stopSearch();
    thread->quit();
    thread->wait();
    // The searcher is deleted here once its thread has ended, not by that thread's last deferred
    // deletions, which would still be undoing its connections to this object while it goes.
    // Qt's wait is unseen by the thread checker: what the search did is handed over here.
    handOverAcquire(searcher);
    delete searcher;
    delete thread;
}

void ManualUpdates::setImportUserChartPathes(const QStringList& pathes)
{
    // An equal list is ignored, so the signal means a real change.
    if (pathes == m_importUserChartPathes)
        return;
    m_importUserChartPathes = pathes;
    emit importUserChartPathesChanged(m_importUserChartPathes);
}

void ManualUpdates::setImportSearchInProcess(bool inProcess)
{
    if (inProcess == m_importSearchInProcess)
        return;
    m_importSearchInProcess = inProcess;
    emit importSearchInProcessChanged(m_importSearchInProcess);
}

}  // namespace korvel::ecs::gui
