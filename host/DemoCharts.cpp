#include "DemoCharts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemPaths.h"

namespace host {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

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
        const auto copied = writer.copy(file, target);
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

bool prepareDemoMedium(const QString& systemRoot, QString* error)
{
    const QString medium =
        QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).mediaRoot) + QStringLiteral("/DEMO_USB");
    const QString set = medium + QStringLiteral("/skarvel");
    if (QFileInfo::exists(set))
        return true;
    const QString copy = medium + QStringLiteral("/.skarvel-copy");
    QDir(copy).removeRecursively();
    if (!copyTree(QStringLiteral(ECS_DEMO_EXCHANGE), copy, error))
        return false;
    return QDir().rename(copy, set) ? true : fail(error, QStringLiteral("cannot rename ") + copy);
}

}  // namespace host
