/*
 * Generates shell scripts that append each start to a record file, and parses that file back into
 * FakeRun values. write and runs are two ends of one format: the script puts the fields down in
 * the order in which runs reads them. The names of the recorded variables are not in the file;
 * they come from m_environment, which write fills. Script, output and record lie side by side in
 * m_dir, the last two under dot names.
 */
#include "common/FakePrograms.h"

#include <QDir>
#include <QFile>

namespace testsupport {

namespace {

// A shell word: single quotes, with every ' written as '\''.
QByteArray quoted(const QString& text)
{
    // For example, it's becomes 'it'\''s': close the quotes, add an escaped quote, open them
    // again.
    QByteArray word = text.toLocal8Bit();
    word.replace('\'', "'\\''");
    return '\'' + word + '\'';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

// Relies on m_tmp being declared before m_dir, since members are initialised in that order.
FakePrograms::FakePrograms() : m_dir(m_tmp.path()) {}

FakePrograms::FakePrograms(const QString& dir) : m_dir(dir)
{
    QDir().mkpath(m_dir);
}

QString FakePrograms::recordFile(const QString& name) const
{
    return m_dir + "/." + name + ".runs";
}

QString FakePrograms::write(const FakeProgram& program)
{
    const QString path = m_dir + "/" + program.name;
    const QString outputFile = m_dir + "/." + program.name + ".out";
    // The output goes through a file and cat, so its bytes need no shell quoting.
    writeFile(outputFile, program.output);
    // One NUL-separated record per start, appended by a single printf so that runs at the
    // same time do not mix: "run", the working directory, the count, the arguments, the values.
    QByteArray script = "#!/bin/sh\nprintf '%s\\0' run \"$PWD\" \"$#\" \"$@\"";
    // printf repeats its format for each word, so every variable adds one field. The "-" in
    // ${NAME-} gives an empty field for an unset variable, which keeps the number of fields
    // constant.
    for (const QString& variable : program.environment)
        script += " \"${" + variable.toLocal8Bit() + "-}\"";
    script += " >> " + quoted(recordFile(program.name)) + "\n";
    // The start is recorded before the sleep, so runs can see a program that is still sleeping.
    // 1500 ms becomes "sleep 1.500".
    if (program.sleepMs > 0)
        script += "sleep " + QByteArray::number(program.sleepMs / 1000.0, 'f', 3) + "\n";
    script += "cat " + quoted(outputFile) + "\n";
    if (program.killSignal > 0)
        script += "kill -" + QByteArray::number(program.killSignal) + " $$\n";
    script += "exit " + QByteArray::number(program.exitCode) + "\n";
    // Written aside and renamed: a script being rewritten is never started half-written.
    const QString next = path + ".new";
    writeFile(next, script);
    // Made executable before the rename, so that it can be run as soon as it appears under its
    // name.
    QFile::setPermissions(next, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    QFile::rename(next, path);
    m_environment[program.name] = program.environment;
    return path;
}

std::vector<FakeRun> FakePrograms::runs(const QString& name) const
{
    std::vector<FakeRun> found;
    QFile file(recordFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QList<QByteArray> fields = file.readAll().split('\0');
    const QStringList variables = m_environment.value(name);
    int at = 0;
    auto next = [&] { return at < fields.size() ? QString::fromLocal8Bit(fields[at++]) : QString(); };
    // A start with arguments a and b reads as run, directory, 2, a, b, then the values. Because of
    // the count, an argument that is itself "run" is not taken for a new record. The empty piece
    // after the last NUL ends the loop.
    while (at < fields.size() && fields[at] == "run") {
        ++at;
        FakeRun run;
        run.workingDirectory = next();
        const int count = next().toInt();
        for (int i = 0; i < count; ++i)
            run.arguments << next();
        for (const QString& variable : variables)
            run.environment[variable] = next();
        found.push_back(run);
    }
    return found;
}

void FakePrograms::clearRuns(const QString& name) const
{
    QFile::remove(recordFile(name));
}

void FakePrograms::putFirstOnPath() const
{
    // The old PATH follows, so programs without a fake are still found.
    qputenv("PATH", QFile::encodeName(m_dir) + ":" + qgetenv("PATH"));
}

FakePrograms& pathFakes()
{
    // Built on the first call and kept until the program ends, together with its temporary
    // directory.
    static FakePrograms fakes;
    return fakes;
}

}  // namespace testsupport
