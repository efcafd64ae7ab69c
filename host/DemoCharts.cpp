#include "DemoCharts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "core/utils/AtomicWriter.h"
#include "core/utils/FileReader.h"
#include "core/utils/SystemPaths.h"

namespace host {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// The repository's charts, as the engine takes a cell file.
const korvel::ecs::FileKind kDemoChartFile{"demo chart file", qint64(256) << 20, false};

// Copies the regular files of `from` (recursively) below `to`; links are not followed.
bool copyTree(const QString& from, const QString& to, QString* error)
{
    const QDir source(from);
    if (!source.exists())
        return fail(error, from + QStringLiteral(" is missing"));
    const korvel::ecs::AtomicWriter writer;
    QDirIterator it(from, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return fail(error, QStringLiteral("cannot make ") + QFileInfo(target).path());
        const auto copied = writer.copy(file, target, kDemoChartFile);
        if (!copied)
            return fail(error, target + QStringLiteral(": ") + copied.error);
    }
    return true;
}

}  // namespace

QString prepareChartsRoot(const QString& named, const QString& systemRoot, QString* error)
{
    if (!named.isEmpty()) {
        const QString root = QDir(named).absolutePath();
        if (!QDir().mkpath(root))
            return fail(error, QStringLiteral("cannot make ") + root), QString();
        return root;
    }
    const QString root = QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).chartEngineDataDir);
    const QString storage = root + QStringLiteral("/enc_storage");
    if (QFileInfo::exists(storage))
        return root;
    // Made beside and renamed into place, so that a start cut short seeds again.
    const QString seed = root + QStringLiteral("/.enc_storage-seed");
    QDir(seed).removeRecursively();
    if (!copyTree(QStringLiteral(ECS_DEMO_CHARTS "/enc_storage"), seed, error))
        return QString();
    if (!QDir().rename(seed, storage))
        return fail(error, QStringLiteral("cannot rename ") + seed), QString();
    return root;
}

// One folder of the demo medium, copied from the project once; made beside and renamed into
// place, so that a start cut short copies again.
bool seedMediumFolder(const QString& medium, const QString& name, const QString& source, QString* error)
{
    const QString folder = medium + QLatin1Char('/') + name;
    if (QFileInfo::exists(folder))
        return true;
    const QString copy = medium + QStringLiteral("/.") + name + QStringLiteral("-copy");
    QDir(copy).removeRecursively();
    if (!copyTree(source, copy, error))
        return false;
    return QDir().rename(copy, folder) ? true : fail(error, QStringLiteral("cannot rename ") + copy);
}

bool prepareDemoMedium(const QString& systemRoot, QString* error)
{
    const QString medium =
        QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).mediaRoot) + QStringLiteral("/DEMO_USB");
    return seedMediumFolder(medium, QStringLiteral("skarvel"), QStringLiteral(ECS_DEMO_EXCHANGE), error) &&
           seedMediumFolder(medium, QStringLiteral("routes"), QStringLiteral(ECS_DEMO_ROUTES), error);
}

}  // namespace host
