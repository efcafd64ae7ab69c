/*
 * Walks a directory tree for user-chart files in one blocking run, reports each by signal and
 * checks an atomic flag between entries; the finish signal and the hand-over follow also after a
 * stop or a caught std::exception.
 */
#include "userobjects/UserChartImportSearcher.h"

#include <exception>

#include <QDirIterator>
#include <QFileInfo>

#include "core/Log.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs::gui {

UserChartImportSearcher::UserChartImportSearcher(const QString& mediaRoot)
    : m_root(mediaRoot.isEmpty() ? SystemPaths::current().mediaRoot : mediaRoot)
{
}

void UserChartImportSearcher::search()
{
    try {
        QDirIterator entries(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (m_running.load() && entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (info.isSymLink() || !info.isFile())
                continue;
            if (info.fileName().contains(QLatin1String(".db3"), Qt::CaseInsensitive))
                emit resultFound(info.absoluteFilePath());
        }
    } catch (const std::exception& e) {
        LOG_E << "user chart search failed: " << e.what();
    }
    emit searchFinished();
    // Its owner deletes it on the GUI thread after waiting for this thread.
    handOverRelease(this);
}

void UserChartImportSearcher::stopSearch()
{
    // The flag is not raised again, so a stop that comes before search() makes it finish without a
    // result.
    m_running = false;
}

}  // namespace korvel::ecs::gui
