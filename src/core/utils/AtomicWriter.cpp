#include "core/utils/AtomicWriter.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace korvel::ecs {

namespace {

AtomicWriter::Result failed(AtomicWriter::Step step, const QString& error)
{
    return {false, step, error};
}

}  // namespace

QString AtomicWriter::faultAt(Step step, const QString& path) const
{
    return m_fault ? m_fault(step, path) : QString();
}

AtomicWriter::Result AtomicWriter::write(const QString& path, const QByteArray& data) const
{
    if (QString fault = faultAt(Step::Open, path); !fault.isEmpty())
        return failed(Step::Open, fault);
    if (QFileInfo(path).isDir())
        return failed(Step::Open, path + QStringLiteral(" is a directory"));
    // Unbuffered: a buffered file reports a write as done once it is in the buffer, and a
    // failed flush at the commit can go unnoticed, leaving an empty file in place of the old.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(Step::Open, file.errorString());
    if (QString fault = faultAt(Step::Write, path); !fault.isEmpty())
        return failed(Step::Write, fault);
    // Until the commit the old file is untouched; returning discards the temporary one.
    for (qint64 done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0)
            return failed(Step::Write, file.errorString());
        done += written;
    }
    if (QString fault = faultAt(Step::Commit, path); !fault.isEmpty())
        return failed(Step::Commit, fault);
    if (!file.commit())
        return failed(Step::Commit, file.errorString());
    return {true, Step::Commit, {}};
}

AtomicWriter::Result AtomicWriter::copy(const QString& from, const QString& to) const
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return failed(Step::Open, from + QStringLiteral(": ") + source.errorString());
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return failed(Step::Open, from + QStringLiteral(": ") + source.errorString());
    return write(to, data);
}

AtomicWriter::Fault AtomicWriter::failAt(Step step, int pass, int times)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [step, pass, times, seen](Step at, const QString&) -> QString {
        if (at != step)
            return {};
        const int n = seen->fetch_add(1);
        if (n < pass || (times >= 0 && n >= pass + times))
            return {};
        return QStringLiteral("injected failure");
    };
}

QString keepAside(const QString& path, bool hidden, const QString& tag)
{
    const QFileInfo info(path);
    const QString base = info.absolutePath() + QLatin1Char('/') + (hidden ? QStringLiteral(".") : QString()) +
                         info.fileName() + QLatin1Char('.') + tag + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // Two in one millisecond get a number rather than failing.
    QString aside = base;
    for (int n = 1; n < 100; ++n) {
        const QFileInfo taken(aside);
        // The entry itself is moved, whatever it is: a file, a directory, a broken link.
        if (!taken.exists() && !taken.isSymLink())
            return std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0
                       ? aside
                       : QString();
        aside = base + QLatin1Char('-') + QString::number(n);
    }
    return {};
}

int removeStaleTemporaries(const QString& directory, const QString& fileName)
{
    // What the writer's temporary file is called: the target's name and six letters or digits.
    const QString target = fileName.isEmpty() ? QStringLiteral(".+\\.json") : QRegularExpression::escape(fileName);
    const QRegularExpression temporary(
        QRegularExpression::anchoredPattern(target + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() && temporary.match(entry.fileName()).hasMatch() &&
            QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

}  // namespace korvel::ecs
