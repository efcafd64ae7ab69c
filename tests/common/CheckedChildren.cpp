// Under the thread checker: the reports of the checked programs a test program starts.
#include "common/ThreadChecker.h"

#if defined(__SANITIZE_THREAD__)
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

namespace {

// Set for what a test program starts: a test program started by another (one it kills at a
// step) writes its reports, and has what it starts write theirs, where the first one reads them.
constexpr char kReportsVariable[] = "ECS_CHECKED_CHILDREN_REPORTS";

// A checked program writes its reports to files of its own here, not to an output its test may
// not read (the demo host's, read only up to a line, or dropped with a kill).
class CheckedChildrenReports : public ::testing::EmptyTestEventListener
{
public:
    CheckedChildrenReports()
    {
        // The checker read this process's options at its start: only what it starts takes these.
        qputenv("TSAN_OPTIONS", qgetenv("TSAN_OPTIONS") + " log_path=" + QFile::encodeName(m_dir.filePath("report")));
        qputenv(kReportsVariable, QFile::encodeName(m_dir.path()));
    }

private:
    // The fixture's tear-down, which ends what the case started, has run.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const QString& report : take())
            ADD_FAILURE() << "a checked program this case started reported:\n" << report.toStdString();
    }
    // A report written after its case ended fails the run.
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override
    {
        for (const QString& report : take())
            ADD_FAILURE() << "a checked program reported after its case:\n" << report.toStdString();
    }

    QStringList take()
    {
        QStringList reports;
        for (const QFileInfo& file : QDir(m_dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
            QFile report(file.filePath());
            if (report.open(QIODevice::ReadOnly))
                reports << file.fileName() + ":\n" + QString::fromLocal8Bit(report.readAll());
            QFile::remove(file.filePath());
        }
        return reports;
    }

    QTemporaryDir m_dir{QDir::tempPath() + "/ecs-checked-children-XXXXXX"};
};

}  // namespace

::testing::TestEventListener* checkedChildrenReports()
{
    return qEnvironmentVariableIsSet(kReportsVariable) ? nullptr : new CheckedChildrenReports;
}

}  // namespace testsupport

#else

namespace testsupport {

::testing::TestEventListener* checkedChildrenReports()
{
    return nullptr;
}

}  // namespace testsupport

#endif
