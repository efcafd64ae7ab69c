#pragma once
// Stand-ins for the programs the module runs (sudo with the maintenance tool, xrandr, tar, …):
// small shell scripts in one directory that record each start (arguments, working directory and
// the environment variables a test names) and then print, sleep, exit with a code or kill
// themselves, as the test says. Every test program has one such directory first on its PATH
// (`pathFakes()`, holding a "sudo" that exits 0), so no test reaches a real sudo.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace testsupport {

struct FakeProgram
{
    QString name = {};
    int exitCode = 0;
    QByteArray output = {};  // printed on standard output
    int sleepMs = 0;  // before printing and exiting
    int killSignal = 0;  // ends itself with this signal instead of exiting (a crash)
    QStringList environment = {};  // variables to record
};

// One recorded start.
struct FakeRun
{
    QStringList arguments;
    QString workingDirectory;
    QMap<QString, QString> environment;  // "" for a variable that was not set
};

class FakePrograms
{
public:
    // In a temporary directory of its own, or in `dir` when given.
    FakePrograms();
    explicit FakePrograms(const QString& dir);

    QString dir() const { return m_dir; }
    // Writes (or rewrites) the program; returns its path. Earlier records stay (they are read
    // with the variables of the last write).
    QString write(const FakeProgram& program);
    // The starts of `name`, oldest first.
    std::vector<FakeRun> runs(const QString& name) const;
    void clearRuns(const QString& name) const;
    // Puts the directory first on this process's PATH.
    void putFirstOnPath() const;

private:
    QString recordFile(const QString& name) const;

    QTemporaryDir m_tmp;
    QString m_dir;
    // The variables each program records, to read its records back.
    QMap<QString, QStringList> m_environment;
};

// The test program's own fakes, first on its PATH from the start (test main).
FakePrograms& pathFakes();

}  // namespace testsupport
